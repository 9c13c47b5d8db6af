#pragma once
// What the worker reports of a tightening, message by message, as the main
// window's acquisition and result handlers take them.
//
//   rig.receive(start({.id = 0, .screws = 3}));
//   rig.receive(samples(0, {1.0, 2.0, 3.0}));
//   rig.receive(peak("2.5"));
//   rig.receive(result(0, record(1), true));   // the first result of a new group
#include <cstdint>
#include <string>
#include <vector>

#include "app/Gui.h"
#include "records/Codes.h"

namespace apptest {

struct Start {
    std::int64_t id = 0;
    std::int64_t screws = 0;
    std::int64_t prg_mode = Gui::PRG_MODE_PEAK;
    std::int64_t ttm = Gui::GLOBAL_MODE_TARGET;
    std::int64_t unit = 0;
    std::int64_t upper = 5000000;  // cNm x 10000
    std::int64_t prg = 7;
};

inline Message start(const Start& s) {
    return make_message(QCode_e::APPEND_TQ_MIN_AND_MAX, std::int64_t{1000000}, s.upper, std::int64_t{2000000},
                        std::int64_t{10}, s.screws, s.prg, s.id, s.unit, s.prg_mode, s.ttm);
}

inline Message samples(std::int64_t id, const std::vector<double>& torques) {
    std::vector<Sample> v;
    for (std::size_t i = 0; i < torques.size(); ++i)
        v.push_back({static_cast<std::int64_t>(i + 1), torques[i], 0.01 * static_cast<double>(i)});
    return make_message(QCode_e::APPEND_SAMPLES, id, std::move(v));
}

inline TableData record(std::int64_t n, bool ok = true, double actual_cnm = 150.0) {
    TableData t;
    t.set_datafield_value(t.id_ok, ok ? n : 0);
    t.set_datafield_value(t.id_nok, ok ? 0 : n);
    t.set_datafield_value(t.id_result, ok);
    t.set_datafield_value(t.id_actual, actual_cnm, true);
    t.set_datafield_value(t.id_target, 200.0, true);
    t.set_datafield_value(t.id_unit, std::int64_t{0});
    t.set_datafield_value(t.id_prgcurr, std::int64_t{7});
    return t;
}

inline Message result(std::int64_t id, const TableData& t, bool new_group = false) {
    return make_message(QCode_e::APPEND_TABLE_DATA, id, t, std::vector<double>(7, 0.0), new_group);
}

inline Message peak(const std::string& text) { return make_message(QCode_e::TQ_MAX_AS_STR, text); }

}  // namespace apptest
