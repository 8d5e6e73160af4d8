# FTP, HTTP and SMTP go through libcurl.
find_package(CURL REQUIRED)
target_link_libraries(comm PUBLIC lazy_curl)  # loaded when first used: lazy_libraries.cmake
