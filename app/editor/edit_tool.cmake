# The animated edit-tool button on the reel.
target_sources(sonvelle_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/edit_tool_container.cpp)
list(APPEND EDITOR_UI_TESTS ${CMAKE_CURRENT_LIST_DIR}/edit_tool_container_test.cpp)
