// The restart file "vornrestart": the packed density and the orbital coefficients of a converged
// SCF, carried to the next SCF of the same molecule in the same directory. It is a Fortran
// sequential unformatted file as gfortran writes it: every record framed by 4-byte little-endian
// lengths, a record longer than the subrecord limit split into subrecords (a negative leading
// length: another subrecord follows; a negative trailing length: one precedes). The file carries no
// dimensions; the reader takes them from the current arrays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

#include "common/farray.hpp"

namespace vorn {

// Longest data part of one subrecord that gfortran writes.
inline constexpr std::int64_t restart_subrecord_limit = 2147483639;

// Writes one sequential record of `bytes` bytes, in subrecords of at most `limit` bytes. Returns
// false when the stream fails.
bool write_sequential_record(std::ostream& os, const void* data, std::int64_t bytes,
                             std::int64_t limit = restart_subrecord_limit);

// What reading one sequential record found: the record filled the array; the file ends inside the
// record (a file cut short); the lengths that frame a subrecord disagree (not a file of this
// layout); a complete record of another length.
enum class record_status { ok, incomplete, broken, other_length };

// Reads one sequential record (all its subrecords) into data, which holds `bytes` bytes; a record of
// another length is read past, and its length in bytes goes to *found (when given). A record in one
// piece whose length is not a multiple of `unit` (the size of its values) counts as broken.
record_status read_sequential_record(std::istream& is, void* data, std::int64_t bytes, std::int64_t* found = nullptr,
                                     std::int64_t unit = 1);

// Writes "vornrestart" at `path`: record 1 the packed density p (npk, nspin), record 2 the
// coefficients c (ndim, ndim, nspin), whole or not at all: a failed write stops the run naming the
// file and leaves an earlier restart file as it was.
void write_restart(const std::filesystem::path& path, const farray<double, 2>& p, const farray<double, 3>& c,
                   std::int64_t limit = restart_subrecord_limit);

// Reads "vornrestart" at `path` into p and c, whose sizes are those of the current run. Returns an
// empty text when both records filled their arrays with finite numbers, otherwise why the file
// cannot be used (a directory, a named pipe or another file that is not a regular one, a file that
// cannot be opened; a file cut short inside a record; a record of another length, written for
// another basis size or spin state; broken record framing; a value that is not finite), as the end
// of a sentence about the file. p and c then hold whatever was read.
std::string read_restart(const std::filesystem::path& path, farray<double, 2>& p, farray<double, 3>& c);

}  // namespace vorn
