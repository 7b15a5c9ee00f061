# Every page and sub-view by keyboard alone and through the accessibility interfaces.
kordex_add_test(test_pages_access GUI TIMEOUT 120
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_support.h
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_access.cpp
  LIBS kordex_utility Qt6::Test)
target_compile_definitions(test_pages_access PRIVATE KORDEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
