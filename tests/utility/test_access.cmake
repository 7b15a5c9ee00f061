# Every page and sub-view by keyboard alone and through the accessibility interfaces.
kordex_add_test(test_pages_access GUI TIMEOUT 120
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_support.h
    ${CMAKE_CURRENT_LIST_DIR}/test_pages_access.cpp
  LIBS kordex_utility Qt6::Test)
target_compile_definitions(test_pages_access PRIVATE KORDEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# The utility through the real accessibility bus: a session bus and at-spi2-core's registry of
# its own, Xvfb on a display it picks, the system python with pyatspi; kordex-sim on a loopback
# port.
find_program(KORDEX_XVFB Xvfb)
find_program(KORDEX_DBUS_RUN_SESSION dbus-run-session)
if(KORDEX_XVFB AND KORDEX_DBUS_RUN_SESSION)
  add_test(NAME utility_atspi_value_and_action
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/atspi/atspi_value_action.py
            --xvfb ${KORDEX_XVFB} --dbus-run-session ${KORDEX_DBUS_RUN_SESSION}
            --kordex $<TARGET_FILE:kordex> --sim $<TARGET_FILE:kordex-sim>
            --languages ${CMAKE_SOURCE_DIR}/language/utility)
  set_tests_properties(utility_atspi_value_and_action PROPERTIES TIMEOUT 120
    ENVIRONMENT "LANG=C.UTF-8")
endif()

# What a screen reader hears, through the same bus: lists say the entries the simulator held
# and follow a key, names are the controls' own labels, the equaliser curve is a slider with
# its keys told, and the link's state is told when it is ready and when the simulator stops.
# Xvfb and dbus-run-session come from scripts/setup; the script fails when they are missing.
add_test(NAME utility_atspi_speech
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/atspi/atspi_speech.py
          --xvfb ${KORDEX_XVFB} --dbus-run-session ${KORDEX_DBUS_RUN_SESSION}
          --kordex $<TARGET_FILE:kordex> --sim $<TARGET_FILE:kordex-sim>
          --kordexctl $<TARGET_FILE:kordexctl>
          --languages ${CMAKE_SOURCE_DIR}/language/utility)
set_tests_properties(utility_atspi_speech PROPERTIES TIMEOUT 240 ENVIRONMENT "LANG=C.UTF-8")
