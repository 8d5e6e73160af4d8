# Reports extras: the printer driver fuzz target, built in the fuzz
# configuration (-DSESTAVA_FUZZ=ON) with a short smoke run registered there.
sestava_fuzz_target(printer_driver_fuzz SOURCES src/reports/printer_driver_fuzz.cpp
                    CORPUS tests/reports/corpus/printer_driver ARGS -max_len=8192)
