/*
 * Passes the command line to runProgram and returns its exit code.
 */
#include "app/shell/program.h"

int main(int argc, char** argv) { return sonvelle::runProgram(argc, argv); }
