wexo_bench(excel_read_bench LIBS excel SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/excel_read_bench.cpp)
