// A program of its own built on the charge-model library, as an outside caller uses it: it calls
// one LAPACK wrapper without a status argument on input that makes LAPACK fail, after writing a
// line to standard output that must still come out. Run by check_exit.cmake.
//   lapack_caller ROUTINE     ROUTINE: dsytrf, ssytrf, dsytrs (invalid triangle) or dsytri
#include <iostream>
#include <string>

#include "charge_model/lapack.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string routine = argv[1];
  std::cout << "before the failure\n";  // buffered: the exit path writes it out
  // Zero second row and column: D(2, 2) of the factorisation is exactly zero.
  vorn::farray<double, 2> a(3, 3);
  a(1, 1) = 2.0, a(3, 3) = 5.0, a(1, 3) = a(3, 1) = 1.0;
  vorn::farray<float, 2> as(3, 3);
  as(1, 1) = 2.0f, as(3, 3) = 5.0f, as(1, 3) = as(3, 1) = 1.0f;
  vorn::farray<int, 1> ipiv(3);
  vorn::farray<double, 1> b(3);
  if (routine == "dsytrf") {
    quorvane_lapack::qorv_dsytrf(a, ipiv, 'l');
  } else if (routine == "ssytrf") {
    quorvane_lapack::qorv_ssytrf(as, ipiv, 'l');
  } else if (routine == "dsytrs") {
    quorvane_lapack::qorv_dsytrs1(a, b, ipiv, 'x');
  } else if (routine == "dsytri") {
    int info = 0;
    quorvane_lapack::qorv_dsytrf(a, ipiv, 'l', &info);
    quorvane_lapack::qorv_dsytri(a, ipiv, 'l');
  } else {
    return 2;
  }
  std::cout << "returned\n";
  return 0;
}
