# The update and maintenance page: against a recording link, and in the running utility
# against the simulator on loopback.
kordex_add_test(test_pages_update GUI TIMEOUT 180
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_support.h
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_update.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_update_sim.cpp
  LIBS kordex_utility kordex_sim kordex_testzip Qt6::Test)
target_compile_definitions(test_pages_update PRIVATE KORDEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
