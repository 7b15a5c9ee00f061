# The settings pages against a recording link.
kordex_add_test(test_pages GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_support.h
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_startup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_factory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_base.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_hdmi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_motor.cpp
  LIBS kordex_utility Qt6::Test)
target_compile_definitions(test_pages PRIVATE KORDEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# The start-up page in the running utility against the simulator on loopback.
kordex_add_test(test_pages_sim GUI TIMEOUT 120
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_support.h
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_sim.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_sim_pcnet.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_sim_ir.cpp
  LIBS kordex_utility kordex_sim Qt6::Test)
target_compile_definitions(test_pages_sim PRIVATE KORDEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
