if(TARGET modcommon_rules)
  wexo_bench(taxrules_bench LIBS modcommon_rules SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/taxrules_bench.cpp)
endif()
