#include "records/AcqStartData.h"

AcqStartData::AcqStartData() {
    // Built field by field: room for all of them at once (records are made
    // by the hundred, a download builds 200 programs).
    field_array.reserve(10);
    using F = FieldType_e;
    const auto zero = std::int64_t{0};
    id_max = create_new_datafield(F::U32, "max", zero);
    id_min = create_new_datafield(F::U32, "min", zero);
    id_target = create_new_datafield(F::U32, "targ", zero);
    id_tol = create_new_datafield(F::U32, "tol", zero);
    id_screws = create_new_datafield(F::U16, "screws", zero);
    id_prgcurr = create_new_datafield(F::U32, "prgcurr", zero);
    id_unit = create_new_datafield(F::U32, "unit", zero);
    id_peak_or_track = create_new_datafield(F::U16, "mode peak or track or first peak (0/1/2)", zero);
    id_ttm_onoff = create_new_datafield(F::U8, "torque target mode On/Off", zero);
    id_trg_delay = create_new_datafield(F::U16, "trigger delay", zero);
}
