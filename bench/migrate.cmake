if(TARGET hoxmere_core)
  wexo_bench(migrate_bench LIBS hoxmere_core SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/migrate_bench.cpp)
  if(TARGET migrate_bench)
    target_compile_definitions(migrate_bench PRIVATE
      HOXMERE_OLD_SCHEMA="${CMAKE_SOURCE_DIR}/business/services/dbupgrade/tests/data/old_schema.sql")
  endif()
endif()
