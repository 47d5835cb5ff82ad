if(TARGET harlox_core AND TARGET tovrin_core AND TARGET morvid_dbupgrade)
  wexo_bench(media_bench LIBS harlox_core tovrin_core corvane_build corvane_process morvid wexo_authority
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_bench.cpp)
endif()
