if(TARGET pellin_core AND TARGET corvane_process AND TARGET corvane_build)
  wexo_bench(selfexam_bench LIBS pellin_core corvane_process corvane_build
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/selfexam_bench.cpp)
endif()
