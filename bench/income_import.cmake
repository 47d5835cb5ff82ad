if(TARGET corvane_process AND TARGET GTest::gtest)
  wexo_bench(income_import_bench LIBS corvane_process GTest::gtest SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/income_import_bench.cpp)
  if(TARGET income_import_bench)
    # The tax rules' test fixture gives the working folder with formulas and parameters.
    target_include_directories(income_import_bench PRIVATE ${CMAKE_SOURCE_DIR}/modules/common/rules/tests)
  endif()
endif()
