# The projector pages and their editors against a recording link.
kordex_add_test(test_pages_projector GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_support.h
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_projector.cpp
  LIBS kordex_utility Qt6::Test)
target_compile_definitions(test_pages_projector PRIVATE KORDEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# The external protocol pages and the controller test page, against a recording link and
# against the simulator on loopback.
kordex_add_test(test_pages_protocol GUI TIMEOUT 120
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_support.h
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_protocol.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_sic.cpp
  LIBS kordex_utility kordex_sim Qt6::Test)
target_compile_definitions(test_pages_protocol PRIVATE KORDEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
