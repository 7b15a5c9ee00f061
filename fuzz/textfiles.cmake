# Command text in both notations, with and without the checksum token.
kordex_add_fuzzer(fuzz_cmdtext SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_cmdtext.cpp LIBS kordex_protocol)
# Projector protocol files: read, written back, read again; the projector name from a path.
kordex_add_fuzzer(fuzz_projfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_projfile.cpp LIBS kordex_protocol)
# kordexctl set values and names, names patterns.
kordex_add_fuzzer(fuzz_ctlset SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_ctlset.cpp LIBS kordexctl_core kordex_sim)
# The controller list file of the fleet commands and the backup file names it gives.
kordex_add_fuzzer(fuzz_ctllist SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_ctllist.cpp LIBS kordexctl_core)
# The agent's settings file. Its reader is Qt-free, the agent's library is not: the one source is
# built here so that the fuzzers stay Qt-free.
kordex_add_fuzzer(fuzz_lumorini
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_lumorini.cpp ${CMAKE_SOURCE_DIR}/agent/LumorSettings.cpp
  LIBS kordex_common)
