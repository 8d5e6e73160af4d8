# Printer queues go through libcups: raw jobs, destinations and their paper.
find_package(Cups REQUIRED)
target_link_libraries(reports PUBLIC lazy_cups)  # loaded when first used: lazy_libraries.cmake
