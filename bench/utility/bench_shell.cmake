# The kordex program: start to window shown, and resident memory once a controller is ready.
kordex_add_bench(bench_shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_shell.cpp
  LIBS kordex_sim Qt6::Core)
target_compile_definitions(bench_shell PRIVATE KORDEX_PROGRAM="$<TARGET_FILE:kordex>")
add_dependencies(bench_shell kordex)
