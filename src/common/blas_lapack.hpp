// Raw Fortran interfaces of BLAS (levels 1-3, all four precisions and the mixed routines) and of the
// LAPACK routines the program calls, declared once for the whole program.
//
// The bound library is OpenBLAS with its LAPACK, built with gfortran's calling convention:
// - every argument by address, integers 32-bit (`int`);
// - each CHARACTER argument carries a hidden length, passed by value as std::size_t after all the
//   explicit arguments, in the order of the character arguments;
// - REAL functions return float, DOUBLE PRECISION functions double, and COMPLEX / COMPLEX*16
//   functions (cdotc, zdotu, ...) return the complex value itself (in registers, as C's _Complex);
//   std::complex has the same layout and return convention, so it stands for it here.
// Code outside src/linalg that calls BLAS or LAPACK directly uses these declarations.
#pragma once

#include <complex>
#include <cstddef>

// Gives C++ callers typed access to the Fortran linear algebra symbols: the width check runs at
// compile time, and C linkage with a trailing underscore makes the names match the library's.
// Matrices travel as bare pointers to column-major storage plus a leading dimension, and results
// come back in the caller's own arrays. C linkage carries no argument types, so a mistake in a
// declaration still links and goes wrong at run time. The LAPACK solvers report through info,
// which must be read before their output is used. Several groups form chains, where one call
// factors or reduces a matrix in place and later calls consume that array.
static_assert(sizeof(int) == 4, "the BLAS and LAPACK interfaces take 32-bit integers");

extern "C" {
// Level 1: plane rotations
void srotg_(float* a, float* b, float* c, float* s);
// Both a and b are in-out: a receives the rotated length r, and b a single number from which c and
// s can be rebuilt. With a = 3 and b = 4 the results are r = 5, c = 0.6, s = 0.8, and b becomes
// 1/c, about 1.667. Keep copies if the inputs are needed later.
void drotg_(double* a, double* b, double* c, double* s);
// The complex form keeps c real and makes s complex. Here b is read-only, so unlike the real
// routines it leaves no compact encoding of the rotation behind, and c and s must both be kept.
void crotg_(std::complex<float>* a, const std::complex<float>* b, float* c, std::complex<float>* s);
void zrotg_(std::complex<double>* a, const std::complex<double>* b, double* c, std::complex<double>* s);
// Builds a modified rotation that avoids square roots by carrying the scale factors d1 and d2,
// which are updated along with x1. The param array needs five elements: a flag, then h11, h21, h12
// and h22. The flag tells which entries are stored and which are implied, so the unset ones must
// not be read as data.
void srotmg_(float* d1, float* d2, float* x1, const float* y1, float* param);
void drotmg_(double* d1, double* d2, double* x1, const double* y1, double* param);
// Replaces x by c*x + s*y and y by c*y - s*x, pair by pair, using the old values of both. With c =
// 0.6 and s = 0.8 the pair (3, 4) becomes (5, 0), which is how a rotation from srotg_ clears an
// element.
void srot_(const int* n, float* x, const int* incx, float* y, const int* incy, const float* c, const float* s);
void drot_(const int* n, double* x, const int* incx, double* y, const int* incy, const double* c, const double* s);
// Applies a real rotation to complex vectors, so c and s are both real. The complex s that crotg_
// produces does not fit this interface.
void csrot_(const int* n, std::complex<float>* x, const int* incx, std::complex<float>* y, const int* incy,
            const float* c, const float* s);
void zdrot_(const int* n, std::complex<double>* x, const int* incx, std::complex<double>* y, const int* incy,
            const double* c, const double* s);
// Takes the five-element param as srotmg_ left it. A flag of -2 means the identity, and the
// vectors stay as they are; with flag 0 the diagonal of the 2x2 matrix is taken as ones, and with
// flag 1 the off-diagonal entries are taken as 1 and -1.
void srotm_(const int* n, float* x, const int* incx, float* y, const int* incy, const float* param);
void drotm_(const int* n, double* x, const int* incx, double* y, const int* incy, const double* param);

// Level 1: vector operations
void sswap_(const int* n, float* x, const int* incx, float* y, const int* incy);
// A negative increment walks the vector backwards, but the pointer still names the lowest address.
// With n = 3 and incx = -2 the elements are taken at offsets 4, 2 and 0. The same rule holds for
// the other routines that take two vectors, and n <= 0 does nothing.
void dswap_(const int* n, double* x, const int* incx, double* y, const int* incy);
void cswap_(const int* n, std::complex<float>* x, const int* incx, std::complex<float>* y, const int* incy);
void zswap_(const int* n, std::complex<double>* x, const int* incx, std::complex<double>* y, const int* incy);
// Routines that work on one vector do not walk backwards: a zero or negative incx makes this call
// return without scaling anything.
void sscal_(const int* n, const float* alpha, float* x, const int* incx);
void dscal_(const int* n, const double* alpha, double* x, const int* incx);
void cscal_(const int* n, const std::complex<float>* alpha, std::complex<float>* x, const int* incx);
void zscal_(const int* n, const std::complex<double>* alpha, std::complex<double>* x, const int* incx);
// Multiplies real and imaginary parts by one real factor. Using cscal_ with a zero imaginary part
// instead costs extra multiplications and can turn an infinite component into NaN through 0 *
// infinity.
void csscal_(const int* n, const float* alpha, std::complex<float>* x, const int* incx);
void zdscal_(const int* n, const double* alpha, std::complex<double>* x, const int* incx);
// The source and destination must not overlap, because Fortran lets the library assume that an
// array it writes is not reachable through another argument. Shifting data within one buffer needs
// a different method.
void scopy_(const int* n, const float* x, const int* incx, float* y, const int* incy);
void dcopy_(const int* n, const double* x, const int* incx, double* y, const int* incy);
void ccopy_(const int* n, const std::complex<float>* x, const int* incx, std::complex<float>* y, const int* incy);
void zcopy_(const int* n, const std::complex<double>* x, const int* incx, std::complex<double>* y, const int* incy);
// Adds alpha*x to y in place. With alpha equal to zero it returns early without reading x, so NaN
// or infinity in x does not reach y in that case.
void saxpy_(const int* n, const float* alpha, const float* x, const int* incx, float* y, const int* incy);
void daxpy_(const int* n, const double* alpha, const double* x, const int* incx, double* y, const int* incy);
void caxpy_(const int* n, const std::complex<float>* alpha, const std::complex<float>* x, const int* incx,
            std::complex<float>* y, const int* incy);
void zaxpy_(const int* n, const std::complex<double>* alpha, const std::complex<double>* x, const int* incx,
            std::complex<double>* y, const int* incy);
// The return type is part of the binary interface: this one comes back as a float, and declaring
// it double would make callers misread the register. An empty vector gives zero.
float sdot_(const int* n, const float* x, const int* incx, const float* y, const int* incy);
double ddot_(const int* n, const double* x, const int* incx, const double* y, const int* incy);
// Sums the products without conjugating either vector. For x = y = (i) the result is i*i = -1, so
// this is not the inner product to use for a norm or a projection.
std::complex<float> cdotu_(const int* n, const std::complex<float>* x, const int* incx,
                           const std::complex<float>* y, const int* incy);
// Conjugates x, the first vector, before multiplying. For x = y = (i) the result is (-i)*i = 1.
// Swapping the two vectors gives the conjugate of the result, so argument order matters here.
std::complex<float> cdotc_(const int* n, const std::complex<float>* x, const int* incx,
                           const std::complex<float>* y, const int* incy);
std::complex<double> zdotu_(const int* n, const std::complex<double>* x, const int* incx,
                            const std::complex<double>* y, const int* incy);
std::complex<double> zdotc_(const int* n, const std::complex<double>* x, const int* incx,
                            const std::complex<double>* y, const int* incy);
// Accumulates the float products in double precision, adds sb, and rounds once to float at the
// end. This loses less than sdot_ when large terms cancel.
float sdsdot_(const int* n, const float* sb, const float* x, const int* incx, const float* y, const int* incy);
// Takes float vectors but returns the double sum unrounded. A product of two floats fits a double
// exactly, so the error comes from the additions alone.
double dsdot_(const int* n, const float* x, const int* incx, const float* y, const int* incy);
// Computes the Euclidean length without letting the intermediate squares overflow. For (3e20,
// 4e20) the answer 5e20 fits a float although the squares, near 1e41, do not; taking the square
// root of sdot_ would give infinity.
float snrm2_(const int* n, const float* x, const int* incx);
double dnrm2_(const int* n, const double* x, const int* incx);
float scnrm2_(const int* n, const std::complex<float>* x, const int* incx);
double dznrm2_(const int* n, const std::complex<double>* x, const int* incx);
float sasum_(const int* n, const float* x, const int* incx);
double dasum_(const int* n, const double* x, const int* incx);
// Adds |Re| + |Im| for the elements rather than their moduli. The single element 3+4i contributes
// 7, not 5, so the result is an upper bound on the true 1-norm.
float scasum_(const int* n, const std::complex<float>* x, const int* incx);
double dzasum_(const int* n, const std::complex<double>* x, const int* incx);
// Returns a Fortran position, counted from 1, of the first element with the largest absolute
// value. For (2, -7, 7) it returns 2, which is offset 1 in C++ when incx is 1. A result of 0 means
// the vector was empty, so test for it before subtracting one.
int isamax_(const int* n, const float* x, const int* incx);
int idamax_(const int* n, const double* x, const int* incx);
// Compares |Re| + |Im|, which can pick a different element than the modulus would. Between 5 and
// 3+3i it chooses the second, 6 against 5, although its modulus is about 4.24.
int icamax_(const int* n, const std::complex<float>* x, const int* incx);
int izamax_(const int* n, const std::complex<double>* x, const int* incx);
// Gives |Re| + |Im| of one number, the same cheap measure that icamax_ and scasum_ use, so it is
// the one to compare against their results.
float scabs1_(const std::complex<float>* z);
double dcabs1_(const std::complex<double>* z);

// Level 2: matrix-vector products
void sgemv_(const char* trans, const int* m, const int* n, const float* alpha, const float* a, const int* lda,
            const float* x, const int* incx, const float* beta, float* y, const int* incy, std::size_t trans_len);
// m and n describe A as stored, before any transposition. With trans 'N', x has n elements and y
// has m; with 'T' the lengths swap. Counting from zero, A(i,j) lies at a[i + j*lda], and lda must
// be at least max(1, m). When beta is zero, y is simply overwritten and need not be initialised.
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy,
            std::size_t trans_len);
