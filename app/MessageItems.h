#pragma once
// The records that travel in messages, read and built in one place, so the
// handlers do not depend on how a message holds them.
#include <cstddef>
#include <vector>

#include "records/Codes.h"
#include "records/PrgsData.h"
#include "records/SettingsData.h"

inline const SettingsData& settings_item(const Message& m, std::size_t pos) { return m.get<SettingsData>(pos); }

inline const std::vector<PrgsData>& programs_item(const Message& m, std::size_t pos) {
    return m.get<std::vector<PrgsData>>(pos);
}

// UPLOAD_TO_UNIT with copies of the records as they stand now: the settings,
// then the programs in program order.
inline Message upload_message(const SettingsData& settings, const std::vector<PrgsData>& programs) {
    std::vector<MsgItem> items;
    items.reserve(programs.size() + 1);
    items.emplace_back(settings);
    for (const PrgsData& p : programs) items.emplace_back(p);
    return Message(QCode_e::UPLOAD_TO_UNIT, std::move(items));
}
