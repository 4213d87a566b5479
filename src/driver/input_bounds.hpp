// Bounds of input values. They lie far beyond any molecule, temperature or method parameter, so
// that only a slip (1e308, a run of stray digits) is refused: such a value stops the run where it
// enters, naming the file and line or the option, instead of running into infinities or fields of
// asterisks. The README lists them.
#pragma once

#include <string>

namespace vorn {

// Coordinates, Bohr (magnitude below the bound; 5291.77 Angstrom): the "gradient" file's F20.14
// coordinate fields and the frequency files' F12.6 Angstrom fields hold every such value.
inline constexpr double max_coordinate = 1e4;
// Electronic temperature of -tel, Kelvin (kT = 0.32 Hartree).
inline constexpr double max_electronic_temperature = 1e5;
// Iteration limit of -maxiter: a thousand times the SCF's default, and far from the integer range
// in which the iteration count would overflow.
inline constexpr int max_scf_iterations = 1000000;
// Level shift of ".UHF", Hartree (magnitude).
inline constexpr double max_level_shift = 10.0;
// Every value of the parameter file ".vorn" (magnitude): the method's values are of order one.
inline constexpr double max_parameter = 1e4;
// The three effective-charge coefficients of a basis block header (magnitude), values of order 0.1.
inline constexpr double max_charge_coefficient = 100.0;
// Primitive exponents of the basis file, Bohr^-2: positive and at most this.
inline constexpr double max_exponent = 1e8;
// Contraction coefficients c0, c1 of the basis file (magnitude).
inline constexpr double max_contraction = 1e4;
// Every value of the charge-model file ".eeq" (magnitude), values of order one; the charge width
// and the radius must be positive (they divide), the bond capacity not negative (its square root
// is taken).
inline constexpr double max_charge_model_value = 1e3;

// The shortest decimal text that reads back as v, whole numbers below 1e15 in full ("1e+308", "0.25",
// "100000"), for messages.
std::string value_text(double v);

}  // namespace vorn
