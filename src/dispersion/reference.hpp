// Reference systems of the dispersion model for the elements 1..118: per element its reference
// molecules' coordination numbers, Gaussian-weight counts, partial charges (three charge sets) and
// dynamic polarisabilities on the 23 imaginary frequencies, with the polarisability of the
// secondary system (the partner atoms) subtracted. Tables are (7, 118) per reference, reference
// index fastest; entries beyond an element's reference count are zero.
#pragma once

#include <string_view>

#include "common/farray.hpp"

namespace ondal_reference {

extern const vorn::farray<int, 1> refn;           // (118) number of references
extern const vorn::farray<int, 2> refsys;         // (7, 118) secondary system, 0 = none
extern const vorn::farray<double, 2> refcn;       // (7, 118) coordination number grouping the weights
extern const vorn::farray<double, 2> refcovcn;    // (7, 118) coordination number the model uses
extern const vorn::farray<double, 2> ascale;      // (7, 118) scaling of the reference polarisability
extern const vorn::farray<double, 2> hcount;      // (7, 118) secondary units subtracted
extern const vorn::farray<double, 2> clsq, clsh;  // (7, 118) eeq charges: reference, secondary
extern const vorn::farray<double, 2> refq, refh;  // (7, 118) quz2 charges
extern const vorn::farray<double, 2> vornq, vornh;  // (7, 118) vorn charges
extern const vorn::farray<double, 3> alphaiw;     // (23, 7, 118) reference polarisabilities
extern const vorn::farray<double, 2> secaiw;      // (23, 17) secondary-system polarisabilities
extern const vorn::farray<double, 1> sscale;      // (17) scaling of the secondary polarisability

// Reference count, 0 outside 1..118.
int get_nref_num(int num);
int get_nref_sym(std::string_view sym);

// Every setter first resets its whole output (cn, q, alpha to 0, ngw to 1) and then fills the
// element's references; a number outside 1..118 (or an unknown symbol) leaves the reset values.
void set_refcn_num(vorn::farray_view<double, 1> cn, int num);
void set_refcn_sym(vorn::farray_view<double, 1> cn, std::string_view sym);

// Gaussian counts: references whose coordination numbers round to the same integer b share
// n = (count in bucket b) Gaussians as n(n+1)/2 weights; bucket 0 starts with one extra count.
void set_refgw_num(vorn::farray_view<int, 1> ngw, int num);
void set_refgw_sym(vorn::farray_view<int, 1> ngw, std::string_view sym);

void set_refq_eeq_num(vorn::farray_view<double, 1> q, int num);
void set_refq_quz2_num(vorn::farray_view<double, 1> q, int num);
void set_refq_vorn_num(vorn::farray_view<double, 1> q, int num);
void set_refq_eeq_sym(vorn::farray_view<double, 1> q, std::string_view sym);
void set_refq_quz2_sym(vorn::farray_view<double, 1> q, std::string_view sym);
void set_refq_vorn_sym(vorn::farray_view<double, 1> q, std::string_view sym);

// alpha (23, n >= refn): column ir = max(ascale (alphaiw - hcount s secaiw(is)), 0) with
// s = sscale(is) zeta_is(h), h the secondary charge of the flavour; ga and gc are not used.
void set_refalpha_eeq_num(vorn::farray_view<double, 2> alpha, double ga, double gc, int num);
void set_refalpha_quz2_num(vorn::farray_view<double, 2> alpha, double ga, double gc, int num);
void set_refalpha_vorn_num(vorn::farray_view<double, 2> alpha, double ga, double gc, int num);
void set_refalpha_eeq_sym(vorn::farray_view<double, 2> alpha, double ga, double gc, std::string_view sym);
void set_refalpha_quz2_sym(vorn::farray_view<double, 2> alpha, double ga, double gc, std::string_view sym);
void set_refalpha_vorn_sym(vorn::farray_view<double, 2> alpha, double ga, double gc, std::string_view sym);

// Exponential charge scaling exp(a (1 - exp(c (1 - qref/qmod)))) (exp(a) for qmod < 0) and the
// hyperbolic-tangent charge factor (p1 + p2 tanh(p3 q + p4)) / (p1 + p2 tanh(p3 qref + p4)).
double zeta(double a, double c, double qref, double qmod);
double new_zeta(double p1, double p2, double p3, double p4, double qref, double q);

}  // namespace ondal_reference
