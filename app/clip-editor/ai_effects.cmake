# The clip editor's AI tool: mask preparation and ranges recorded from the picker's holds.
target_sources(sonvelle_clip_editor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/video_edit_ai_effects.cpp)
list(APPEND CLIP_EDITOR_MEDIA_TESTS ${CMAKE_CURRENT_LIST_DIR}/video_edit_ai_effects_test.cpp)
