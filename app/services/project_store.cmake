# The project store (ProjectManager, Project and its child records) and the app-side editing
# facade SNVLDataController, with the picked-media interface it reads.
target_sources(sonvelle_services PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/media.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clip_editor_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_child_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lookup_thumbnail_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/snvl_data_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/snvl_data_controller_pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/snvl_data_controller_ai.cpp)
target_link_libraries(sonvelle_services PUBLIC
  wickbase reelforge_model reelforge_facade reelforge_compositor platform_gpu platform_ui platform_media
  platform_core)

sonvelle_test(NAME project_store_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_store_test.cpp ${CMAKE_CURRENT_LIST_DIR}/snvl_data_controller_test.cpp
  LIBS sonvelle_services sonvelle_testsupport
  LABELS media)
sonvelle_test(NAME snvl_ai_ranges_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/snvl_data_controller_ai_test.cpp
  LIBS sonvelle_services
  LABELS unit)
sonvelle_test(NAME snvl_thumbnails_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/snvl_data_controller_pictures_test.cpp
  LIBS sonvelle_services sonvelle_testsupport
  LABELS gpu)
