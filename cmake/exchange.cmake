# The RTF template of `.putcliprtf` is a system file: beside the program in
# the build tree, in PREFIX/share/sestava when installed.
include(GNUInstallDirs)
configure_file(${CMAKE_SOURCE_DIR}/src/reports/exchange/bexolrtf ${CMAKE_BINARY_DIR}/bexolrtf COPYONLY)
install(FILES ${CMAKE_SOURCE_DIR}/src/reports/exchange/bexolrtf DESTINATION ${CMAKE_INSTALL_DATADIR}/sestava)
