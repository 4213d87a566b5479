// D4 damping parameters by method name: the name of a density functional (or of a tight-binding
// or wave-function method) mapped to a functional id, and the id to a rational damping record from
// the built-in tables with the three-body term (s9 1 by default) or without it (s9 0 by default).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dispersion_frontends/damping.hpp"

namespace ondal_param {

// param := the record of method (the text before the first "/", lower-cased outside quotes), or
// empty when the name or its parameters are unknown. s9 = 0 prefers the two-body row (ids 82..86);
// otherwise the three-body row, with s9 as given or 1.
void get_rational_damping(std::string_view method, std::unique_ptr<ondal_damping::damping_param>& param,
                          std::optional<double> s9 = std::nullopt);

// Functional id of a name (exact match, trailing blanks ignored on both sides), 0 when unknown.
int get_functional_id(std::string_view name);

// The text without trailing blanks, ASCII A..Z outside quoted stretches turned to a..z; an
// unclosed quote leaves the rest unchanged; other bytes (UTF-8 included) are copied.
std::string lowercase(std::string_view text);

// param := the three-body row of id (s9 as given or 1, alp 16), or empty without a row.
void get_d4eeq_bjatm_parameter(int id, std::unique_ptr<ondal_damping::damping_param>& param,
                               std::optional<double> s9 = std::nullopt);
// param := the two-body row of id (s6 1, s9 as given or 0, alp 16), or empty without a row.
void get_d4eeq_bj_parameter(int id, std::unique_ptr<ondal_damping::damping_param>& param,
                            std::optional<double> s9 = std::nullopt);

}  // namespace ondal_param
