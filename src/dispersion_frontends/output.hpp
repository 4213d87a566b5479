// Result writers of the D4 front ends: plain-text reports of the model, the properties, the
// dispersion result, the pair energies and the damping parameters; Turbomole "$grad" and
// "$gradlatt" files; a JSON object and tagged records for other programs.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/farray.hpp"
#include "dispersion/model.hpp"
#include "dispersion/structure.hpp"
#include "dispersion_frontends/damping.hpp"

namespace ondal_output {

// ---- text reports; each ends with an empty line -------------------------------------------------

// Per species: atomic number, symbol, covalent radius and r4/r2 factor (Angstrom), hardness and
// electronegativity.
void ascii_atomic_radii(std::ostream& unit, const zavo_io_structure::structure_type& mol,
                        const ondal_model::d4_model& disp);
// Per species its reference systems: coordination number, q + Z_eff and C6(AA), two to a line.
void ascii_atomic_references(std::ostream& unit, const zavo_io_structure::structure_type& mol,
                             const ondal_model::d4_model& disp);
// Per atom CN, q, C6(AA) and C8(AA); the molecular C6 and C8 (sums over all atom pairs).
void ascii_system_properties(std::ostream& unit, const zavo_io_structure::structure_type& mol,
                             const ondal_model::d4_model& disp, const vorn::farray<double, 1>& cn,
                             const vorn::farray<double, 1>& q, const vorn::farray<double, 2>& c6);
// The energy; with both gradient (3, n) and sigma (3, 3) given also the gradient norm, the
// gradient per atom and the virial.
void ascii_results(std::ostream& unit, const zavo_io_structure::structure_type& mol, double energy,
                   const vorn::farray<double, 2>* gradient = nullptr, const vorn::farray<double, 2>* sigma = nullptr);
// Every ordered atom pair whose total is at least 2^-52 in magnitude, in kcal/mol, with the shares
// of the additive (pairwise2) and non-additive (pairwise3) terms, and the totals. A total of zero
// prints its percentages as asterisks.
void ascii_pairwise(std::ostream& unit, const zavo_io_structure::structure_type& mol,
                    const vorn::farray<double, 2>& pairwise2, const vorn::farray<double, 2>& pairwise3);
// The six rational damping parameters, headed by the method name (when given) and "D4" or
// "D4-ATM"; nothing for a record of another type.
void ascii_damping_param(std::ostream& unit, const ondal_damping::damping_param& param,
                         std::optional<std::string_view> method = std::nullopt);

// ---- Turbomole gradient files ---------------------------------------------------------------------

// Writes energy and gradient (3, n) as a cycle of the "$grad" file `file`. A new file gets one
// cycle 1. In an existing file the last cycle must hold the structure's coordinates (within 1e-8
// Bohr); its energy and gradient are added and it is replaced by the sums, earlier cycles kept.
// stat 0 on success; 1, the file unchanged, when the file has no cycle after its first line, its
// last cycle holds another geometry or cannot be read, or the file cannot be read or written. The
// file is replaced whole (written beside it, then renamed over it).
void turbomole_gradient(const zavo_io_structure::structure_type& mol, const std::string& file, double energy,
                        const vorn::farray<double, 2>& gradient, int& stat);
// The same for the lattice gradient sigma (L^-1)^T of the virial sigma (3, 3) in a "$gradlatt"
// file; stat 1 also for a structure without a regular 3 x 3 lattice.
void turbomole_gradlatt(const zavo_io_structure::structure_type& mol, const std::string& file, double energy,
                        const vorn::farray<double, 2>& sigma, int& stat);
// Reads one whole line. stat: 0 when the line ended, negative at the end of the input (the
// characters read kept), positive when reading failed.
void getline(std::istream& unit, std::string& line, int* stat = nullptr);

// ---- JSON and tagged records --------------------------------------------------------------------

// One JSON object: "version" and then each given result, two-index arrays flattened first index
// fastest; with an indentation one member (and one number) per line. Non-finite numbers are null.
void json_results(std::ostream& unit, std::optional<std::string_view> indentation = std::nullopt,
                  std::optional<double> energy = std::nullopt, const vorn::farray<double, 2>* gradient = nullptr,
                  const vorn::farray<double, 2>* sigma = nullptr, const vorn::farray<double, 1>* cn = nullptr,
                  const vorn::farray<double, 1>* q = nullptr, const vorn::farray<double, 2>* c6 = nullptr,
                  const vorn::farray<double, 1>* alpha = nullptr, const vorn::farray<double, 2>* pairwise2 = nullptr,
                  const vorn::farray<double, 2>* pairwise3 = nullptr);
// One JSON array of numbers, the line not ended.
void write_json_array(std::ostream& unit, std::span<const double> values,
                      std::optional<std::string_view> indentation = std::nullopt);
// Tagged records of the energy, the gradient (3, n) and the virial (3, 3), each when given.
void tagged_result(std::ostream& unit, std::optional<double> energy = std::nullopt,
                   const vorn::farray<double, 2>* gradient = nullptr, const vorn::farray<double, 2>* sigma = nullptr);

}  // namespace ondal_output
