#pragma once
// What the client must hand on for what the unit sent, written from the wire
// meaning of each field and not through the client's codec, so that a fault in
// the codec shows as a difference:
//
//   unitmsg::Stats sent{.avg = 7};
//   std::string diff = DiffStats(client.GetTableData(), sent);   // "" when equal
//
// Each Diff returns its first difference as one line, or nothing.
#include <cstdint>
#include <string>

#include "records/AcqStartData.h"
#include "records/PrgsData.h"
#include "records/SettingsData.h"
#include "records/TableData.h"
#include "tests/support/unit/UnitMessages.h"

std::string DiffSettings(const SettingsData& got, const unitmsg::Settings& sent);
std::string DiffProgram(const PrgsData& got, const unitmsg::Program& sent);
std::string DiffAcqStart(const AcqStartData& got, const unitmsg::AcqStart& sent);
std::string DiffStats(const TableData& got, const unitmsg::Stats& sent);
// The two texts of a result, each as sent in its fixed width.
std::string DiffResultInfo(const TableData& got, const std::string& descr, const std::string& barcode);

// The peak text the client should show for the 20 bytes the unit sent: up to
// the first zero byte, printable ASCII with the backslash, the quote chosen
// for the text and every other byte escaped.
std::string PeakText(const std::string& sent20);

// The records an upload starts from, holding these values.
SettingsData SettingsRecord(const unitmsg::Settings& values);
PrgsData ProgramRecord(const unitmsg::Program& values);
