if(TARGET drosk_core)
  wexo_bench(receipts_bench LIBS drosk_core SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/receipts_bench.cpp)
endif()
