# Music on the editor: the music screen's contract, intake and placement, the audio rows and
# their gestures, the audio trim screen and voice recording.
target_sources(sonvelle_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/music_screen_contract.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_placement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_music_intake.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_music_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_music_gestures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_edit_tool_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_editing_view_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_recording.cpp)
# The waveforms of the rows and of the trim screen.
target_link_libraries(sonvelle_editor PUBLIC sonvelle_music)
list(APPEND EDITOR_UNIT_TESTS ${CMAKE_CURRENT_LIST_DIR}/music_placement_test.cpp)
list(APPEND EDITOR_MEDIA_TESTS ${CMAKE_CURRENT_LIST_DIR}/editor_music_test.cpp)
