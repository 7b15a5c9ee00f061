# The configuration file reader and the firmware package's entry-name rules take files from
# anywhere.
kordex_add_fuzzer(fuzz_configfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_configfile.cpp LIBS kordex_firmware)
