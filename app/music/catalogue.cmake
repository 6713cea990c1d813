# Music catalogue: the merged catalogue, track addresses and downloads, the promotion state.
target_sources(sonvelle_music PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/mrw_fir_data_fetcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_catalogue_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_store_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/track_address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content_downloader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/promo_music.cpp)
target_link_libraries(sonvelle_music PUBLIC platform_cloud platform_net wickbase)

sonvelle_test(NAME music_catalogue_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_store_manager_test.cpp ${CMAKE_CURRENT_LIST_DIR}/content_downloader_test.cpp
  LIBS sonvelle_music sonvelle_testsupport
  LABELS unit)

# The track list, its rows and the download overlay.
target_sources(sonvelle_music PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/preview_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_list_table_view_cell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/downloading_progress_view_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_view_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_view_playback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_view_use.cpp
  ${CMAKE_CURRENT_LIST_DIR}/default_list_view_controller.cpp)
target_link_libraries(sonvelle_music PUBLIC sonvelle_services)

sonvelle_test(NAME music_track_list_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_view_controller_test.cpp
  LIBS sonvelle_music sonvelle_testsupport
  LABELS ui)
target_compile_definitions(music_track_list_test PRIVATE SONVELLE_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")

# The music screen and its tiles.
target_sources(sonvelle_music PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/music_non_category_cell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_category_collection_view_cell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_category_section_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notch_safe_area_pin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_store_top_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_store_collection_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_store_view_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_store_my_music.cpp)
target_link_libraries(sonvelle_music PUBLIC platform_musiclibrary)

sonvelle_test(NAME music_screen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_store_view_controller_test.cpp
  LIBS sonvelle_music sonvelle_testsupport
  LABELS ui)
target_compile_definitions(music_screen_test PRIVATE SONVELLE_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")

# The online track search (no screen opens it unless the music screen's flag is set).
target_sources(sonvelle_music PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/search_item_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/online_search_request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_search_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_suggestion_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_table_view_cell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/suggestion_table_view_cell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_search_collection_view_cell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_search_view_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_search_preview.cpp)

sonvelle_test(NAME music_search_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_search_manager_test.cpp
  LIBS sonvelle_music sonvelle_testsupport
  LABELS unit)

sonvelle_test(NAME music_search_screen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_search_view_controller_test.cpp
  LIBS sonvelle_music sonvelle_testsupport
  LABELS ui)
target_compile_definitions(music_search_screen_test PRIVATE SONVELLE_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
