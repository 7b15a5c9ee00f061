# The settings pages and custom controls: page creation with texts, refresh, spin text, progress.
kordex_add_bench(bench_pages
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_pages.cpp
  LIBS kordex_utility)
target_compile_definitions(bench_pages PRIVATE KORDEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
