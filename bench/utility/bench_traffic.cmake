# A read-all with the traffic window open and closed.
kordex_add_bench(bench_traffic
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_traffic.cpp
  LIBS kordex_utility kordex_sim)
