# The utility shell: start-up, connection flow, export and import, agent hand-over, against the
# simulator in-process on loopback.
kordex_add_test(test_shell GUI TIMEOUT 120
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_shell_support.h
    ${CMAKE_CURRENT_LIST_DIR}/test_shell_units.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_shell_connect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_shell_transfer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_shell_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_shell_offline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_shell_access.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_shell_faults.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_shell_formlink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_shell_pictures.cpp
  LIBS kordex_utility kordex_sim kordexctl_core Qt6::Test)
target_compile_definitions(test_shell PRIVATE KORDEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# The scripted export runs the program itself; the pictures' test sets values with kordexctl.
add_dependencies(test_shell kordex kordexctl)
