# Receive loop and answer dispatcher on a fake link.
kordex_add_fuzzer(fuzz_rxloop SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_rxloop.cpp LIBS kordex_protocol)
# INI parser and writer.
kordex_add_fuzzer(fuzz_ini SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_ini.cpp LIBS kordex_common)
