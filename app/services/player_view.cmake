# The player view, its time labels and the player layer's frame source.
target_sources(sonvelle_services PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/mr_time_label.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_frame_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_view.cpp)
target_link_libraries(sonvelle_services PUBLIC platform_media platform_ui platform_core)

sonvelle_test(NAME services_player_view_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_view_test.cpp
  LIBS sonvelle_services sonvelle_testsupport_media
  LABELS ui)
