# Promotions and their carousel, settings, the tutorial and the shell's helpers.
target_sources(sonvelle_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/promotion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/promotion_container.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dynamic_content.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dynamic_content_viewer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_view_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tutorial_view_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrw_round_progress_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/insta_feed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/photo_library_permission.cpp
  ${CMAKE_CURRENT_LIST_DIR}/faq_view_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigation_drawer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/asynch_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_view.cpp)
target_link_libraries(sonvelle_shell PUBLIC platform_net snapwell)

sonvelle_test(NAME promotions_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/promotion_test.cpp ${CMAKE_CURRENT_LIST_DIR}/dynamic_content_viewer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_view_controller_test.cpp ${CMAKE_CURRENT_LIST_DIR}/helpers_test.cpp
  LIBS sonvelle_shell sonvelle_testsupport LABELS ui)
sonvelle_test(NAME tutorial_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tutorial_view_controller_test.cpp
  LIBS sonvelle_shell sonvelle_testsupport_media LABELS media)
