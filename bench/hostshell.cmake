wexo_bench(hostshell_bench LIBS winmsg tessel message kestrine SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hostshell_bench.cpp)
