# The exporter's request path: target parsing, refusals, lookup in the list and exposition.
kordex_add_fuzzer(fuzz_exporter SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_exporter.cpp
                  LIBS kordex_exporter_http)
