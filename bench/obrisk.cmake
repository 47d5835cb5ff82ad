wexo_bench(obrisk_bench LIBS obrisk SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/obrisk_bench.cpp)
