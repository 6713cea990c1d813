# The effect timeline: seconds ruler, scroll view, thumbnail strip and colour bands.
target_sources(sonvelle_clip_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/timeline_time_ruler_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timeline_scroll_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timeline_thumb_cv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timeline_view.cpp)
list(APPEND CLIP_EDITOR_UI_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/timeline_ruler_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timeline_view_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timeline_thumb_cv_test.cpp)
list(APPEND CLIP_EDITOR_MEDIA_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/timeline_thumb_media_test.cpp)
