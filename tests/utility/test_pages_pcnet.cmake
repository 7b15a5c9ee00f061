# The start modes and PC control, controller network and touch LCD pages against a recording
# link, and the agent hand-over end to end against the simulator.
kordex_add_test(test_pages_pcnet GUI TIMEOUT 120
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_support.h
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_def.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_network.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_lcd.cpp
  LIBS kordex_utility Qt6::Test)

if(TARGET kordex_sim AND TARGET lumor)
  kordex_add_test(test_pages_pcnet_e2e GUI TIMEOUT 120
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/test_pages_support.h
      ${CMAKE_CURRENT_LIST_DIR}/test_pages_pcnet_e2e.cpp
    LIBS kordex_utility kordex_sim Qt6::Test)
  add_dependencies(test_pages_pcnet_e2e lumor)
endif()
