# The clip editor implements the main editor's contract and reads filter images over the network.
target_link_libraries(sonvelle_clip_editor PUBLIC sonvelle_editor platform_net wickbase)
# Filters of the clip editor: names and numbering, the selection written into the clip, the
# category and filter strips with their cached and downloaded images, and the thumbnails.
target_sources(sonvelle_clip_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/filter_catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_filter_catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter_naming.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter_selection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter_images.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter_thumbnails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/category_collection_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter_collection_view.cpp)
list(APPEND CLIP_EDITOR_UNIT_TESTS ${CMAKE_CURRENT_LIST_DIR}/filter_selection_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effect_filter_catalogue_test.cpp)
list(APPEND CLIP_EDITOR_UI_TESTS ${CMAKE_CURRENT_LIST_DIR}/filter_strips_test.cpp)
list(APPEND CLIP_EDITOR_MEDIA_TESTS ${CMAKE_CURRENT_LIST_DIR}/filter_thumbnails_test.cpp)
