# Room documents against the simulator in-process: the comparison dialog and its put-back, the
# room report read with poppler's tools, the backup history beside them.
kordex_add_test(test_report GUI TIMEOUT 300
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_shell_support.h
    ${CMAKE_CURRENT_LIST_DIR}/test_report.cpp
  LIBS kordex_utility kordex_sim kordexctl_core Qt6::Test)
target_compile_definitions(test_report PRIVATE KORDEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# The scripted report runs the program itself; the history is written by kordexctl.
add_dependencies(test_report kordex kordexctl)
