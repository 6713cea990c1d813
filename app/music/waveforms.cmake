# Waveforms: sample reduction, render operation, view and manager.
target_sources(sonvelle_music PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/waveform_reducer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wq_audio_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wq_waveform_render_operation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wq_waveform_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mrw_music_wave_manager.cpp
  # the plot-based creator
  ${CMAKE_CURRENT_LIST_DIR}/audio_file_waveform_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/buffer_plot_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_wave_creator.cpp)
# The reduction's per-sample loops: let the compiler vectorise them (sums may be reassociated).
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/waveform_reducer.cpp PROPERTIES
  COMPILE_OPTIONS "-O3;-fassociative-math;-fno-signed-zeros;-fno-trapping-math")
pkg_check_modules(MUSIC_CAIRO REQUIRED IMPORTED_TARGET cairo)
target_link_libraries(sonvelle_music PUBLIC reelforge_model platform_media platform_ui platform_core PRIVATE PkgConfig::MUSIC_CAIRO)

sonvelle_test(NAME music_waveform_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/waveform_reducer_test.cpp
  LIBS sonvelle_music
  LABELS unit)

sonvelle_test(NAME music_waveform_render_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wq_waveform_render_operation_test.cpp
  LIBS sonvelle_music sonvelle_testsupport_media
  LABELS media)

sonvelle_test(NAME music_waveform_view_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wq_waveform_view_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mrw_music_wave_manager_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/music_wave_creator_test.cpp
  LIBS sonvelle_music sonvelle_testsupport_media
  LABELS ui)
