#pragma once
// Setters store through these and mark the figure changed only when the
// value really moved: the live chart sets its labels and limits on every
// pass, and a pass where nothing moved must not cost a frame.
#include <cmath>
#include <utility>

namespace plot {

// Stores v; true when that changed the field.
template <class T, class V>
bool change(T& field, V&& v) {
    if (field == v) return false;
    field = std::forward<V>(v);
    return true;
}

// NaN stands for "no value" here: NaN over NaN changes nothing.
inline bool change(double& field, double v) {
    if (field == v || (std::isnan(field) && std::isnan(v))) return false;
    field = v;
    return true;
}

}  // namespace plot
