// Cost of the formatting kit: every printed number goes through these.
#include "common/fortran_format.hpp"
#include "common/fortran_input.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The signs alternate and the magnitudes grow from about 1e-4 to 8e31, so the larger values have
// more digits than the 14-wide field with 6 decimals can hold.
std::vector<double> sample_values() {
  std::vector<double> v;
  double x = 0.000123456789;
  for (int i = 0; i < 64; ++i, x *= -3.7) v.push_back(x);
  return v;
}

void bm_fixed_field(benchmark::State& st) {
  const auto v = sample_values();
  std::size_t k = 0;
  // The mask wraps the index at 64, the length of the sample; it works only while that length is a
  // power of two.
  for (auto _ : st) benchmark::DoNotOptimize(vorn::ff::F(v[k++ & 63], 14, 6));
}
BENCHMARK(bm_fixed_field);

void bm_exponent_field(benchmark::State& st) {
  const auto v = sample_values();
  std::size_t k = 0;
  for (auto _ : st) benchmark::DoNotOptimize(vorn::ff::D(v[k++ & 63], 24, 16));
}
BENCHMARK(bm_exponent_field);

void bm_list_line(benchmark::State& st) {
  const auto v = sample_values();
  std::size_t k = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(vorn::ff::list("atom", static_cast<int>(k & 63), v[k & 63], v[(k + 1) & 63], v[(k + 2) & 63]));
    ++k;
  }
}
BENCHMARK(bm_list_line);

void bm_list_read(benchmark::State& st) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "  1.2345678901234D+00 -0.5000000000000D-03  12.75\n";
  for (auto _ : st) {
    // Reading uses up the reader, so each iteration builds a new one, and its construction is part
    // of the time.
    vorn::ff::list_reader r(text);
    double x[3];
    while (r.read(x)) benchmark::DoNotOptimize(x[0]);
  }
  // 1000 lines of three numbers each.
  st.SetItemsProcessed(st.iterations() * 3000);
}
BENCHMARK(bm_list_read);

}  // namespace

BENCHMARK_MAIN();
