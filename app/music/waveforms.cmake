# Waveforms: sample reduction, render operation, view and manager.
target_sources(sonvelle_music PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/waveform_reducer.cpp)
# The reduction's per-sample loops: let the compiler vectorise them (sums may be reassociated).
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/waveform_reducer.cpp PROPERTIES
  COMPILE_OPTIONS "-O3;-fassociative-math;-fno-signed-zeros;-fno-trapping-math")
target_link_libraries(sonvelle_music PUBLIC platform_core)

sonvelle_test(NAME music_waveform_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/waveform_reducer_test.cpp
  LIBS sonvelle_music
  LABELS unit)
