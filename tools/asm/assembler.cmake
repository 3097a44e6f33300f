# The assembler vam12: library vtasm with its modules, and the program.
add_library(vtasm STATIC
  ${CMAKE_CURRENT_LIST_DIR}/assembler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conditionals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_directives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/debug_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emit_object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encoder_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/expression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keywords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/macros.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pass_replay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sections.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sizing_forecast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/source_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/symbols.cpp)
# These files share the names of their file-level state (kept apart from the batches).
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/sections.cpp ${CMAKE_CURRENT_LIST_DIR}/sizing_forecast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/source_input.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_include_directories(vtasm PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vtasm PUBLIC vtisa vtobj vtcommon vtplatform)

vt_add_program(vam12 STATIC SOURCES ${CMAKE_CURRENT_LIST_DIR}/vam12_main.cpp LIBS vtasm)

if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/tests/asm/tests.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/asm/tests.cmake)
endif()

# Source text through the whole assembler (clang fuzz build only).
vt_add_fuzzer(fuzz_assembler
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/asm/fuzz_assembler.cpp
  LIBS vtasm
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/tests/asm/fuzz_corpus)

# The same with include files and the program's own work bounds.
vt_add_fuzzer(fuzz_assembler_includes
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/asm/fuzz_assembler.cpp
  LIBS vtasm
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/tests/asm/fuzz_include_corpus)
if(TARGET fuzz_assembler_includes)
  target_compile_definitions(fuzz_assembler_includes PRIVATE VT_SHIPPED_BOUNDS)
endif()

# Each input assembled with the last pass from the record of the first and on
# the source: the outputs must be the same.
vt_add_fuzzer(fuzz_assembler_replay
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/asm/fuzz_assembler.cpp
  LIBS vtasm
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/tests/asm/fuzz_replay_corpus)
if(TARGET fuzz_assembler_replay)
  target_compile_definitions(fuzz_assembler_replay PRIVATE VT_LAST_PASS_BOTH_WAYS)
endif()

# The assembler's statement loop runs through many of its modules and the
# encoder for every line: link-time optimisation lets the compiler inline
# across them, and the optimised builds optimise them further (-O3).
include(CheckIPOSupported)
check_ipo_supported(RESULT vt_asm_ipo LANGUAGES CXX)
if(vt_asm_ipo AND NOT VT_SANITIZE AND NOT VT_FUZZ)
  set_property(TARGET vtasm vtisa vam12 PROPERTY INTERPROCEDURAL_OPTIMIZATION TRUE)
  foreach(target vtasm vtisa)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O3>)
  endforeach()
  target_link_options(vam12 PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O3>)
endif()
