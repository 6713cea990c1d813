# The screens' base class, the storyboard loader and the bundle's information dictionary.
target_sources(sonvelle_services PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_storyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme_supported_view_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_neighbours.cpp)

sonvelle_test(NAME services_screen_base_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_base_test.cpp
  LIBS sonvelle_services sonvelle_testsupport LABELS ui)
