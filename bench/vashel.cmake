wexo_bench(vashel_bench LIBS vashel SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vashel_bench.cpp)
