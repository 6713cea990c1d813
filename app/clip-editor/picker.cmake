# The AI-effect picker: preview frames, tiles, the picker and the panel over the timeline.
target_sources(sonvelle_clip_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/effect_thumb_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_collection_view_cell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_collection_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ai_effect_panel.cpp)
list(APPEND CLIP_EDITOR_UI_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/effect_collection_view_test.cpp)
