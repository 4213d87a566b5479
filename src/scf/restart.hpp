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

#include "common/farray.hpp"

namespace vorn {

// Longest data part of one subrecord that gfortran writes.
inline constexpr std::int64_t restart_subrecord_limit = 2147483639;

// Writes one sequential record of `bytes` bytes, in subrecords of at most `limit` bytes. Returns
// false when the stream fails.
bool write_sequential_record(std::ostream& os, const void* data, std::int64_t bytes,
                             std::int64_t limit = restart_subrecord_limit);

// Reads one sequential record (all its subrecords) into data, which holds `bytes` bytes. Returns
// false when the file ends inside the record, its framing is broken or its length is not `bytes`.
bool read_sequential_record(std::istream& is, void* data, std::int64_t bytes);

// Writes "vornrestart" at `path`: record 1 the packed density p (npk, nspin), record 2 the
// coefficients c (ndim, ndim, nspin), whole or not at all: a failed write stops the run naming the
// file and leaves an earlier restart file as it was.
void write_restart(const std::filesystem::path& path, const farray<double, 2>& p, const farray<double, 3>& c,
                   std::int64_t limit = restart_subrecord_limit);

// Reads "vornrestart" at `path` into p and c, whose sizes are those of the current run. A record of
// another length than the array it fills (a file of another molecule, basis or spin state), a value
// that is not finite, a directory or an unreadable file ends the run with an input error naming the
// file (and the record).
void read_restart(const std::filesystem::path& path, farray<double, 2>& p, farray<double, 3>& c);

}  // namespace vorn
