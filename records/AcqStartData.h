#pragma once
// The unit's announcement of an acquisition, values kept exactly as sent
// (every multiplier 1; torques in cNm x 10000).
#include "records/DataBlock.h"

class AcqStartData : public DataBlock {
public:
    AcqStartData();

    int id_max;
    int id_min;
    int id_target;
    int id_tol;
    int id_screws;
    int id_prgcurr;
    int id_unit;
    int id_peak_or_track;
    int id_ttm_onoff;
    int id_trg_delay;

    bool operator==(const AcqStartData&) const = default;
};
