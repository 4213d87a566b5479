// The vorn executable: one run of the main program with the command-line words.
#include "program/program.hpp"

int main(int argc, char** argv) { return vorn::run_program(argc, argv); }
