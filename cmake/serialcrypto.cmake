# Cryptography of the .crypt_ statements and the PDF signature: OpenSSL 3.
find_package(OpenSSL 3.0 REQUIRED)
target_link_libraries(sestava_core PUBLIC OpenSSL::Crypto)
