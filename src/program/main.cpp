#include "program/program.hpp"

int main(int argc, char** argv) { return vorn::run_program(argc, argv); }
