#pragma once
// One tightening result with the running statistics of its program run.
// Values are held as the wire decoder gives them: the declared widths never
// limit them (program and unit arrive as 32-bit values, cmk signed).
#include "records/DataBlock.h"

class TableData : public DataBlock {
public:
    TableData();

    int id_ok;
    int id_nok;
    int id_max;
    int id_min;
    int id_usl;
    int id_lsl;
    int id_avg;
    int id_tol;
    int id_cm;
    int id_cmk;
    int id_spread;
    int id_std;
    int id_prg_descr;
    int id_barcode_sn;
    int id_screws;
    int id_target;
    int id_actual;
    int id_unit;
    int id_mode;
    int id_prgcurr;
    int id_result;

    bool operator==(const TableData&) const = default;
};
