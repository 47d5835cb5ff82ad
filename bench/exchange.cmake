if(TARGET morvid_exchange AND TARGET morvid_services AND TARGET morvid_dbupgrade AND TARGET wexo_authority)
  wexo_bench(exchange_bench LIBS morvid_exchange morvid_services morvid_dbupgrade wexo_authority
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/exchange_bench.cpp)
endif()
