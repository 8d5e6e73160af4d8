// The program's entry: chooses the front end and runs the interpreter.
#pragma once

namespace sestava {
int run_program(int argc, char** argv);
}
