if(TARGET corvane_build)
  wexo_bench(taxdata_build_bench LIBS corvane_build SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/taxdata_build_bench.cpp)
endif()
