# Cryptography of the .crypt_ statements and the PDF signature: OpenSSL 3.
find_package(OpenSSL 3.0 REQUIRED)
target_link_libraries(comm PUBLIC lazy_crypto)  # loaded when first used: lazy_libraries.cmake

# Fuzz targets for the item lists and key blobs, built with clang only; each
# has a short smoke run for CI.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(serialcrypto_fuzzers
      "data_items_fuzz|src/comm/serial/data_items_fuzz.cpp|src/comm/serial/data_items.cpp"
      "key_blob_fuzz|src/comm/crypto/key_blob_fuzz.cpp|src/comm/crypto/key_blob.cpp,src/comm/crypto/crypt_failure.cpp")
  foreach(entry ${serialcrypto_fuzzers})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 main)
    list(GET fields 2 extra)
    string(REPLACE "," ";" extra "${extra}")
    set(sources ${CMAKE_SOURCE_DIR}/${main})
    foreach(s ${extra})
      list(APPEND sources ${CMAKE_SOURCE_DIR}/${s})
    endforeach()
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE OpenSSL::Crypto)
    add_test(NAME fuzz/${name} COMMAND ${name} -runs=2000)
  endforeach()
endif()
