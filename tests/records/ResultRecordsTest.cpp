/*
 * Checks that result records hold wide and negative integers unchanged, apply the scale of a field
 * when read as a real, and do not share values between copies.
 */
#include "records/AcqStartData.h"
#include "records/TableData.h"

#include <gtest/gtest.h>

namespace {

// Values arrive from the wire wider than the declared widths; the records
// must keep them whole and signed.
TEST(ResultRecords, TableDataKeepsWireValuesWhole) {
    TableData t;
    t.set_datafield_value(t.id_cmk, -2500);
    t.set_datafield_value(t.id_prgcurr, std::int64_t{70000});
    t.set_datafield_value(t.id_unit, std::int64_t{4294967295});
    t.set_datafield_value(t.id_max, 12345);
    t.set_datafield_value(t.id_usl, 2000000);
    Bytes descr{'A', 'B', 'C'};
    descr.resize(31, 0);
    t.set_datafield_value(t.id_prg_descr, descr);
    // The scale belongs to the field: -2500 reads as -0.25 and 2000000 as 200.0, both divided by
    // 10000, while 12345 reads as 12.345, divided by 1000.
    EXPECT_EQ(t.get_datafield_real(t.id_cmk, true), -0.25);
    EXPECT_EQ(t.get_datafield_int(t.id_prgcurr), 70000);
    EXPECT_EQ(t.get_datafield_int(t.id_unit), 4294967295);
    EXPECT_EQ(t.get_datafield_real(t.id_max, true), 12.345);
    EXPECT_EQ(t.get_datafield_real(t.id_usl, true), 200.0);
    // The 28 padding zeros must be gone from the text.
    EXPECT_EQ(t.get_datafield_value(t.id_prg_descr, true), FieldValue(std::string("ABC")));
}

TEST(ResultRecords, CopiesAreIndependent) {
    TableData a;
    a.set_datafield_value(a.id_ok, 3);
    TableData b = a;
    // Changing the source after the copy would reveal shared storage.
    a.set_datafield_value(a.id_ok, 4);
    EXPECT_EQ(b.get_datafield_int(b.id_ok), 3);
    AcqStartData s;
    s.set_datafield_value(s.id_trg_delay, 250);
    AcqStartData c = s;
    EXPECT_EQ(c, s);
    EXPECT_EQ(c.get_datafield_int(c.id_trg_delay), 250);
}

}  // namespace
