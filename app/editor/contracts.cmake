# The neighbours the editor reaches through interfaces: shell and export/share, with fakes.
target_sources(sonvelle_editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/export_contract.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_contract.cpp)

sonvelle_test(NAME editor_contracts_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/contracts_test.cpp
  LIBS sonvelle_editor sonvelle_testsupport
  LABELS unit)
