/*
 * Converts torque values between five units with cNm as the hub, so that one factor per unit is
 * enough. convert_from_to checks both codes, brings the value to cNm, applies the target unit's
 * factor and rounds once, at the very end. exact_decimals tells a caller how many decimals keep
 * such a result exact.
 */
#include "records/Units.h"

#include "records/NumFormat.h"

namespace {

// The order of the multiplications and divisions below decides the last bit
// of the result and therefore its rounding; keep it.
double _convert_from_cnm_to_nm(double v) { return v * K_CNM_TO_NM; }
double _convert_from_cnm_to_kgfcm(double v) { return v * K_CNM_TO_KGFCM; }
double _convert_from_cnm_to_lbfin(double v) { return v * K_CNM_TO_LBFIN; }
double _convert_from_cnm_to_ozin(double v) { return v * K_CNM_TO_OZIN; }
// The way back divides by the same factor instead of multiplying by a reciprocal: 25.5 kgf.cm /
// 0.102 gives 250 cNm.
double _convert_from_nm_to_cnm(double v) { return v / K_CNM_TO_NM; }
double _convert_from_kgfcm_to_cnm(double v) { return v / K_CNM_TO_KGFCM; }
double _convert_from_lbfin_to_cnm(double v) { return v / K_CNM_TO_LBFIN; }
double _convert_from_ozin_to_cnm(double v) { return v / K_CNM_TO_OZIN; }

// CNM has no branch and so takes no factor. convert_from_to leaves pre_multiplier at 1 here,
// because it does that scaling itself.
double _convert_from_cnm_to_other(double value, int to_unit, double pre_multiplier = 1) {
    double c = value * pre_multiplier;
    if (to_unit == Units_e::KGFCM) c = _convert_from_cnm_to_kgfcm(c);
    else if (to_unit == Units_e::LBFIN) c = _convert_from_cnm_to_lbfin(c);
    else if (to_unit == Units_e::OZIN) c = _convert_from_cnm_to_ozin(c);
    else if (to_unit == Units_e::NM) c = _convert_from_cnm_to_nm(c);
    return c / pre_multiplier;
}

double _convert_from_other_to_cnm(double value, int from_unit, double pre_multiplier = 1) {
    double c = value * pre_multiplier;
    if (from_unit == Units_e::KGFCM) c = _convert_from_kgfcm_to_cnm(c);
    else if (from_unit == Units_e::LBFIN) c = _convert_from_lbfin_to_cnm(c);
    else if (from_unit == Units_e::OZIN) c = _convert_from_ozin_to_cnm(c);
    else if (from_unit == Units_e::NM) c = _convert_from_nm_to_cnm(c);
    return c / pre_multiplier;
}

// UNKNOWN is excluded, which keeps get_unit_as_str inside the five entries of its table.
bool valid(int unit) { return unit >= Units_e::CNM && unit < Units_e::UNKNOWN; }

}  // namespace

std::optional<std::string> get_unit_as_str(int unit) {
    if (!valid(unit)) return std::nullopt;
    return std::string(UNITS_AS_STRINGS[static_cast<std::size_t>(unit)]);
}

double convert_from_to(int from_unit, int to_unit, double value, double pre_multiplier, int digtis_to_round) {
    if (!valid(from_unit) || !valid(to_unit)) return value;
    double v;
    if (from_unit == Units_e::CNM) {
        v = value * pre_multiplier;
        v = _convert_from_cnm_to_other(v, to_unit);
    } else {
        // With pre_multiplier 10, 2 Nm becomes 200 cNm, then 2000, then 204 in kgf.cm, and the
        // last division gives 20.4.
        v = _convert_from_other_to_cnm(value, from_unit);
        v = v * pre_multiplier;
        v = _convert_from_cnm_to_other(v, to_unit);
    }
    v = v / pre_multiplier;
    return round_decimals(v, digtis_to_round);
}

// For example 12.3 cNm is 0.123 Nm: one decimal plus two.
int exact_decimals(int unit, int cnm_decimals) {
    switch (unit) {
        case Units_e::NM:
            return cnm_decimals + 2;  // K_CNM_TO_NM
        case Units_e::KGFCM:
            return cnm_decimals + 3;  // K_CNM_TO_KGFCM
        case Units_e::LBFIN:
            return cnm_decimals + 4;  // K_CNM_TO_LBFIN
        case Units_e::OZIN:
            return cnm_decimals + 3;  // K_CNM_TO_OZIN
        default:
            return cnm_decimals;
    }
}
