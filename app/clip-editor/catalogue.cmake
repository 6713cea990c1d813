# The AI-effect catalogue: records, archive downloads, unpacking into effect folders.
target_sources(sonvelle_clip_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dd_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_archive_address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme_downloader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme_unzipper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ai_effect_view_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ai_effects_data_manager.cpp)
target_link_libraries(sonvelle_clip_editor PUBLIC platform_net platform_cloud platform_archive wickbase
                                                  reelforge_effects reelforge_model)
list(APPEND CLIP_EDITOR_UNIT_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ai_effects_data_manager_test.cpp)
list(APPEND CLIP_EDITOR_UNIT_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/effect_download_test.cpp)
list(APPEND CLIP_EDITOR_E2E_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/effect_content_test.cpp)
