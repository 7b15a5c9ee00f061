# The traffic window against the simulator in-process on loopback.
kordex_add_test(test_traffic GUI TIMEOUT 120
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_traffic.cpp
  LIBS kordex_utility kordex_sim Qt6::Test)
target_compile_definitions(test_traffic PRIVATE KORDEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
