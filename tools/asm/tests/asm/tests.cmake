# Tests of the assembler vam12: end-to-end runs of the program on small
# sources, checked through the object reader, listings, messages and vinsp.
vt_add_gtest(vtasm_tests SANITIZE
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/asm_test_util.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asm_tables_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asm_expression_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asm_symbols_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asm_sections_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asm_directives_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asm_macros_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asm_input_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asm_listing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asm_debug_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asm_program_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asm_golden_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asm_oracle_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asm_forecast_test.cpp
  LIBS vtasm vtobj
  DEPENDS vam12 vinsp)
if(TARGET vtasm_tests)
  target_compile_definitions(vtasm_tests PRIVATE VTASM_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}")
endif()

vt_add_benchmark(vtasm_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/asm_benchmark.cpp)
if(TARGET vtasm_bench)
  add_dependencies(vtasm_bench vam12 vtm12 vpm12 vgm12 vom12)
endif()
