# The clip editor's AI tool: mask preparation and ranges recorded from the picker's holds.
target_sources(sonvelle_clip_editor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/video_edit_ai_effects.cpp)
list(APPEND CLIP_EDITOR_MEDIA_TESTS ${CMAKE_CURRENT_LIST_DIR}/video_edit_ai_effects_test.cpp)
# A recorded range through the real compositor and the exporter; its own binary, so the other
# clip-editor tests keep the pass-through compositor.
find_file(CLIP_EDITOR_ASTRONAUT_PNG astronaut.png PATHS /usr/lib/python3/dist-packages/skimage/data NO_DEFAULT_PATH)
if(TARGET sonvelle_export AND TARGET reelforge_compositor)
  sonvelle_test(NAME clip_editor_ai_effect_save_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ai_effect_save_test.cpp
    LIBS sonvelle_clip_editor reelforge_compositor sonvelle_export sonvelle_testsupport_media
    LABELS e2e)
  target_compile_definitions(clip_editor_ai_effect_save_test PRIVATE
    CLIP_EDITOR_ASTRONAUT_PNG="${CLIP_EDITOR_ASTRONAUT_PNG}")
endif()
