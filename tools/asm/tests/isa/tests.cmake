# Tests of the instruction set tables and the encoder.
vt_add_gtest(vtisa_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_host.cpp
          ${CMAKE_CURRENT_LIST_DIR}/isa_tables_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/encoder_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/encoder_gnu_test.cpp
  LIBS vtisa)
