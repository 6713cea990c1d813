# The person-mask export: the mask movie of the clip being edited, with the progress alert.
target_sources(sonvelle_clip_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/mask_exporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/human_mask_generator.cpp)
list(APPEND CLIP_EDITOR_MEDIA_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/mask_export_test.cpp)
list(APPEND CLIP_EDITOR_TEST_LIBS sonvelle_testsupport_media)
