# Shared build rules of the project's targets.

set(WEXO_INSTALL_SOURCE_DIR ${CMAKE_SOURCE_DIR}/install)

# One precompiled header of Qt Core and the standard library, built once and reused by every
# target (a header per target would cost a compile and ~150 MB of disk each).
set(WEXO_PCH_SOURCE ${CMAKE_BINARY_DIR}/wexo_pch.cpp)
if(NOT EXISTS ${WEXO_PCH_SOURCE})
  file(WRITE ${WEXO_PCH_SOURCE} "// the shared precompiled header is built with this unit\n")
endif()
add_library(wexo_pch STATIC ${WEXO_PCH_SOURCE})
target_link_libraries(wexo_pch PUBLIC Qt6::Core)
set_target_properties(wexo_pch PROPERTIES AUTOMOC OFF)
target_precompile_headers(wexo_pch PRIVATE
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDateTime>
  <QtCore/QList> <QtCore/QHash> <QtCore/QMap> <QtCore/QByteArray>
  <memory> <vector> <string> <functional>)

# wexo_export_header(<target>): the export macro of a shared or module library, <TARGET>_EXPORT
# (upper case) in <target>_export.h, which its headers include. The units are built with hidden
# visibility; what a header marks with the macro is what the library exports.
include(GenerateExportHeader)
set(WEXO_EXPORT_HEADER_DIR ${CMAKE_BINARY_DIR}/exports)
function(wexo_export_header target)
  generate_export_header(${target} EXPORT_FILE_NAME ${WEXO_EXPORT_HEADER_DIR}/${target}_export.h)
  target_include_directories(${target} PUBLIC ${WEXO_EXPORT_HEADER_DIR})
endfunction()

# Warnings, the shared precompiled header and the unity build for one of our own targets, and the
# export macro of a shared or module library (wexo_export_header). The object libraries that make up
# a shared library use the macro of that library, from the same folder of export headers. A unity
# build compiles the target's sources a batch at a time, as one unit each (WEXO_UNITY_BATCH files),
# so that the headers are read once a batch; a source that cannot share a unit with others is
# marked SKIP_UNITY_BUILD_INCLUSION where it is listed.
set(WEXO_UNITY_BATCH 8 CACHE STRING "Sources compiled together as one unit (0: no unity build)")
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity-skip.txt WEXO_UNITY_SKIP REGEX "^[^#]")
function(wexo_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(WEXO_UNITY_BATCH GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${WEXO_UNITY_BATCH})
    get_target_property(sources ${target} SOURCES)
    foreach(s IN LISTS sources)
      get_filename_component(abs ${s} ABSOLUTE)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
      if(rel IN_LIST WEXO_UNITY_SKIP)
        set_source_files_properties(${abs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  target_compile_definitions(${target} PRIVATE
    WEXO_INSTALL_SOURCE_DIR="${WEXO_INSTALL_SOURCE_DIR}")
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_precompile_headers(${target} REUSE_FROM wexo_pch)
    target_include_directories(${target} PRIVATE ${WEXO_EXPORT_HEADER_DIR})
  endif()
  if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    wexo_export_header(${target})
  endif()
endfunction()

# wexo_tests(<target> [GUI] [LIBS lib...] [SOURCES file...])
# Builds <target>_tests from tests/*.cpp of the calling folder (or SOURCES) with a Qt-aware
# GoogleTest main and registers every test with CTest as <target>.<Suite>.<Test>.
function(wexo_tests target)
  cmake_parse_arguments(WT "GUI" "" "LIBS;SOURCES" ${ARGN})
  if(WT_SOURCES)
    set(srcs ${WT_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  endif()
  if(NOT srcs)
    return()
  endif()
  set(name ${target}_tests)
  add_executable(${name} ${srcs})
  if(WT_GUI)
    target_link_libraries(${name} PRIVATE wexo_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE wexo_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${WT_LIBS} GTest::gtest GTest::gmock wexo_testing)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE WEXO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  wexo_target(${name})
  gtest_discover_tests(${name}
    TEST_PREFIX ${target}.
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

# wexo_test_child(<target> <child> SOURCE file [LIBS lib...] DEFINE name)
# A process the tests of <target> start (and kill) on their own: built with them from a source of
# the calling folder, its path handed to them as the macro <name>. Nothing without the tests.
function(wexo_test_child target child)
  cmake_parse_arguments(WC "" "SOURCE;DEFINE" "LIBS" ${ARGN})
  set(tests ${target}_tests)
  if(NOT TARGET ${tests})
    return()
  endif()
  add_executable(${child} ${WC_SOURCE})
  target_link_libraries(${child} PRIVATE ${WC_LIBS})
  wexo_target(${child})
  add_dependencies(${tests} ${child})
  target_compile_definitions(${tests} PRIVATE ${WC_DEFINE}="$<TARGET_FILE:${child}>")
endfunction()

# wexo_bench(<name> LIBS lib... SOURCES file...)
function(wexo_bench name)
  cmake_parse_arguments(WB "" "" "LIBS;SOURCES" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  # Benchmarks are built by `make bench` (target `benchmarks`), not by every build.
  add_executable(${name} EXCLUDE_FROM_ALL ${WB_SOURCES})
  target_link_libraries(${name} PRIVATE ${WB_LIBS} benchmark::benchmark wexo_testing)
  wexo_target(${name})
  if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
  endif()
  add_dependencies(benchmarks ${name})
endfunction()

# wexo_sources(<var> [SUBDIRS dir...]): the .cpp and .h files of the calling folder (and the named
# sub-folders). A folder still without sources gets an empty placeholder unit so that its target
# exists and links while the folder is being written.
function(wexo_sources var)
  cmake_parse_arguments(WS "" "" "SUBDIRS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(d IN LISTS WS_SUBDIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|h)$")
  set(has_cpp OFF)
  foreach(s IN LISTS srcs)
    if(s MATCHES "\\.cpp$")
      set(has_cpp ON)
    endif()
  endforeach()
  if(NOT has_cpp)
    string(MAKE_C_IDENTIFIER "${CMAKE_CURRENT_SOURCE_DIR}" id)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/placeholder_${id}.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// placeholder until the folder has sources\n")
    endif()
    list(APPEND srcs ${stub})
  endif()
  set(${var} ${srcs} PARENT_SCOPE)
endfunction()
