# The Volume tool's panel.
target_sources(sonvelle_clip_editor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/volume_panel.cpp)
list(APPEND CLIP_EDITOR_UI_TESTS ${CMAKE_CURRENT_LIST_DIR}/volume_panel_test.cpp)
