# The room report of a full controller (every setting away from the factory's), written by the
# program unattended: time and PDF size.
kordex_add_bench(bench_report
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_report.cpp
  LIBS kordex_sim Qt6::Core)
target_compile_definitions(bench_report PRIVATE KORDEX_PROGRAM="$<TARGET_FILE:kordex>")
add_dependencies(bench_report kordex)
