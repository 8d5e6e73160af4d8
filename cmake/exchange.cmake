# The RTF template of `.putcliprtf` ships beside the program, where the
# directive looks for it.
include(GNUInstallDirs)
configure_file(${CMAKE_SOURCE_DIR}/src/reports/exchange/bexolrtf ${CMAKE_BINARY_DIR}/bexolrtf COPYONLY)
install(FILES ${CMAKE_SOURCE_DIR}/src/reports/exchange/bexolrtf DESTINATION ${CMAKE_INSTALL_BINDIR})
