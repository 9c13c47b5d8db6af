/*
 * Computes axis ranges, tick positions and tick labels from plain numbers, without shared state.
 * The step between the ticks found here is what format_tick needs to choose its decimals.
 */
#include "plot/Ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plot {

std::pair<double, double> nonsingular(double lo, double hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return {0.0, 1.0};
    const double span = std::abs(hi - lo);
    const double mag = std::max(std::abs(lo), std::abs(hi));
    // Relative to the magnitude: at 1e9 a span under 0.001 counts as empty.
    if (span > mag * 1e-12 && span > 1e-300) return {lo, hi};
    if (mag < 1e-300) return {-0.05, 0.05};
    return {lo - 0.05 * std::abs(lo), hi + 0.05 * std::abs(hi)};
}

std::vector<double> nice_ticks(double lo, double hi, int max_ticks) {
    std::vector<double> out;
    if (!std::isfinite(lo) || !std::isfinite(hi)) return out;
    if (lo > hi) std::swap(lo, hi);
    max_ticks = std::max(max_ticks, 2);
    const double span = hi - lo;
    if (!(span > 0)) {
        out.push_back(lo);
        return out;
    }
    static constexpr double kSteps[] = {1.0, 2.0, 2.5, 5.0, 10.0};
    const double raw = span / (max_ticks - 1);
    // The power of ten at or below raw. For 0..1 with 6 ticks raw is 0.2 and scale 0.1; step 0.1
    // would give 11 ticks, so 0.2 is taken, with 6.
    const double scale = std::pow(10.0, std::floor(std::log10(raw)));
    // Tolerance in units of the step keeps ends like 0.30000000000000004 on the axis.
    for (int k = 0; k < 2 && out.empty(); ++k) {
        for (double m : kSteps) {
            const double step = m * scale * (k == 0 ? 1.0 : 10.0);
            const double first = std::ceil(lo / step - 1e-9);
            // 0.3 / 0.1 comes out just under 3; without the tolerance the tick at 0.3 would be
            // lost.
            const double last = std::floor(hi / step + 1e-9);
            const double count = last - first + 1;
            if (count > max_ticks) continue;
            for (double i = first; i <= last; i += 1.0) {
                // Multiplied afresh from the index, so rounding errors don't add up along the
                // axis.
                double v = i * step;
                if (std::abs(v) < step * 1e-9) v = 0.0;
                out.push_back(v);
            }
            break;
        }
    }
    return out;
}

std::string format_tick(double value, double step) {
    int decimals = 0;
    if (step > 0 && std::isfinite(step)) {
        // Enough digits that every multiple of the step shows exactly (2.5e-k needs one more).
        for (decimals = 0; decimals < 15; ++decimals) {
            // Step 0.25 gives 0.25, 2.5, then 25, a whole number: two decimals.
            const double scaled = step * std::pow(10.0, decimals);
            if (std::abs(scaled - std::round(scaled)) < 1e-6 * scaled) break;
        }
    }
    if (std::abs(value) < step * 1e-9) value = 0.0;
    char buf[64];
    const double mag = std::abs(value);
    if (mag >= 1e9 || (mag > 0 && mag < 1e-6))
        std::snprintf(buf, sizeof buf, "%.4g", value);
    else
        std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s = buf;
    // A small negative value can round to "-0.00"; only then is the sign dropped.
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
    return s;
}

}  // namespace plot
