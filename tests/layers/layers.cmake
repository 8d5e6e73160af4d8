# Each row: a layer and a header of a layer above it (or beside it) that it
# must not see. The probe compiles one line, that include, with the layer's
# own include directories; the test passes only when the compiler cannot
# find the header. A last probe includes a header of every layer from the
# shell, which sees them all, so that the probes fail for the right reason.
set(layer_probes
    "base|platform/files.h"
    "platform|runtime/runtime.h"
    "runtime|store/structure.h"
    "runtime|console/screen.h"
    "runtime|store/statements/database_state.h"
    "store|runtime/runtime.h"
    "selection|console/screen.h"
    "console|console/statements/console_state.h"
    "console|store/data_file.h"
    "comm|runtime/runtime.h"
    "store_statements|frontends/headless_host.h"
    "operations|frontends/headless_host.h"
    "store_statements|operations/operations.h"
    "store_statements|store/statements/record_tables/record_table_statements.h"
    "console_statements|comm/statements/comm_state.h"
    "frontends|shell/system.h"
    "reports|console/screen.h"
    "reports|reports/exchange/exchange_statements.h"
    "exchange|operations/operations.h")
set(probe_dir ${CMAKE_BINARY_DIR}/layer-probes)
foreach(row ${layer_probes})
  string(REPLACE "|" ";" fields ${row})
  list(GET fields 0 layer)
  list(GET fields 1 header)
  string(MAKE_C_IDENTIFIER "${layer}_${header}" probe)
  file(WRITE ${probe_dir}/${probe}.cpp "#include \"${header}\"\n")
  add_library(layer_probe_${probe} OBJECT EXCLUDE_FROM_ALL ${probe_dir}/${probe}.cpp)
  target_link_libraries(layer_probe_${probe} PRIVATE ${layer})
  add_test(NAME layers/${layer}_cannot_include_${header}
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target layer_probe_${probe})
  string(REPLACE "." "\\." header_pattern "${header}")
  set_tests_properties(layers/${layer}_cannot_include_${header} PROPERTIES
                       PASS_REGULAR_EXPRESSION "${header_pattern}: No such file or directory|'${header_pattern}' file not found"
                       RESOURCE_LOCK build_tree)
endforeach()
set(all_headers "")
foreach(header base/error.h platform/files.h runtime/runtime.h store/structure.h selection/selection.h
        console/screen.h comm/base64.h store/statements/database_state.h console/statements/console_state.h
        comm/statements/comm_state.h frontends/headless_host.h reports/line_stream.h shell/system.h)
  string(APPEND all_headers "#include \"${header}\"\n")
endforeach()
file(WRITE ${probe_dir}/shell_sees_every_layer.cpp "${all_headers}")
add_library(layer_probe_shell_sees_every_layer OBJECT EXCLUDE_FROM_ALL ${probe_dir}/shell_sees_every_layer.cpp)
target_link_libraries(layer_probe_shell_sees_every_layer PRIVATE shell)
add_test(NAME layers/shell_includes_every_layer
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target layer_probe_shell_sees_every_layer)
set_tests_properties(layers/shell_includes_every_layer PROPERTIES RESOURCE_LOCK build_tree)
