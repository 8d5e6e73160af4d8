/*
 * Hands the command line to run_program and returns its result.
 */
#include "shell/program.h"

int main(int argc, char** argv) { return sestava::run_program(argc, argv); }
