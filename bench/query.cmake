if(TARGET falvin_core AND TARGET tovrin_core)
  wexo_bench(query_bench LIBS falvin_core tovrin_core corvane_build SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/query_bench.cpp)
endif()
