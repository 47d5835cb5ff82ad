if(TARGET modcommon)
  wexo_bench(modcommon_import_bench LIBS modcommon SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/modcommon_import_bench.cpp)
endif()