// For complex data 'T' and 'C' differ: 'C' also conjugates A. In the real versions the two letters
// give the same product, so code moved from real to complex must choose deliberately.
void cgemv_(const char* trans, const int* m, const int* n, const std::complex<float>* alpha,
            const std::complex<float>* a, const int* lda, const std::complex<float>* x, const int* incx,
            const std::complex<float>* beta, std::complex<float>* y, const int* incy, std::size_t trans_len);
void zgemv_(const char* trans, const int* m, const int* n, const std::complex<double>* alpha,
            const std::complex<double>* a, const int* lda, const std::complex<double>* x, const int* incx,
            const std::complex<double>* beta, std::complex<double>* y, const int* incy, std::size_t trans_len);
// A is stored by diagonals: A(i,j), counted from zero, lies at a[ku + i - j + j*lda], and lda must
// be at least kl + ku + 1. With kl = 1 and ku = 2, A(3,2) is at row 2 + 3 - 2 = 3 of column 2, and
// lda must be at least 4.
void sgbmv_(const char* trans, const int* m, const int* n, const int* kl, const int* ku, const float* alpha,
            const float* a, const int* lda, const float* x, const int* incx, const float* beta, float* y,
            const int* incy, std::size_t trans_len);
void dgbmv_(const char* trans, const int* m, const int* n, const int* kl, const int* ku, const double* alpha,
            const double* a, const int* lda, const double* x, const int* incx, const double* beta, double* y,
            const int* incy, std::size_t trans_len);
void cgbmv_(const char* trans, const int* m, const int* n, const int* kl, const int* ku,
            const std::complex<float>* alpha, const std::complex<float>* a, const int* lda,
            const std::complex<float>* x, const int* incx, const std::complex<float>* beta, std::complex<float>* y,
            const int* incy, std::size_t trans_len);
void zgbmv_(const char* trans, const int* m, const int* n, const int* kl, const int* ku,
            const std::complex<double>* alpha, const std::complex<double>* a, const int* lda,
            const std::complex<double>* x, const int* incx, const std::complex<double>* beta,
            std::complex<double>* y, const int* incy, std::size_t trans_len);
