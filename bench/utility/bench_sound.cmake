# The parametric equaliser's curve: one drag step (the dragged band recomputed, the window drawn).
kordex_add_bench(bench_sound
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_sound.cpp
  LIBS kordex_utility)
