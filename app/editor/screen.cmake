# The editor screen itself: scene, life cycle and project flow, player, reel.
target_sources(sonvelle_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/editor_scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_reel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_save.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_clip_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_alerts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_full_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_onboarding.cpp)
list(APPEND EDITOR_MEDIA_TESTS ${CMAKE_CURRENT_LIST_DIR}/editor_screen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_onboarding_test.cpp)