// Reads just the triangle named by uplo and takes the rest by symmetry. The other triangle may
// hold unrelated values, which is why a factor or an older matrix can share the same square array.
void ssymv_(const char* uplo, const int* n, const float* alpha, const float* a, const int* lda, const float* x,
            const int* incx, const float* beta, float* y, const int* incy, std::size_t uplo_len);
void dsymv_(const char* uplo, const int* n, const double* alpha, const double* a, const int* lda, const double* x,
            const int* incx, const double* beta, double* y, const int* incy, std::size_t uplo_len);
// The unread triangle is taken as the conjugate of the stored one. Imaginary parts on the diagonal
// are treated as zero whatever the array contains, since a Hermitian matrix has a real diagonal.
void chemv_(const char* uplo, const int* n, const std::complex<float>* alpha, const std::complex<float>* a,
            const int* lda, const std::complex<float>* x, const int* incx, const std::complex<float>* beta,
            std::complex<float>* y, const int* incy, std::size_t uplo_len);
void zhemv_(const char* uplo, const int* n, const std::complex<double>* alpha, const std::complex<double>* a,
            const int* lda, const std::complex<double>* x, const int* incx, const std::complex<double>* beta,
            std::complex<double>* y, const int* incy, std::size_t uplo_len);
// Stores k diagonals beside the main one, so lda must be at least k + 1. With uplo 'U' the main
// diagonal sits in row k of the array, with 'L' in row 0; for k = 1 that is row 1 against row 0.
// Passing the wrong letter therefore reads shifted data.
void ssbmv_(const char* uplo, const int* n, const int* k, const float* alpha, const float* a, const int* lda,
            const float* x, const int* incx, const float* beta, float* y, const int* incy, std::size_t uplo_len);
void dsbmv_(const char* uplo, const int* n, const int* k, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy,
            std::size_t uplo_len);
void chbmv_(const char* uplo, const int* n, const int* k, const std::complex<float>* alpha,
            const std::complex<float>* a, const int* lda, const std::complex<float>* x, const int* incx,
            const std::complex<float>* beta, std::complex<float>* y, const int* incy, std::size_t uplo_len);
void zhbmv_(const char* uplo, const int* n, const int* k, const std::complex<double>* alpha,
            const std::complex<double>* a, const int* lda, const std::complex<double>* x, const int* incx,
            const std::complex<double>* beta, std::complex<double>* y, const int* incy, std::size_t uplo_len);
// Packed storage keeps one triangle column by column in n(n+1)/2 elements with no leading
// dimension. For 'U', A(i,j) is at ap[i + j(j+1)/2]; for 'L', at ap[i + j(2n-j-1)/2]. With n = 3,
// A(1,2) in 'U' and A(2,1) in 'L' both land on index 4.
void sspmv_(const char* uplo, const int* n, const float* alpha, const float* ap, const float* x, const int* incx,
            const float* beta, float* y, const int* incy, std::size_t uplo_len);
void dspmv_(const char* uplo, const int* n, const double* alpha, const double* ap, const double* x, const int* incx,
            const double* beta, double* y, const int* incy, std::size_t uplo_len);
void chpmv_(const char* uplo, const int* n, const std::complex<float>* alpha, const std::complex<float>* ap,
            const std::complex<float>* x, const int* incx, const std::complex<float>* beta, std::complex<float>* y,
            const int* incy, std::size_t uplo_len);
void zhpmv_(const char* uplo, const int* n, const std::complex<double>* alpha, const std::complex<double>* ap,
            const std::complex<double>* x, const int* incx, const std::complex<double>* beta,
            std::complex<double>* y, const int* incy, std::size_t uplo_len);

// Level 2: triangular products and solves
void strmv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* a, const int* lda,
            float* x, const int* incx, std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
// The product overwrites x, so there is no separate output vector. With diag 'U' the diagonal is
// taken as ones and the stored values are not read, which lets a unit factor share its array with
// another matrix's diagonal. The three hidden lengths follow in the order uplo, trans, diag, and
// are 1 for single letters.
void dtrmv_(const char* uplo, const char* trans, const char* diag, const int* n, const double* a, const int* lda,
            double* x, const int* incx, std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
void ctrmv_(const char* uplo, const char* trans, const char* diag, const int* n, const std::complex<float>* a,
            const int* lda, std::complex<float>* x, const int* incx, std::size_t uplo_len, std::size_t trans_len,
            std::size_t diag_len);
void ztrmv_(const char* uplo, const char* trans, const char* diag, const int* n, const std::complex<double>* a,
            const int* lda, std::complex<double>* x, const int* incx, std::size_t uplo_len, std::size_t trans_len,
            std::size_t diag_len);
// Overwrites the right-hand side in x with the solution by substitution. It has no info argument
// and does not test for singularity: a zero on the diagonal leads to infinities or NaN in x, so
// the caller must check the factor beforehand.
void strsv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* a, const int* lda,
            float* x, const int* incx, std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
void dtrsv_(const char* uplo, const char* trans, const char* diag, const int* n, const double* a, const int* lda,
            double* x, const int* incx, std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
// With trans 'C' this solves with the conjugate transpose. For a complex Cholesky factor L of A =
// L*L^H, one call with 'N' followed by one with 'C' on the same x solves A*x = b; using 'T' in the
// second step would give a wrong answer for complex entries.
void ctrsv_(const char* uplo, const char* trans, const char* diag, const int* n, const std::complex<float>* a,
            const int* lda, std::complex<float>* x, const int* incx, std::size_t uplo_len, std::size_t trans_len,
            std::size_t diag_len);
void ztrsv_(const char* uplo, const char* trans, const char* diag, const int* n, const std::complex<double>* a,
            const int* lda, std::complex<double>* x, const int* incx, std::size_t uplo_len, std::size_t trans_len,
            std::size_t diag_len);
// k counts the diagonals beside the main one, on the side that uplo names, and the array has the
// same layout as for ssbmv_, with lda at least k + 1.
void stbmv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k, const float* a,
            const int* lda, float* x, const int* incx, std::size_t uplo_len, std::size_t trans_len,
            std::size_t diag_len);
void dtbmv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k, const double* a,
            const int* lda, double* x, const int* incx, std::size_t uplo_len, std::size_t trans_len,
            std::size_t diag_len);
