# The video reel's geometry: length, thumbnail count, seek mapping, direction lock, time text.
target_sources(sonvelle_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/reel_geometry.cpp)

sonvelle_test(NAME editor_reel_geometry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reel_geometry_test.cpp
  LIBS sonvelle_editor
  LABELS unit)
