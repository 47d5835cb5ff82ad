if(TARGET corvane_process AND TARGET corvane_build AND TARGET morvid_exchange AND TARGET wexo_authority
   AND TARGET GTest::gtest AND TARGET tovrin_core AND TARGET falvin_core AND TARGET drosk_core)
  wexo_bench(month_bench LIBS corvane_process corvane_build morvid wexo_authority GTest::gtest
    tovrin_core falvin_core drosk_core
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/month_bench.cpp)
  if(TARGET month_bench)
    # The tax rules' test fixture gives the working folder with formulas and parameters.
    target_include_directories(month_bench PRIVATE ${CMAKE_SOURCE_DIR}/modules/common/rules/tests)
  endif()
endif()
