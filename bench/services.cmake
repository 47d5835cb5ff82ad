if(TARGET morvid_services AND TARGET morvid_dbupgrade)
  wexo_bench(services_bench LIBS morvid_services morvid_dbupgrade
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/services_bench.cpp)
endif()
