# The editor's appearance refresh, bottom-panel layout and trimmed-clip hand-back.
target_sources(sonvelle_editor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/editor_appearance.cpp)
list(APPEND EDITOR_MEDIA_TESTS ${CMAKE_CURRENT_LIST_DIR}/editor_appearance_test.cpp)
