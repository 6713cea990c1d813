# The home screen's project strip, its open and close animators, the picker bridge and the
# project-opening flow: one library that the home screen links, with its own test binaries.
add_library(sonvelle_shell_projects)
target_include_directories(sonvelle_shell_projects PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(sonvelle_shell_projects PUBLIC sonvelle_editor sonvelle_services snapwell platform_photos platform_net
  wickbase platform_ui platform_core)
target_sources(sonvelle_shell_projects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/project_thumbnail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_view_cell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_collection_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_transition_steps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/all_projects_to_next_animator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/back_to_all_projects_animator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_transition_animators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picker_presenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/snapwell_picker_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_new_project_flow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrw_project_previewing_vc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lookup_image_download.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_project_opening_flow.cpp)

sonvelle_test(NAME shell_projects_ui_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_collection_view_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_transition_animators_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picker_presenter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mrw_project_previewing_vc_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/home_project_opening_flow_test.cpp
  LIBS sonvelle_shell_projects sonvelle_testsupport_media
  LABELS ui)
target_compile_definitions(shell_projects_ui_test PRIVATE SHELL_PROJECTS_PNG_DIR="${CMAKE_CURRENT_BINARY_DIR}")
