# App services and the shared UI kit: analytics and remote configuration, the file helper and
# tool bar, device, view, colour and image helpers, designables, safe-area containers and the
# progress alert.
target_sources(sonvelle_services PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app_bundle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utf16_text.cpp
  # Analytics and the event catalogue.
  ${CMAKE_CURRENT_LIST_DIR}/analytics_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_tracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analytic_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrw_base_analytics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/snvl_feature_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/snvl_save_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picker_analytics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picker_photo_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_ads_events.cpp
  # Remote configuration.
  ${CMAKE_CURRENT_LIST_DIR}/remote_config_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/remote_config_manager.cpp
  # File helper and tool bar.
  ${CMAKE_CURRENT_LIST_DIR}/file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mr_tool_bar_setting_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mr_tool_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mr_tool_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mr_tool_bar.cpp
  # Device, idle timer, appearance.
  ${CMAKE_CURRENT_LIST_DIR}/device_model_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_detector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrw_app_idle_handler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/snvl_theme_manager.cpp
  # View, colour and image helpers.
  ${CMAKE_CURRENT_LIST_DIR}/view_effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_accessors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrw_color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_effects.cpp
  # Designable views and buttons.
  ${CMAKE_CURRENT_LIST_DIR}/designable_surface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrw_designable_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrw_designable_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrw_designable_vertical_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme_type_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrw_feature_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrw_gradient_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/custom_label.cpp
  # Safe-area containers, carousel layout, progress alert.
  ${CMAKE_CURRENT_LIST_DIR}/mrw_parent_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/custom_flow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/circular_progress_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress_alert.cpp)
target_link_libraries(sonvelle_services PUBLIC platform_core platform_ui platform_cloud platform_photos)

sonvelle_test(NAME services_analytics_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/analytics_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/remote_config_manager_test.cpp
  LIBS sonvelle_services sonvelle_testsupport LABELS unit)
sonvelle_test(NAME services_photos_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/picker_photo_library_test.cpp
  LIBS sonvelle_services sonvelle_testsupport_photos sonvelle_testsupport_media LABELS media)
sonvelle_test(NAME services_kit_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_test.cpp ${CMAKE_CURRENT_LIST_DIR}/device_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/view_helpers_test.cpp ${CMAKE_CURRENT_LIST_DIR}/designables_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/containers_test.cpp ${CMAKE_CURRENT_LIST_DIR}/progress_alert_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mr_tool_bar_test.cpp
  LIBS sonvelle_services sonvelle_testsupport LABELS ui)

# A gallery of the kit (progress alert, designables, tool bar), rendered headless to PNG by
# its test.
sonvelle_test(NAME services_gallery_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/gallery/services_gallery_test.cpp
  LIBS sonvelle_services LABELS ui)
target_compile_definitions(services_gallery_test PRIVATE
  SERVICES_GALLERY_PNG="${CMAKE_BINARY_DIR}/services-gallery.png")
