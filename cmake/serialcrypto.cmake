# Cryptography of the .crypt_ statements and the PDF signature: OpenSSL 3.
find_package(OpenSSL 3.0 REQUIRED)
target_link_libraries(comm PUBLIC lazy_crypto)  # loaded when first used: lazy_libraries.cmake

# Fuzz targets for the item lists and key blobs, built in the fuzz
# configuration (-DSESTAVA_FUZZ=ON, clang); each has a short smoke run.
sestava_fuzz_target(data_items_fuzz SOURCES src/comm/serial/data_items_fuzz.cpp)
sestava_fuzz_target(key_blob_fuzz SOURCES src/comm/crypto/key_blob_fuzz.cpp)
