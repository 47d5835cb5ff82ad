if(TARGET morvid_exchange AND TARGET morvid_services AND TARGET morvid_dbupgrade)
  wexo_bench(correction_bench LIBS morvid_exchange morvid_services morvid_dbupgrade
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/correction_bench.cpp)
endif()
