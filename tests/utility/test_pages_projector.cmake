# The projector pages and their editors against a recording link.
kordex_add_test(test_pages_projector GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_support.h
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_projector.cpp
  LIBS kordex_utility Qt6::Test)
