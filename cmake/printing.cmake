# Printer queues go through libcups: raw jobs, destinations and their paper.
# The library (and the TLS, Kerberos and service-discovery libraries it
# pulls in) is loaded when a queue is first used, as the window and network
# libraries are (cmake/lazy_libraries.cmake): a function the program starts
# to call is added to this list.
find_package(Cups REQUIRED)
set(lazy_cups_symbols
    cupsAddOption cupsCancelJob2 cupsCopyDestInfo cupsCreateJob cupsEncryption cupsFinishDocument
    cupsFreeDestInfo cupsFreeDests cupsFreeOptions cupsGetDestMediaDefault cupsGetDests2 cupsGetNamedDest
    cupsLastErrorString cupsServer cupsStartDocument cupsWriteRequestData httpClose httpConnect2 ippPort)
lazy_stub_library(lazy_cups cups Cups::Cups FILE_NAMES libcups.so.2 libcups.so SYMBOLS ${lazy_cups_symbols})
target_link_libraries(reports PUBLIC lazy_cups)
target_link_libraries(lazy_real_libraries INTERFACE Cups::Cups)
