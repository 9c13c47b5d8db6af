/*
 * Sets up the fields of one result record with their types, starting values and multipliers, and
 * keeps the id of each so that its value can be reached through the DataBlock base.
 */
#include "records/TableData.h"

#include <string>

TableData::TableData() {
    // Built field by field: room for all of them at once (records are made
    // by the hundred, a download builds 200 programs).
    field_array.reserve(21);
    using F = FieldType_e;
    const auto zero = std::int64_t{0};
    id_ok = create_new_datafield(F::U8, "ok", zero, 1);
    id_nok = create_new_datafield(F::U8, "nok", zero, 1);
    // The multiplier differs by field: 1.5 is held as 1500 in max, min and actual but as 15000 in
    // usl, lsl and target, so raw values must be scaled before they are compared.
    id_max = create_new_datafield(F::U32, "max", zero, 1000);
    id_min = create_new_datafield(F::U32, "min", zero, 1000);
    id_usl = create_new_datafield(F::U32, "usl", zero, 10000);
    id_lsl = create_new_datafield(F::U32, "lsl", zero, 10000);
    id_avg = create_new_datafield(F::U32, "avg", zero, 10000);
    id_tol = create_new_datafield(F::U16, "tol", zero, 1);
    id_cm = create_new_datafield(F::U32, "cm", zero, 10000);
    id_cmk = create_new_datafield(F::U32, "cmk", zero, 10000);
    id_spread = create_new_datafield(F::U32, "spread", zero, 10000);
    id_std = create_new_datafield(F::U32, "std", zero, 10000);
    id_prg_descr = create_new_stringfield("program description", 31, std::string());
    id_barcode_sn = create_new_stringfield("SN barcode", 64, std::string());
    // Starts at 10, the same screw count a new PrgsData has.
    id_screws = create_new_datafield(F::U16, "nr of screws", std::int64_t{10}, 1);
    id_target = create_new_datafield(F::U32, "tq target", zero, 10000);
    id_actual = create_new_datafield(F::U32, "tq actual", zero, 1000);
    id_unit = create_new_datafield(F::U16, "measure unit", zero, 1);
    id_mode = create_new_datafield(F::U16, "0-peak, 1-trace, 2-first peak", zero, 1);
    id_prgcurr = create_new_datafield(F::U16, "program current", std::int64_t{1}, 1);
    id_result = create_new_datafield(F::BOOLEAN, "True if the last screwdriving op is OK, False otherwise", false, 1);
}
