# Build helpers shared by every component.

set(VT_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
file(MAKE_DIRECTORY ${VT_BIN_DIR})

add_compile_options(-Wall -Wextra)
# GCC 12's string concatenation, inlined at -O3 (the Release build), draws
# false -Wrestrict warnings from inside the standard library (GCC bug 105651).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
# Code reaches data of the shared C and C++ libraries (stdout, the stream
# vtables) through the GOT, not by copying it into the program: a program
# that exports an interface to the libraries it loads then exports only its
# own names.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  add_compile_options(-mno-direct-extern-access)
  set(VT_INDIRECT_EXTERN_DATA ON)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fno-direct-access-external-data)
  set(VT_INDIRECT_EXTERN_DATA ON)
else()
  set(VT_INDIRECT_EXTERN_DATA OFF)
endif()
if(VT_SANITIZE OR VT_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VT_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  set(VT_BENCH OFF)
endif()
if(VT_SANITIZE)
  set(VT_BENCH OFF)
endif()

if(VT_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # The test programs whose tests also run under the sanitizers (label
  # "sanitize"): those of the readers and parsers of every file and command,
  # the kernel, the target layer and the pod library. The code generator,
  # the optimiser and the driver meet the sanitizers in their fuzz targets.
  add_custom_target(vt_sanitized_tests)
endif()
if(VT_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    set(VT_BENCH OFF)
  endif()
endif()

if(VT_FUZZ)
  add_custom_target(vt_fuzzers)
endif()

# The programs a build starts many times (the compiler's passes, the linker,
# the simulator) take a good part of their run in starting up: linked
# statically they start without loading and relocating the shared C and C++
# libraries. Optimised builds only, where the system can link statically.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_LINK_OPTIONS -static)
check_cxx_source_compiles("#include <string>
int main(int argc, char**) { return int(std::string(argc, 'x').size()) - 1; }" vt_static_link)
unset(CMAKE_REQUIRED_LINK_OPTIONS)

# vt_add_program(name [STATIC] SOURCES ... [LIBS ...]): a console program of
# the kit, written to bin/ beside its siblings (the driver finds its passes
# there). STATIC: linked statically in optimised builds.
function(vt_add_program name)
  cmake_parse_arguments(A "STATIC" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vtcommon vtplatform)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VT_BIN_DIR})
  if(A_STATIC AND vt_static_link AND NOT VT_SANITIZE AND NOT VT_FUZZ)
    target_link_options(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-static>)
  endif()
endfunction()

# Test code is built for a short build rather than for speed: the code under
# test keeps the build's own optimisation, and the tests' own code is little
# of their time, so it is not optimised (-O0 compiles a test file about a
# fifth faster than -Og). The fuzzers' coverage marks stay out of it.
set(VT_TEST_COMPILE_OPTIONS -O0 $<$<NOT:$<CONFIG:Debug>>:-g0>)
if(VT_FUZZ)
  list(APPEND VT_TEST_COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()

# Compiling, linking and running a C program with the built kit, as the
# end-to-end tests, the corpus tests and the benchmarks do it.
if(VT_TESTS OR VT_BENCH)
  add_library(vte2erun STATIC ${PROJECT_SOURCE_DIR}/tests/e2e/e2e_run.cpp)
  target_include_directories(vte2erun PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(vte2erun PRIVATE ${VT_TEST_COMPILE_OPTIONS})
endif()

# Test files of one program are compiled in batches (unity build): most of a
# test file's compile time goes to the same headers (GoogleTest, the standard
# library, Qt), read once per batch instead of once per file. The batch size
# keeps a few batches per large program so that they still build in parallel.
# Files of one program therefore share one scope: names in anonymous
# namespaces or declared static must differ between them (helpers used by
# several files belong in the folder's test-support header). A file that
# cannot share (it defines a macro the others must not see, say) is left out
# with set_source_files_properties(file PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON).
option(VT_UNITY_TESTS "Compile the test programs' files in batches" ON)
set(VT_UNITY_TEST_BATCH 8 CACHE STRING "Test files compiled together in one batch")
# In a batch GCC takes each test file for a header and warns about every
# test derived from a fixture in the file's anonymous namespace; each test
# file is still compiled once, in one batch, so nothing is defined twice.
if(VT_UNITY_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VT_TEST_COMPILE_OPTIONS $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

# vt_add_gtest(name [SANITIZE] SOURCES ... [LIBS ...] [DEPENDS ...] [TIMEOUT s]):
# a GoogleTest executable run by CTest. SANITIZE: its tests also run under
# the sanitizers (see vt_sanitized_tests).
# Tests see VT_BIN_DIR (the built programs) and VT_SOURCE_DIR (fixtures).
function(vt_add_gtest name)
  if(NOT VT_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "SANITIZE" "TIMEOUT" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vtcommon vtplatform GTest::gtest GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${VT_TEST_COMPILE_OPTIONS})
  if(VT_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${VT_UNITY_TEST_BATCH})
  endif()
  target_compile_definitions(${name} PRIVATE
    VT_BIN_DIR="${VT_BIN_DIR}" VT_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VT_BUILD_DIR="${CMAKE_BINARY_DIR}")
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  # TIMEOUT: seconds for each of its tests where they run longer than the
  # default (the whole-corpus tests on a slow or busy machine).
  set(timeout)
  if(A_TIMEOUT)
    set(timeout TIMEOUT ${A_TIMEOUT})
  endif()
  set(labels)
  if(A_SANITIZE)
    add_dependencies(vt_sanitized_tests ${name})
    set(labels LABELS sanitize)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "VT_BIN_DIR=${VT_BIN_DIR}" ENVIRONMENT_MODIFICATION "VT_POD_DISCOVERY=set:off"
               ${timeout} ${labels})
endfunction()

# vt_add_fuzzer(name SOURCES ... [LIBS ...] [CORPUS dir]): a libFuzzer target,
# built only with VT_FUZZ; CI runs it briefly on its seed corpus. A build
# with tests and without VT_FUZZ makes the same program with a plain main
# that replays the seed corpus, as the test FuzzSeeds.name: a change that
# breaks what a fuzz target holds then fails the test command too, not only
# CI's fuzz step.
function(vt_add_fuzzer name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT VT_FUZZ)
    if(VT_TESTS AND A_CORPUS)
      if(NOT TARGET vtfuzzreplay)
        add_library(vtfuzzreplay OBJECT ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay.cpp)
        target_compile_options(vtfuzzreplay PRIVATE ${VT_TEST_COMPILE_OPTIONS})
      endif()
      add_executable(${name} ${A_SOURCES} $<TARGET_OBJECTS:vtfuzzreplay>)
      target_link_libraries(${name} PRIVATE ${A_LIBS} vtcommon vtplatform)
      target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
      target_compile_options(${name} PRIVATE ${VT_TEST_COMPILE_OPTIONS})
      add_test(NAME FuzzSeeds.${name} COMMAND ${name} ${A_CORPUS})
    endif()
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vtcommon vtplatform)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(vt_fuzzers ${name})
  if(NOT A_CORPUS)
    set(A_CORPUS -)
  endif()
  # scripts/fuzz.sh reads build/fuzz/*.txt: "binary corpus-dir" (corpus "-" for none).
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/${name}.txt
       CONTENT "$<TARGET_FILE:${name}> ${A_CORPUS}\n")
endfunction()

# vt_add_benchmark(name SOURCES ... [LIBS ...]): a Google Benchmark program.
# Benchmarks build in CI but are run by hand.
function(vt_add_benchmark name)
  if(NOT VT_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vtcommon vtplatform benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE
    VT_BIN_DIR="${VT_BIN_DIR}" VT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# The libraries of the folders named are compiled in batches too (see the
# test programs above): each file's share of the standard library's inline
# code is then compiled and optimised once per batch instead of once per
# file. Their files' names in anonymous namespaces or declared static must
# therefore differ; helpers several files use belong in a shared header.
option(VT_UNITY_LIBRARIES "Compile the kit's libraries in batches" ON)
set(VT_UNITY_LIBRARY_BATCH 8 CACHE STRING "Library files compiled together in one batch")
function(vt_unity_libraries)
  if(NOT VT_UNITY_LIBRARIES)
    return()
  endif()
  foreach(dir IN LISTS ARGN)
    get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
        set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VT_UNITY_LIBRARY_BATCH})
        # As for the test programs: in a batch GCC takes each file for a
        # header and warns about its own types in anonymous namespaces.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
          target_compile_options(${t} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
