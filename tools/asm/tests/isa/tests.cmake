# Tests of the instruction set tables and the encoder.
vt_add_gtest(vtisa_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_host.cpp
          ${CMAKE_CURRENT_LIST_DIR}/isa_tables_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/encoder_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/encoder_gnu_test.cpp
  LIBS vtisa)
vt_add_fuzzer(fuzz_encoder
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_encoder.cpp ${CMAKE_CURRENT_LIST_DIR}/test_host.cpp
  LIBS vtisa
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus/encoder)
