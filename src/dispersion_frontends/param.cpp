// The functional-name and damping-parameter tables of the D4 method.
#include "dispersion_frontends/param.hpp"

#include <cstddef>

#include "data/d4_damping_bj.hpp"
#include "data/d4_damping_bjatm.hpp"
#include "data/d4_functional_names.hpp"
#include "dispersion_frontends/damping_rational.hpp"

namespace ondal_param {

using ondal_damping_rational::rational_damping_param;

namespace {

// Neither table has a column for alp, so the records built from both share this value.
constexpr double alp_default = 16.0;

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Row of id in a table of records of `width` values whose first value is the id; nullptr without.
const double* find_row(const double* table, std::size_t size, std::size_t width, int id) {
  // The bound admits complete rows only, so a short tail is never read; with duplicate ids the
  // first row wins.
  for (std::size_t r = 0; r + width <= size; r += width)
    if (static_cast<int>(table[r]) == id) return table + r;
  return nullptr;
}

}  // namespace

// The copy has the length of the trimmed view, so one index serves both. For example, AB'CD'E
// becomes ab'CD'e, because the scan jumps from the opening quote to just past its partner.
std::string lowercase(std::string_view text) {
  const std::string_view t = trim_right(text);
  std::string result(t);
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '\'' || c == '"') {
      const std::size_t close = t.find(c, i + 1);
      if (close == std::string_view::npos) break;  // unclosed quote: the rest stays as it is
      i = close + 1;
      continue;
    }
    if (c >= 'A' && c <= 'Z') result[i] = static_cast<char>(c + 32);
    ++i;
  }
  return result;
}

int get_functional_id(std::string_view name) {
  const std::string_view wanted = trim_right(name);
  const int* p = vorn::data::d4_functional_names;
  const int* end = p + vorn::data::d4_functional_names_size;
  // Records are packed back to back as id, length and one int per byte, so a name of 3 bytes takes
  // 5 ints. The loop condition covers only the two leading ints, so the table must hold as many
  // bytes as each length announces.
  while (p + 2 <= end) {
    const int id = p[0], length = p[1];
    const int* bytes = p + 2;
    p = bytes + length;
    std::string candidate;
    for (int k = 0; k < length; ++k) candidate.push_back(static_cast<char>(static_cast<unsigned char>(bytes[k])));
    // The comparison is case-sensitive, so callers lower-case the name first, as
    // get_rational_damping does.
    if (trim_right(candidate) == wanted) return id;
  }
  return 0;
}

void get_d4eeq_bjatm_parameter(int id, std::unique_ptr<ondal_damping::damping_param>& param,
                               std::optional<double> s9) {
  param.reset();
  // a record of the three-body table: s9 as given, else 1
  auto dftd_param = [&](double s6, double s8, double a1, double a2) {
    return std::make_unique<rational_damping_param>(s6, s8, s9.value_or(1.0), a1, a2, alp_default);
  };
  // rows: id, s6, s8, a1, a2
  const double* row = find_row(vorn::data::d4_damping_bjatm, vorn::data::d4_damping_bjatm_size, 5, id);
  if (!row) return;
  param = dftd_param(row[1], row[2], row[3], row[4]);
}

void get_d4eeq_bj_parameter(int id, std::unique_ptr<ondal_damping::damping_param>& param, std::optional<double> s9) {
  param.reset();
  // rows: id, s8, a1, a2
  const double* row = find_row(vorn::data::d4_damping_bj, vorn::data::d4_damping_bj_size, 4, id);
  if (!row) return;
  // The two-body rows carry no s6, so it is fixed at 1 here, and a1 and a2 sit one column further
  // left than in the three-body rows.
  param = std::make_unique<rational_damping_param>(1.0, row[1], s9.value_or(0.0), row[2], row[3], alp_default);
}

void get_rational_damping(std::string_view method, std::unique_ptr<ondal_damping::damping_param>& param,
                          std::optional<double> s9) {
  param.reset();
  // An s9 left unset counts as a request for the three-body term; only an explicit zero prefers
  // the two-body table.
  const bool three_body = !s9 || *s9 != 0.0;
  const std::size_t slash = method.find('/');
  const std::string_view name = slash == std::string_view::npos ? trim_right(method) : method.substr(0, slash);
  // An unknown name gives id 0, which still goes through both lookups; param stays empty as long
  // as no row has id 0.
  const int id = get_functional_id(lowercase(name));
  if (three_body) {
    get_d4eeq_bjatm_parameter(id, param, s9);
    // The fallback passes s9 on as it came, so an unset s9 becomes 0 with a two-body row, not 1.
    if (!param) get_d4eeq_bj_parameter(id, param, s9);
  } else {
    get_d4eeq_bj_parameter(id, param, s9);
    // Here s9 holds an explicit 0, so even a three-body row gives a record with s9 0.
    if (!param) get_d4eeq_bjatm_parameter(id, param, s9);
  }
}

}  // namespace ondal_param
