# The firmware upload from the update page over UDP loopback, next to kordexctl's upload on the
# same simulator.
kordex_add_bench(bench_update
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_update.cpp
  LIBS kordex_utility kordex_sim kordexctl_core kordex_testzip Qt6::Test)
