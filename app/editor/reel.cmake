# The video reel's geometry: length, thumbnail count, seek mapping, direction lock, time text.
target_sources(sonvelle_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/reel_geometry.cpp)
list(APPEND EDITOR_UNIT_TESTS ${CMAKE_CURRENT_LIST_DIR}/reel_geometry_test.cpp)
