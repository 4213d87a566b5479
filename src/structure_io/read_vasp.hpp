// Reader of VASP POSCAR/CONTCAR files.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "common/farray.hpp"
#include "structure_io/io_support.hpp"

namespace zavo_io_read_vasp {

void read_vasp(zavo_io_structure::structure_type& mol, std::istream& unit, zavo_io_support::error_slot& error);

// Splits a line at blanks into words of 8 characters (cut or blank-padded); args is replaced by a
// new list (room for 50, grown as needed) and nargs is the number of words.
void parse_line(std::string_view line, vorn::farray<std::string, 1>& args, int& nargs);

}  // namespace zavo_io_read_vasp
