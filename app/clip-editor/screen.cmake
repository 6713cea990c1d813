# The clip editor's screen and its tool bar.
target_sources(sonvelle_clip_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/video_edit_tool_container.cpp
  ${CMAKE_CURRENT_LIST_DIR}/video_edit_screen.cpp)
list(APPEND CLIP_EDITOR_MEDIA_TESTS ${CMAKE_CURRENT_LIST_DIR}/video_edit_screen_test.cpp)
