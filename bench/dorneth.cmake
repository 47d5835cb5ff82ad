wexo_bench(dorneth_bench LIBS dorneth SQLite::SQLite3 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dorneth_bench.cpp)
