# The program's start-up, the launch video and the home screen.
add_library(sonvelle_shell
  ${CMAKE_CURRENT_LIST_DIR}/program.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_banner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_delegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deep_link_query.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rateus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_specification_view_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_scenes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_project_flow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/all_project_view_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/all_project_view_controller_interface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrw_base_player_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/video_launch_screen_vc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selected_project_preview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_screens.cpp)
target_include_directories(sonvelle_shell PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(sonvelle_shell PUBLIC sonvelle_shell_projects sonvelle_music sonvelle_export sonvelle_clip_editor
  sonvelle_services platform_ui platform_sys platform_photos platform_cloud platform_media wickbase platform_core)

sonvelle_test(NAME shell_unit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_parsing_test.cpp
  LIBS sonvelle_shell LABELS unit)
sonvelle_test(NAME shell_ui_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_delegate_test.cpp ${CMAKE_CURRENT_LIST_DIR}/home_test.cpp
  LIBS sonvelle_shell sonvelle_testsupport LABELS ui)
sonvelle_test(NAME shell_media_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/launch_video_test.cpp
  LIBS sonvelle_shell sonvelle_testsupport_media LABELS media)
# The program's screens wired together, driven by touches.
sonvelle_test(NAME shell_program_screens_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_screens_test.cpp
  LIBS sonvelle_shell sonvelle_testsupport_photos sonvelle_testsupport_media LABELS e2e)
