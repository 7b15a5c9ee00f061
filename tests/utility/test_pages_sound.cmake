# The sound page and its sub-views against a recording link; the curve arithmetic alone.
kordex_add_test(test_pages_sound GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_support.h
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_sound.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_controls_peq.cpp
  LIBS kordex_utility Qt6::Test)
