# The shell's pieces that no screen reaches: the side menu with its router and buttons, the
# navigation drawer, the icon launch screen and the grid's header. Built, registered and tested.
target_sources(sonvelle_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/menu_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/all_custom_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/all_side_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/all_side_menu_router.cpp
  ${CMAKE_CURRENT_LIST_DIR}/animated_launch_screen_vc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/section_header.cpp)

sonvelle_test(NAME shell_menus_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/menus_test.cpp
  LIBS sonvelle_shell sonvelle_testsupport LABELS ui)