void ctbmv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
            const std::complex<float>* a, const int* lda, std::complex<float>* x, const int* incx,
            std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
void ztbmv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
            const std::complex<double>* a, const int* lda, std::complex<double>* x, const int* incx,
            std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
// Solves within the band, so the work grows with n*k instead of n*n. As in strsv_, a singular
// diagonal is not detected.
void stbsv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k, const float* a,
            const int* lda, float* x, const int* incx, std::size_t uplo_len, std::size_t trans_len,
            std::size_t diag_len);
void dtbsv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k, const double* a,
            const int* lda, double* x, const int* incx, std::size_t uplo_len, std::size_t trans_len,
            std::size_t diag_len);
void ctbsv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
            const std::complex<float>* a, const int* lda, std::complex<float>* x, const int* incx,
            std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
void ztbsv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k,
            const std::complex<double>* a, const int* lda, std::complex<double>* x, const int* incx,
            std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
// Uses the packed column order of sspmv_. With diag 'U' the diagonal entries still occupy their
// places in ap although they are not read, so the indexing does not change.
void stpmv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* ap, float* x,
            const int* incx, std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
void dtpmv_(const char* uplo, const char* trans, const char* diag, const int* n, const double* ap, double* x,
            const int* incx, std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
void ctpmv_(const char* uplo, const char* trans, const char* diag, const int* n, const std::complex<float>* ap,
            std::complex<float>* x, const int* incx, std::size_t uplo_len, std::size_t trans_len,
            std::size_t diag_len);
void ztpmv_(const char* uplo, const char* trans, const char* diag, const int* n, const std::complex<double>* ap,
            std::complex<double>* x, const int* incx, std::size_t uplo_len, std::size_t trans_len,
            std::size_t diag_len);
void stpsv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* ap, float* x,
            const int* incx, std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
// Solves in place from packed storage. For the upper factor [2 1; 0 4] packed as (2, 1, 4),
// right-hand side (4, 8), trans 'N' and diag 'N', back substitution gives x1 = 8/4 = 2 and then x0
// = (4 - 1*2)/2 = 1.
void dtpsv_(const char* uplo, const char* trans, const char* diag, const int* n, const double* ap, double* x,
            const int* incx, std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
void ctpsv_(const char* uplo, const char* trans, const char* diag, const int* n, const std::complex<float>* ap,
            std::complex<float>* x, const int* incx, std::size_t uplo_len, std::size_t trans_len,
            std::size_t diag_len);
void ztpsv_(const char* uplo, const char* trans, const char* diag, const int* n, const std::complex<double>* ap,
            std::complex<double>* x, const int* incx, std::size_t uplo_len, std::size_t trans_len,
            std::size_t diag_len);

// Level 2: rank-1 and rank-2 updates
void sger_(const int* m, const int* n, const float* alpha, const float* x, const int* incx, const float* y,
           const int* incy, float* a, const int* lda);
// Adds alpha*x*y^T to A, with x of length m and y of length n. The update accumulates, so A must
// hold valid values on entry, zeros if the bare product is wanted.
void dger_(const int* m, const int* n, const double* alpha, const double* x, const int* incx, const double* y,
           const int* incy, double* a, const int* lda);
// Uses y as it stands. With x = y = (i) and alpha = 1 it adds i*i = -1 to the element.
void cgeru_(const int* m, const int* n, const std::complex<float>* alpha, const std::complex<float>* x,
            const int* incx, const std::complex<float>* y, const int* incy, std::complex<float>* a,
            const int* lda);
// Conjugates y, not x, whereas cdotc_ conjugates its first vector. With x = y = (i) and alpha = 1
// it adds i*(-i) = 1 to the element.
void cgerc_(const int* m, const int* n, const std::complex<float>* alpha, const std::complex<float>* x,
            const int* incx, const std::complex<float>* y, const int* incy, std::complex<float>* a,
            const int* lda);
void zgeru_(const int* m, const int* n, const std::complex<double>* alpha, const std::complex<double>* x,
            const int* incx, const std::complex<double>* y, const int* incy, std::complex<double>* a,
            const int* lda);
void zgerc_(const int* m, const int* n, const std::complex<double>* alpha, const std::complex<double>* x,
            const int* incx, const std::complex<double>* y, const int* incy, std::complex<double>* a,
            const int* lda);
// Updates one triangle and leaves the other as it was. After the call the full square is in
// general no longer symmetric in memory, so copy the triangle across before handing A to a routine
// such as sgemm_ that reads all of it.
void ssyr_(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx, float* a,
           const int* lda, std::size_t uplo_len);
void dsyr_(const char* uplo, const int* n, const double* alpha, const double* x, const int* incx, double* a,
           const int* lda, std::size_t uplo_len);
// alpha is real because a complex factor would make the diagonal of alpha*x*x^H complex and break
// the Hermitian property. Passing a pointer to a complex value by a cast would silently use its
// real part.
void cher_(const char* uplo, const int* n, const float* alpha, const std::complex<float>* x, const int* incx,
           std::complex<float>* a, const int* lda, std::size_t uplo_len);
void zher_(const char* uplo, const int* n, const double* alpha, const std::complex<double>* x, const int* incx,
           std::complex<double>* a, const int* lda, std::size_t uplo_len);
// Performs the symmetric rank-1 update on packed storage. uplo must be the letter the matrix was
// packed with, since the two layouts have equal size and a mismatch cannot be detected.
void sspr_(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx, float* ap,
           std::size_t uplo_len);
void dspr_(const char* uplo, const int* n, const double* alpha, const double* x, const int* incx, double* ap,
           std::size_t uplo_len);
void chpr_(const char* uplo, const int* n, const float* alpha, const std::complex<float>* x, const int* incx,
           std::complex<float>* ap, std::size_t uplo_len);
void zhpr_(const char* uplo, const int* n, const double* alpha, const std::complex<double>* x, const int* incx,
           std::complex<double>* ap, std::size_t uplo_len);
// Adds alpha*(x*y^T + y*x^T), so both orders are covered by one call. With x = (1, 0), y = (0, 1)
// and alpha = 1, the off-diagonal element grows by 1; with x = y the update is twice that of
// ssyr_.
void ssyr2_(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx, const float* y,
            const int* incy, float* a, const int* lda, std::size_t uplo_len);
void dsyr2_(const char* uplo, const int* n, const double* alpha, const double* x, const int* incx, const double* y,
            const int* incy, double* a, const int* lda, std::size_t uplo_len);
// alpha may be complex here: the second term, y*x^H, is multiplied by the conjugate of alpha,
// which keeps the sum Hermitian.
void cher2_(const char* uplo, const int* n, const std::complex<float>* alpha, const std::complex<float>* x,
            const int* incx, const std::complex<float>* y, const int* incy, std::complex<float>* a, const int* lda,
            std::size_t uplo_len);
void zher2_(const char* uplo, const int* n, const std::complex<double>* alpha, const std::complex<double>* x,
            const int* incx, const std::complex<double>* y, const int* incy, std::complex<double>* a,
            const int* lda, std::size_t uplo_len);
void sspr2_(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx, const float* y,
            const int* incy, float* ap, std::size_t uplo_len);
void dspr2_(const char* uplo, const int* n, const double* alpha, const double* x, const int* incx, const double* y,
            const int* incy, double* ap, std::size_t uplo_len);
// The packed counterpart of cher2_, with the same conjugated second factor. ap must hold n(n+1)/2
// elements.
void chpr2_(const char* uplo, const int* n, const std::complex<float>* alpha, const std::complex<float>* x,
            const int* incx, const std::complex<float>* y, const int* incy, std::complex<float>* ap,
            std::size_t uplo_len);
void zhpr2_(const char* uplo, const int* n, const std::complex<double>* alpha, const std::complex<double>* x,
            const int* incx, const std::complex<double>* y, const int* incy, std::complex<double>* ap,
            std::size_t uplo_len);

// Level 3: matrix-matrix products, rank-k updates, triangular products and solves
void sgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const float* alpha,
            const float* a, const int* lda, const float* b, const int* ldb, const float* beta, float* c,
            const int* ldc, std::size_t transa_len, std::size_t transb_len);
// m, n and k describe the operands after transposition: op(A) is m by k, op(B) is k by n. The
// leading dimensions follow the stored shapes, so lda is at least m for transa 'N' but at least k
// for 'T'. For m = 2, k = 5 and 'T', lda must be 5 or more. C must not overlap A or B. A zero beta
// lets C start uninitialised, and k = 0 still scales C by beta.
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc, std::size_t transa_len, std::size_t transb_len);
// The letters apply to each operand separately: 'C' on A with 'N' on B gives A^H*B, the usual
// overlap form, while 'T' omits the conjugation.
void cgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const std::complex<float>* alpha, const std::complex<float>* a, const int* lda,
            const std::complex<float>* b, const int* ldb, const std::complex<float>* beta, std::complex<float>* c,
            const int* ldc, std::size_t transa_len, std::size_t transb_len);
void zgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const std::complex<double>* alpha, const std::complex<double>* a, const int* lda,
            const std::complex<double>* b, const int* ldb, const std::complex<double>* beta,
            std::complex<double>* c, const int* ldc, std::size_t transa_len, std::size_t transb_len);
// side says where the symmetric matrix stands. With 'L' A is m by m and the product is A*B; with
// 'R' it is n by n and the product is B*A. lda must cover whichever order applies, and one
// triangle of A is read. B and C are full m by n matrices.
void ssymm_(const char* side, const char* uplo, const int* m, const int* n, const float* alpha, const float* a,
            const int* lda, const float* b, const int* ldb, const float* beta, float* c, const int* ldc,
            std::size_t side_len, std::size_t uplo_len);
void dsymm_(const char* side, const char* uplo, const int* m, const int* n, const double* alpha, const double* a,
            const int* lda, const double* b, const int* ldb, const double* beta, double* c, const int* ldc,
            std::size_t side_len, std::size_t uplo_len);
// Treats A as complex symmetric, A = A^T, with no conjugation and a diagonal that may be complex.
// For a Hermitian matrix this gives wrong results; chemm_ is the one that applies.
void csymm_(const char* side, const char* uplo, const int* m, const int* n, const std::complex<float>* alpha,
            const std::complex<float>* a, const int* lda, const std::complex<float>* b, const int* ldb,
            const std::complex<float>* beta, std::complex<float>* c, const int* ldc, std::size_t side_len,
            std::size_t uplo_len);
void zsymm_(const char* side, const char* uplo, const int* m, const int* n, const std::complex<double>* alpha,
            const std::complex<double>* a, const int* lda, const std::complex<double>* b, const int* ldb,
            const std::complex<double>* beta, std::complex<double>* c, const int* ldc, std::size_t side_len,
            std::size_t uplo_len);
// Fills in the unread triangle by conjugation and ignores imaginary parts on the diagonal. The
// argument list is identical to csymm_, so the compiler cannot notice when one is called in place
// of the other.
void chemm_(const char* side, const char* uplo, const int* m, const int* n, const std::complex<float>* alpha,
            const std::complex<float>* a, const int* lda, const std::complex<float>* b, const int* ldb,
            const std::complex<float>* beta, std::complex<float>* c, const int* ldc, std::size_t side_len,
            std::size_t uplo_len);
void zhemm_(const char* side, const char* uplo, const int* m, const int* n, const std::complex<double>* alpha,
            const std::complex<double>* a, const int* lda, const std::complex<double>* b, const int* ldb,
            const std::complex<double>* beta, std::complex<double>* c, const int* ldc, std::size_t side_len,
            std::size_t uplo_len);
// Forms A*A^T for trans 'N', where A is n by k, and A^T*A for 'T', where A is k by n. n is the
// order of C in both cases. Computing one triangle takes about half the work of sgemm_, but the
// other triangle of C is left untouched.
void ssyrk_(const char* uplo, const char* trans, const int* n, const int* k, const float* alpha, const float* a,
            const int* lda, const float* beta, float* c, const int* ldc, std::size_t uplo_len,
            std::size_t trans_len);
void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha, const double* a,
            const int* lda, const double* beta, double* c, const int* ldc, std::size_t uplo_len,
            std::size_t trans_len);
// Stays with the plain transpose even for complex data, so C is symmetric rather than Hermitian.
// trans accepts 'N' or 'T' here, and 'C' is rejected as an illegal argument.
void csyrk_(const char* uplo, const char* trans, const int* n, const int* k, const std::complex<float>* alpha,
            const std::complex<float>* a, const int* lda, const std::complex<float>* beta, std::complex<float>* c,
            const int* ldc, std::size_t uplo_len, std::size_t trans_len);
void zsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const std::complex<double>* alpha,
            const std::complex<double>* a, const int* lda, const std::complex<double>* beta,
            std::complex<double>* c, const int* ldc, std::size_t uplo_len, std::size_t trans_len);
// Forms A*A^H or A^H*A, so alpha and beta are real and trans must be 'N' or 'C'; 'T' is rejected.
// This is the mirror image of the choice in csyrk_.
void cherk_(const char* uplo, const char* trans, const int* n, const int* k, const float* alpha,
            const std::complex<float>* a, const int* lda, const float* beta, std::complex<float>* c, const int* ldc,
            std::size_t uplo_len, std::size_t trans_len);
void zherk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha,
            const std::complex<double>* a, const int* lda, const double* beta, std::complex<double>* c,
            const int* ldc, std::size_t uplo_len, std::size_t trans_len);
// Adds alpha*(A*B^T + B*A^T), or the transposed-first form for 'T'. A and B have the same shape.
// This suits a product known to be symmetric: if A*B^T is itself symmetric, alpha = 0.5 yields it
// in one triangle.
void ssyr2k_(const char* uplo, const char* trans, const int* n, const int* k, const float* alpha, const float* a,
             const int* lda, const float* b, const int* ldb, const float* beta, float* c, const int* ldc,
             std::size_t uplo_len, std::size_t trans_len);
void dsyr2k_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha, const double* a,
             const int* lda, const double* b, const int* ldb, const double* beta, double* c, const int* ldc,
             std::size_t uplo_len, std::size_t trans_len);
void csyr2k_(const char* uplo, const char* trans, const int* n, const int* k, const std::complex<float>* alpha,
             const std::complex<float>* a, const int* lda, const std::complex<float>* b, const int* ldb,
             const std::complex<float>* beta, std::complex<float>* c, const int* ldc, std::size_t uplo_len,
             std::size_t trans_len);
void zsyr2k_(const char* uplo, const char* trans, const int* n, const int* k, const std::complex<double>* alpha,
             const std::complex<double>* a, const int* lda, const std::complex<double>* b, const int* ldb,
             const std::complex<double>* beta, std::complex<double>* c, const int* ldc, std::size_t uplo_len,
             std::size_t trans_len);
// alpha is complex, with its conjugate applied to the second product, but beta is real since it
// scales a Hermitian C. Note the differing pointer types when converting a call from csyr2k_.
void cher2k_(const char* uplo, const char* trans, const int* n, const int* k, const std::complex<float>* alpha,
             const std::complex<float>* a, const int* lda, const std::complex<float>* b, const int* ldb,
             const float* beta, std::complex<float>* c, const int* ldc, std::size_t uplo_len,
             std::size_t trans_len);
void zher2k_(const char* uplo, const char* trans, const int* n, const int* k, const std::complex<double>* alpha,
             const std::complex<double>* a, const int* lda, const std::complex<double>* b, const int* ldb,
             const double* beta, std::complex<double>* c, const int* ldc, std::size_t uplo_len,
             std::size_t trans_len);
// Multiplies B in place by a triangular matrix, which has order m for side 'L' and n for side 'R'.
// Since the result replaces B, copy B first if the old values are needed. There are four hidden
// lengths, in the order side, uplo, transa, diag.
void strmm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const float* alpha, const float* a, const int* lda, float* b, const int* ldb, std::size_t side_len,
            std::size_t uplo_len, std::size_t transa_len, std::size_t diag_len);
void dtrmm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const double* alpha, const double* a, const int* lda, double* b, const int* ldb, std::size_t side_len,
            std::size_t uplo_len, std::size_t transa_len, std::size_t diag_len);
void ctrmm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const std::complex<float>* alpha, const std::complex<float>* a, const int* lda, std::complex<float>* b,
            const int* ldb, std::size_t side_len, std::size_t uplo_len, std::size_t transa_len,
            std::size_t diag_len);
void ztrmm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const std::complex<double>* alpha, const std::complex<double>* a, const int* lda,
            std::complex<double>* b, const int* ldb, std::size_t side_len, std::size_t uplo_len,
            std::size_t transa_len, std::size_t diag_len);
// Solves op(A)*X = alpha*B, or X*op(A) = alpha*B for side 'R', and leaves X in B. For A = [2 0; 1
// 4], 'L', alpha = 1 and the column (2, 9), the result is x0 = 1 and x1 = (9 - 1)/4 = 2. A zero
// diagonal is not reported.
void strsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const float* alpha, const float* a, const int* lda, float* b, const int* ldb, std::size_t side_len,
            std::size_t uplo_len, std::size_t transa_len, std::size_t diag_len);
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const double* alpha, const double* a, const int* lda, double* b, const int* ldb, std::size_t side_len,
            std::size_t uplo_len, std::size_t transa_len, std::size_t diag_len);
// As with the vector solves, 'C' is needed to undo a conjugate-transposed factor. alpha scales B
// before the solve, so it must be one, not zero, when no scaling is wanted; zero clears B.
void ctrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const std::complex<float>* alpha, const std::complex<float>* a, const int* lda, std::complex<float>* b,
            const int* ldb, std::size_t side_len, std::size_t uplo_len, std::size_t transa_len,
            std::size_t diag_len);
void ztrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const std::complex<double>* alpha, const std::complex<double>* a, const int* lda,
            std::complex<double>* b, const int* ldb, std::size_t side_len, std::size_t uplo_len,
            std::size_t transa_len, std::size_t diag_len);

// LAPACK: symmetric indefinite and general linear systems
void dsysv_(const char* uplo, const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
            const int* ldb, double* work, const int* lwork, int* info, std::size_t uplo_len);
// Factors a symmetric, possibly indefinite matrix into triangular factors and a block diagonal D,
// in place. Negative ipiv entries mark 2x2 blocks, so ipiv is not a plain permutation. Calling
// with lwork = -1 writes the best workspace size to work[0] and factors nothing. A positive info
// means D is exactly singular. dsysv_ combines this step with the solve.
void dsytrf_(const char* uplo, const int* n, double* a, const int* lda, int* ipiv, double* work, const int* lwork,
             int* info, std::size_t uplo_len);
void ssytrf_(const char* uplo, const int* n, float* a, const int* lda, int* ipiv, float* work, const int* lwork,
             int* info, std::size_t uplo_len);
