# The custom controls, the language texts and the message box seam.
kordex_add_test(test_controls GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_controls_arith.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_controls_widgets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_controls_texts.cpp
  LIBS kordex_utility Qt6::Test)
target_compile_definitions(test_controls PRIVATE KORDEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
