# Shared helpers for the folders' CMakeLists.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# zano_install_program, zano_install_data, zano_install_finish.
include(${CMAKE_CURRENT_LIST_DIR}/install.cmake)

# zano_library(<name> <dir-relative-src-glob-root> DEPS <libs...>)
# Every src/*.cpp of the calling folder goes into one static library.
function(zano_library name)
  cmake_parse_arguments(Z "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(NOT srcs)
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${srcs} "")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${Z_DEPS})
endfunction()

# zano_tests(DEPS <libs...>): one test executable per tests/*_test.cpp.
function(zano_tests)
  if(ZANO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(Z "" "" "DEPS" ${ARGN})
  if(TARGET runtime_testing)  # the in-memory terminal, for every folder above the engine
    list(APPEND Z_DEPS runtime_testing)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_util.cpp)
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    get_filename_component(d ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(exe ${d}_${n})
    add_executable(${exe} ${t} ${helpers})
    target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_link_libraries(${exe} PRIVATE ${Z_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE ZANO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                               ZANO_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()

# zano_fuzzers(DEPS <libs...>): one libFuzzer target per fuzz/*_fuzz.cpp.
function(zano_fuzzers)
  if(NOT ZANO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(Z "" "" "DEPS" ${ARGN})
  if(TARGET runtime_testing)
    list(APPEND Z_DEPS runtime_testing)
  endif()
  file(GLOB fz CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  foreach(f ${fz})
    get_filename_component(n ${f} NAME_WE)
    add_executable(${n} ${f})
    target_link_libraries(${n} PRIVATE ${Z_DEPS})
    target_link_options(${n} PRIVATE -fsanitize=fuzzer)
    target_compile_options(${n} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY ZANO_FUZZ_TARGETS ${n})
  endforeach()
endfunction()

# zano_benchmarks(DEPS <libs...>): one Google Benchmark executable per bench/*_bench.cpp.
function(zano_benchmarks)
  if(ZANO_FUZZ OR NOT ZANO_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  cmake_parse_arguments(Z "" "" "DEPS" ${ARGN})
  file(GLOB bs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*_bench.cpp)
  foreach(b ${bs})
    get_filename_component(n ${b} NAME_WE)
    add_executable(${n} ${b})
    target_link_libraries(${n} PRIVATE ${Z_DEPS} benchmark::benchmark)
  endforeach()
endfunction()

# zano_help(<name> <source> [INSTALL] [TARGET <var>]): compiles a plain-text
# help source (docs/help-files.md) with helpc into <name> in the calling
# folder's build directory, next to its program binaries, as part of the
# default build. INSTALL installs it into share/zano, where the installed
# programs look for it. TARGET names a variable that receives the custom
# target's name.
function(zano_help name source)
  if(ZANO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(Z "INSTALL" "TARGET" "" ${ARGN})
  if(NOT IS_ABSOLUTE "${source}")
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND helpc ${source} ${out}
    DEPENDS helpc ${source}
    COMMENT "Compiling help ${name}"
    VERBATIM)
  string(REPLACE "${CMAKE_BINARY_DIR}" "" rel "${CMAKE_CURRENT_BINARY_DIR}")
  string(MAKE_C_IDENTIFIER "help${rel}_${name}" tgt)
  add_custom_target(${tgt} ALL DEPENDS ${out})
  if(Z_INSTALL)
    zano_install_data(${out})
  endif()
  if(Z_TARGET)
    set(${Z_TARGET} ${tgt} PARENT_SCOPE)
  endif()
endfunction()
