# The neighbours the editor reaches through interfaces: shell and export/share, with fakes.
target_sources(sonvelle_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/export_contract.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_contract.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clip_editor_contract.cpp)
list(APPEND EDITOR_UNIT_TESTS ${CMAKE_CURRENT_LIST_DIR}/contracts_test.cpp)
