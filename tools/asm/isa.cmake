# Instruction set tables and the instruction encoder (library vtisa).
add_library(vtisa STATIC
  ${CMAKE_CURRENT_LIST_DIR}/isa_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encoder_operand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encoder_branch.cpp)
# A file-level using-directive stays in its own file (kept apart from the batches).
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/encoder_branch.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_include_directories(vtisa PUBLIC ${CMAKE_SOURCE_DIR})

if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/tests/isa/tests.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/isa/tests.cmake)
endif()
