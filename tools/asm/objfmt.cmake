# The object file format library: records, relocation flows, reader and writer
# of relocatable objects, linked files and libraries.
add_library(vtobj STATIC
  ${CMAKE_CURRENT_LIST_DIR}/object_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/relocation_flow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_writer.cpp)
target_include_directories(vtobj PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vtobj PUBLIC vtcommon vtplatform)

# Builders of objects, linked files and libraries for tests (not shipped).
if(VT_TESTS OR VT_FUZZ)
  add_library(vtobjtest STATIC ${CMAKE_CURRENT_LIST_DIR}/testing/object_builder.cpp)
  target_link_libraries(vtobjtest PUBLIC vtobj)
endif()

vt_add_gtest(vtobj_tests SANITIZE
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/objfmt/relocation_flow_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/objfmt/object_roundtrip_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/objfmt/object_reader_test.cpp
  LIBS vtobjtest vtobj)

vt_add_fuzzer(object_reader_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/objfmt/object_reader_fuzzer.cpp
  LIBS vtobj
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/tests/objfmt/corpus)
