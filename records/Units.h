#pragma once
// Torque units, their display texts and conversions. Every conversion goes
// through cNm and rounds the exact binary result to a number of decimals,
// ties to even.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace units {
// Compares equal to its integer value; plain integers from records serve as codes.
enum Units_e : int {
    CNM = 0,
    NM = 1,
    KGFCM = 2,
    LBFIN = 3,
    OZIN = 4,
    UNKNOWN = 5,
};
}  // namespace units
using units::Units_e;

inline constexpr std::array<std::string_view, 5> UNITS_AS_STRINGS = {"cNm", "Nm", "kgf.cm", "lbf.in", "oz.in"};

// Value in a unit = value in cNm x factor.
inline constexpr double K_CNM_TO_NM = 0.01;
inline constexpr double K_CNM_TO_KGFCM = 0.102;
inline constexpr double K_CNM_TO_LBFIN = 0.0885;
inline constexpr double K_CNM_TO_OZIN = 1.416;

// "cNm" ... "oz.in" for codes 0 to 4; no value for any other code.
std::optional<std::string> get_unit_as_str(int unit);

// The decimals that a value with cnm_decimals decimals in cNm has in unit,
// the factor's own decimals added (Nm: two more), so that a conversion
// rounded to them loses nothing; cnm_decimals for a code outside 1 to 4.
int exact_decimals(int unit, int cnm_decimals);

// Converts value from from_unit to to_unit through cNm: the value in cNm is
// taken times pre_multiplier before leaving cNm and divided by it at the end;
// the result is rounded to digtis_to_round decimals. A unit outside 0 to 4
// on either side returns value unchanged and unrounded.
double convert_from_to(int from_unit, int to_unit, double value, double pre_multiplier = 1,
                       int digtis_to_round = 2);