// Consumes a and ipiv as dsytrf_ left them, with the same uplo. It makes no singularity test, so
// it must be called after a factorisation that returned info = 0. It can be repeated for new
// right-hand sides without factoring again.
void dsytrs_(const char* uplo, const int* n, const int* nrhs, const double* a, const int* lda, const int* ipiv,
             double* b, const int* ldb, int* info, std::size_t uplo_len);
void ssytrs_(const char* uplo, const int* n, const int* nrhs, const float* a, const int* lda, const int* ipiv,
             float* b, const int* ldb, int* info, std::size_t uplo_len);
// Turns the factors from dsytrf_ into the inverse, in place, after which a can no longer serve
// dsytrs_. Just the uplo triangle of the inverse is written, so mirror it before using the full
// square. work needs n elements, and there is no lwork to query.
void dsytri_(const char* uplo, const int* n, double* a, const int* lda, const int* ipiv, double* work, int* info,
             std::size_t uplo_len);
void ssytri_(const char* uplo, const int* n, float* a, const int* lda, const int* ipiv, float* work, int* info,
             std::size_t uplo_len);
// Solves a general system by LU with row exchanges. A is replaced by its factors and B by the
// solution. If info is positive, a pivot was exactly zero and B does not contain a solution. There
// are no character arguments, hence no hidden lengths.
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb,
            int* info);

// LAPACK: Cholesky factorisation, the inverse of a triangular factor and reduction of a generalized
// eigenproblem to standard form
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, std::size_t uplo_len);
// Inverts a triangular matrix in place, for instance a factor from dpotrf_. Unlike dtrsm_, it does
// check: info = i means that diagonal element i, counted from 1, is zero and no inverse was
// computed. The opposite triangle is not cleared, so zero it before treating the array as a full
// matrix.
void dtrtri_(const char* uplo, const char* diag, const int* n, double* a, const int* lda, int* info,
            std::size_t uplo_len, std::size_t diag_len);
// A positive info = i means the leading block of order i is not positive definite, so the factor
// is incomplete and must not be used. In single precision a nearly singular matrix can fail here
// although dpotrf_ accepts it.
void spotrf_(const char* uplo, const int* n, float* a, const int* lda, int* info, std::size_t uplo_len);
// b must already hold the Cholesky factor from dpotrf_ with the same uplo, not the original
// matrix. For itype 1 and 'L', A becomes L^-1*A*L^-T. With A = 8 and B = 4, L is 2 and the result
// is 8/(2*2) = 2, the eigenvalue of 8x = 2*4x. Eigenvectors of the reduced problem still need a
// solve with L^T.
void dsygst_(const int* itype, const char* uplo, const int* n, double* a, const int* lda, const double* b,
             const int* ldb, int* info, std::size_t uplo_len);
void ssygst_(const int* itype, const char* uplo, const int* n, float* a, const int* lda, const float* b,
             const int* ldb, int* info, std::size_t uplo_len);

// LAPACK: symmetric and generalized symmetric-definite eigenproblems
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w, double* work,
            const int* lwork, int* info, std::size_t jobz_len, std::size_t uplo_len);
// Uses divide and conquer, which is fast but needs much workspace when vectors are wanted: at
// least 1 + 6n + 2n^2 doubles for n > 1. That count still fits a 32-bit lwork at n = 32766 but
// exceeds it at 32767. Query both sizes with -1 first. On success the vectors replace a and w is
// ascending.
void dsyevd_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w, double* work,
             const int* lwork, int* iwork, const int* liwork, int* info, std::size_t jobz_len,
             std::size_t uplo_len);
// Finds all eigenvalues ('A'), those in the half-open interval (vl, vu] ('V'), or those with
// positions il to iu counted from 1 ('I'). For il = 1 and iu = 3, m returns 3. With 'V', m is not
// known beforehand, so z needs enough columns for the largest possible count. A is destroyed even
// though the vectors go to z.
void dsyevr_(const char* jobz, const char* range, const char* uplo, const int* n, double* a, const int* lda,
             const double* vl, const double* vu, const int* il, const int* iu, const double* abstol, int* m,
             double* w, double* z, const int* ldz, int* isuppz, double* work, const int* lwork, int* iwork,
             const int* liwork, int* info, std::size_t jobz_len, std::size_t range_len, std::size_t uplo_len);
// A workspace query returns its size in work[0] as a float, which holds integers exactly up to
// 16777216. Larger sizes may be rounded, so allow some margin when converting the value to int.
void ssyevr_(const char* jobz, const char* range, const char* uplo, const int* n, float* a, const int* lda,
             const float* vl, const float* vu, const int* il, const int* iu, const float* abstol, int* m,
             float* w, float* z, const int* ldz, int* isuppz, float* work, const int* lwork, int* iwork,
             const int* liwork, int* info, std::size_t jobz_len, std::size_t range_len, std::size_t uplo_len);
void dsygvd_(const int* itype, const char* jobz, const char* uplo, const int* n, double* a, const int* lda,
             double* b, const int* ldb, double* w, double* work, const int* lwork, int* iwork, const int* liwork,
             int* info, std::size_t jobz_len, std::size_t uplo_len);
void ssygvd_(const int* itype, const char* jobz, const char* uplo, const int* n, float* a, const int* lda,
             float* b, const int* ldb, float* w, float* work, const int* lwork, int* iwork, const int* liwork,
             int* info, std::size_t jobz_len, std::size_t uplo_len);
// Computes a selected part of the generalized spectrum, with range, il, iu and m working as in
// dsyevr_. Vectors that did not converge are listed by position in ifail, and info between 1 and n
// gives their number. Both a and b are overwritten. iwork needs 5n elements and has no size query.
void dsygvx_(const int* itype, const char* jobz, const char* range, const char* uplo, const int* n, double* a,
             const int* lda, double* b, const int* ldb, const double* vl, const double* vu, const int* il,
             const int* iu, const double* abstol, int* m, double* w, double* z, const int* ldz, double* work,
             const int* lwork, int* iwork, int* ifail, int* info, std::size_t jobz_len, std::size_t range_len,
             std::size_t uplo_len);
void ssygvx_(const int* itype, const char* jobz, const char* range, const char* uplo, const int* n, float* a,
             const int* lda, float* b, const int* ldb, const float* vl, const float* vu, const int* il,
             const int* iu, const float* abstol, int* m, float* w, float* z, const int* ldz, float* work,
             const int* lwork, int* iwork, int* ifail, int* info, std::size_t jobz_len, std::size_t range_len,
             std::size_t uplo_len);

