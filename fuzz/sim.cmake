# The stand-in controller's request stream: frame cutting and every answer it gives.
kordex_add_fuzzer(fuzz_sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_sim.cpp LIBS kordex_sim)
