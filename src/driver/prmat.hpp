// Fixed-width printers for lists of eigenvalues and for matrices (full or packed symmetric).
// Every routine writes a small table to `os` and returns; the lines follow Fortran edit
// descriptors, so a value that does not fit its field prints as asterisks. Blanks that would
// close a line after its last field are not written.
#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace vorn {

// Orbital energies with occupations: the title (after an empty line, indented by ten), then the
// orbitals first..last in blocks of eight, each block a line of orbital numbers, one of
// occupations and one of energies times `scale` (eV with 27.212). occ and eps are indexed by
// orbital number (occ[k - 1] for orbital k).
void preig(std::ostream& os, std::span<const double> occ, double scale, std::span<const double> eps, int first,
           int last, std::string_view title);

// Entries 1..n of two lists in blocks of six: numbers, first values ("# atoms :"), second values
// ("shift ev:").
void preig2(std::ostream& os, std::span<const double> a, std::span<const double> b, int n);

// Values 1..n ten to a line, each line headed by the numbers of its first and last value.
void preig3(std::ostream& os, std::span<const double> values, int n);

// Values 1..n six to a line, labelled "eigval : " (preigf) or "eig.   : " (preigf0).
void preigf(std::ostream& os, std::span<const double> values, int n);
void preigf0(std::ostream& os, std::span<const double> values, int n);

// A matrix under the heading " MATRIX PRINTED:  <title>", in blocks of six columns: the n x m
// matrix stored column by column when m >= 1, the packed symmetric n x n matrix (lower triangle,
// row by row) when m <= 0. prmat prints six decimals (fewer for a value of 100 or more, so that a
// blank keeps it apart from the row number and from the value before it); prmat4 (single precision)
// and prmati (integers, converted to single precision) five; prmats twelve, in blocks of twelve
// columns.
// The array must hold n*m (packed: n(n+1)/2) values, else std::out_of_range is thrown.
void prmat(std::ostream& os, std::span<const double> a, int n, int m, std::string_view title);
void prmat4(std::ostream& os, std::span<const float> a, int n, int m, std::string_view title);
void prmati(std::ostream& os, std::span<const int> a, int n, int m, std::string_view title);
void prmats(std::ostream& os, std::span<const double> a, int n, int m, std::string_view title);

}  // namespace vorn