// LAPACK: tridiagonal reduction, its back-transformation and tridiagonal eigen-solvers (LOGICAL is a
// 32-bit int)
void dsytrd_(const char* uplo, const int* n, double* a, const int* lda, double* d, double* e, double* tau,
             double* work, const int* lwork, int* info, std::size_t uplo_len);
// Multiplies C by the orthogonal Q of dsytrd_ without forming Q. a and tau must be exactly what
// dsytrd_ returned, with the same uplo, as the reflectors are stored there. To turn eigenvectors Z
// of the tridiagonal matrix into those of A, call it with side 'L' and trans 'N', giving Q*Z.
void dormtr_(const char* side, const char* uplo, const char* trans, const int* m, const int* n, const double* a,
             const int* lda, const double* tau, double* c, const int* ldc, double* work, const int* lwork, int* info,
             std::size_t side_len, std::size_t uplo_len, std::size_t trans_len);
// d and e are overwritten, and e needs n elements although n - 1 carry data, because the last one
// is used as workspace. nzc states how many columns z can hold, and -1 asks for the needed number.
// tryrac is read and written: it requests high relative accuracy and may return as false.
void dstemr_(const char* jobz, const char* range, const int* n, double* d, double* e, const double* vl,
             const double* vu, const int* il, const int* iu, int* m, double* w, double* z, const int* ldz,
             const int* nzc, int* isuppz, int* tryrac, double* work, const int* lwork, int* iwork, const int* liwork,
             int* info, std::size_t jobz_len, std::size_t range_len);
// compz decides what z means: 'N' ignores it, 'I' returns the eigenvectors of the tridiagonal
// matrix, and 'V' expects the reducing matrix Q in z and returns the vectors of the original
// matrix. With 'V', an uninitialised z gives meaningless vectors. d becomes the ascending
// eigenvalues and e is destroyed.
void dstedc_(const char* compz, const int* n, double* d, double* e, double* z, const int* ldz, double* work,
             const int* lwork, int* iwork, const int* liwork, int* info, std::size_t compz_len);
// Finds eigenvalues by bisection and leaves d and e intact for dstein_. order 'B' groups the
// values by split-off block, while 'E' sorts them over the whole matrix. iblock and isplit
// describe the blocks and must be kept for the vector step.
void dstebz_(const char* range, const char* order, const int* n, const double* vl, const double* vu, const int* il,
             const int* iu, const double* abstol, const double* d, const double* e, int* m, int* nsplit, double* w,
             int* iblock, int* isplit, double* work, int* iwork, int* info, std::size_t range_len,
             std::size_t order_len);
// Computes vectors by inverse iteration from the values of dstebz_, which must have been ordered
// with 'B'; a globally sorted w no longer matches the block structure. Vectors that fail to
// converge are listed in ifail. Sort w and the columns of z together afterwards if ascending order
// is needed.
void dstein_(const int* n, const double* d, const double* e, const int* m, const double* w, const int* iblock,
             const int* isplit, double* z, const int* ldz, double* work, int* iwork, int* ifail, int* info);
// Reduces A to tridiagonal form: d receives n diagonal elements, e and tau n - 1 each. The rest of
// the chosen triangle then holds the reflectors, so a must survive until sormtr_ has run.
void ssytrd_(const char* uplo, const int* n, float* a, const int* lda, float* d, float* e, float* tau, float* work,
             const int* lwork, int* info, std::size_t uplo_len);
// The order of Q is m for side 'L' and n for side 'R', and must match the order given to ssytrd_.
// lwork = -1 asks for the workspace size here as well.
void sormtr_(const char* side, const char* uplo, const char* trans, const int* m, const int* n, const float* a,
             const int* lda, const float* tau, float* c, const int* ldc, float* work, const int* lwork, int* info,
             std::size_t side_len, std::size_t uplo_len, std::size_t trans_len);
void sstemr_(const char* jobz, const char* range, const int* n, float* d, float* e, const float* vl, const float* vu,
             const int* il, const int* iu, int* m, float* w, float* z, const int* ldz, const int* nzc, int* isuppz,
             int* tryrac, float* work, const int* lwork, int* iwork, const int* liwork, int* info,
             std::size_t jobz_len, std::size_t range_len);
// Float and double steps cannot be mixed on one set of arrays. A chain begun with ssytrd_ must
// continue with float d, e and z, or convert them explicitly.
void sstedc_(const char* compz, const int* n, float* d, float* e, float* z, const int* ldz, float* work,
             const int* lwork, int* iwork, const int* liwork, int* info, std::size_t compz_len);
// abstol is the width at which an interval counts as converged; zero or less selects a default
// derived from the matrix norm and the precision. A value carried over from double code can lie
// below what float resolves and gains nothing.
void sstebz_(const char* range, const char* order, const int* n, const float* vl, const float* vu, const int* il,
             const int* iu, const float* abstol, const float* d, const float* e, int* m, int* nsplit, float* w,
             int* iblock, int* isplit, float* work, int* iwork, int* info, std::size_t range_len,
             std::size_t order_len);
// Reorthogonalises vectors whose eigenvalues lie close together within one block, so large
// clusters cost noticeably more time. work needs 5n elements and iwork n, with no query available.
void sstein_(const int* n, const float* d, const float* e, const int* m, const float* w, const int* iblock,
             const int* isplit, float* z, const int* ldz, float* work, int* iwork, int* ifail, int* info);

// LAPACK: block sizes and machine constants
int ilaenv_(const int* ispec, const char* name, const char* opts, const int* n1, const int* n2, const int* n3,
            const int* n4, std::size_t name_len, std::size_t opts_len);
// cmach selects the constant: 'E' gives the relative rounding error 2^-53, about 1.1e-16, and 'P'
// that value times the base, 2^-52. The second matches std::numeric_limits<double>::epsilon(), so
// the two letters differ by a factor of two in a tolerance.
double dlamch_(const char* cmach, std::size_t cmach_len);
// For float, 'E' gives 2^-24, about 6.0e-8. Tolerances for the single-precision solvers should
// come from here, since those from dlamch_ are far below float resolution.
float slamch_(const char* cmach, std::size_t cmach_len);
}  // extern "C"
