# The trim panel: time texts, slow-motion mapping, handle geometry, and the panel itself, with
# the preview player it drives.
target_sources(sonvelle_clip_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/trim_math.cpp
  ${CMAKE_CURRENT_LIST_DIR}/single_video_player_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trim_controller_view.cpp)
list(APPEND CLIP_EDITOR_UNIT_TESTS ${CMAKE_CURRENT_LIST_DIR}/trim_math_test.cpp)
list(APPEND CLIP_EDITOR_MEDIA_TESTS ${CMAKE_CURRENT_LIST_DIR}/trim_controller_view_test.cpp)
