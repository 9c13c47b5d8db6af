/*
 * Builds messages from a code and a list of items, passes them through a MessageQueue and reads
 * them back by position and type. Records inside a message are shared, so copying the message
 * stays cheap, while take gives the receiver a copy of its own to change. The queue is tried from
 * one thread for order and clearing, and from several for waking and loss.
 */
#include "records/Codes.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The code counts towards size but cannot be read with item(0), so one argument gives size 2.
// get_real and get_int convert between whole and real numbers; text is refused.
TEST(Codes, MessageItemsCountFromOne) {
    const Message m = make_message(QCode_e::CONNECT, "192.168.0.10");
    EXPECT_EQ(m.code, 0);
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m.get<std::string>(1), "192.168.0.10");
    EXPECT_THROW(m.item(0), std::out_of_range);
    EXPECT_THROW(m.item(2), std::out_of_range);
    EXPECT_THROW(m.get<std::int64_t>(1), std::bad_variant_access);
    EXPECT_EQ(Message(QCode_e::DISCONNECT).size(), 1u);
    EXPECT_EQ(make_message(QCode_e::WORKER_SLEEP, 1).get_real(1), 1.0);
    EXPECT_EQ(make_message(QCode_e::WORKER_SLEEP, 0.02).get_real(1), 0.02);
    EXPECT_EQ(make_message(QCode_e::PROGRESS, 201.0).get_int(1), 201);
    EXPECT_THROW(m.get_real(1), std::bad_variant_access);
    EXPECT_STREQ(qcode_name(QCode_e::TQ_MAX_AS_STR), "TQ_MAX_AS_STR");
    EXPECT_STREQ(qcode_name(-1), "NONE");
    EXPECT_STREQ(qcode_name(29), "DOWNLOAD_INCOMPLETE");
    EXPECT_STREQ(qcode_name(30), "?");
}

// The sender goes on writing its own records after sending; the receiver
// must still see the values as they were sent.
TEST(Codes, MessagesCarryCopiesNotTheSendersRecords) {
    SettingsData settings;
    std::vector<PrgsData> prgs(PRGS_NUM);
    std::vector<MsgItem> items{settings};
    for (const auto& p : prgs) items.emplace_back(p);
    MessageQueue q;
    q.put(Message(QCode_e::UPLOAD_TO_UNIT, std::move(items)));
    TableData tbl;
    tbl.set_datafield_value(tbl.id_actual, 12345);
    q.put(make_message(QCode_e::APPEND_TABLE_DATA, 3, tbl, std::vector<double>{1.2, -0.25, 20.1, 0.3, 12.345, 7, 2},
                       true));

    settings.set_datafield_value(settings.id_passcode, 9999);
    prgs[199].set_datafield_value(prgs[199].id_tqtarg, 1);
    tbl.set_datafield_value(tbl.id_actual, 0);

    Message up = *q.get_nowait();
    // One code, one settings record and 200 PrgsData make 202, so prgs[i] is item i + 2 and
    // prgs[199] is item 201.
    EXPECT_EQ(up.size(), 202u);
    EXPECT_EQ(up.get<SettingsData>(1).get_datafield_int(settings.id_passcode), 0);
    EXPECT_EQ(up.get<PrgsData>(201).get_datafield_int(prgs[199].id_tqtarg), 200000);
    Message res = *q.get_nowait();
    EXPECT_EQ(res.size(), 5u);
    const TableData got = res.take<TableData>(2);
    // 12345 is held in thousandths and reads as 12.345 with division on.
    EXPECT_EQ(got.get_datafield_real(got.id_actual, true), 12.345);
    EXPECT_EQ(res.get<std::vector<double>>(3).size(), 7u);
}

// A record travels as one shared value: copying the message or keeping the
// record copies no record, and a receiver's own copy leaves the shared one as
// it was for every other reader.
TEST(Codes, RecordsTravelAsOneSharedValue) {
    std::vector<PrgsData> prgs(PRGS_NUM);
    const Message sent = make_message(QCode_e::DOWNLOADED_DATA_AVAILABLE, SettingsData{}, std::move(prgs));
    Message copy = sent;
    const Shared<std::vector<PrgsData>> kept = copy.share<std::vector<PrgsData>>(2);
    EXPECT_EQ(kept.get(), &sent.get<std::vector<PrgsData>>(2));
    // sent, copy and kept all refer to the same value here, so take must hand out a separate one.
    std::vector<PrgsData> mine = copy.take<std::vector<PrgsData>>(2);
    mine[0].set_datafield_value(mine[0].id_tqtarg, 1);
    EXPECT_NE(sent.get<std::vector<PrgsData>>(2)[0].get_datafield_int(mine[0].id_tqtarg), 1);
    EXPECT_THROW(sent.share<TableData>(1), std::bad_variant_access);
    EXPECT_THROW(sent.get<std::string>(1), std::bad_variant_access);
}

TEST(Codes, QueueIsFifoAndClears) {
    MessageQueue q;
    EXPECT_TRUE(q.empty());
    EXPECT_FALSE(q.get_nowait().has_value());
    // A zero wait acts as a poll: it returns at once with no value.
    EXPECT_FALSE(q.get(0ms).has_value());
    for (int i = 0; i < 5; ++i) q.put(make_message(QCode_e::PROGRESS, i + 1));
    EXPECT_EQ(q.qsize(), 5u);
    EXPECT_EQ(q.get_nowait()->get<std::int64_t>(1), 1);
    EXPECT_EQ(q.get(0ms)->get<std::int64_t>(1), 2);
    EXPECT_EQ(q.clear(), 3u);
    EXPECT_TRUE(q.empty());
}

// A taker blocked on an empty queue wakes for a message put from another
// thread; the long time-out would fail the test by time, never pass it.
TEST(Codes, BlockedTakeWakesOnPut) {
    MessageQueue q;
    std::optional<Message> got;
    std::thread taker([&] { got = q.get(60s); });
    // The put may come before the taker starts to wait; the taker then gets the message at once,
    // and the test holds either way.
    q.put(make_message(QCode_e::WORKER_SLEEP, 0.02));
    taker.join();
    // The other thread writes got without a lock, so it may be read only after join.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->code, QCode_e::WORKER_SLEEP);
}

TEST(Codes, ManyProducersLoseNothingAndKeepEachOnesOrder) {
    MessageQueue q;
    constexpr int kPerProducer = 500;
    std::vector<std::thread> producers;
    for (int p = 0; p < 3; ++p)
        producers.emplace_back([&q, p] {
            for (int i = 0; i < kPerProducer; ++i)
                q.put(make_message(QCode_e::APPEND_SAMPLES, p, std::vector<Sample>{{i + 1, 1.0 * i, 0.001 * i}}));
        });
    std::vector<std::int64_t> next(3, 1);
    int taken = 0;
    while (taken < 3 * kPerProducer) {
        auto m = q.get(60s);
        ASSERT_TRUE(m.has_value());
        const auto p = m->get<std::int64_t>(1);
        // next[p] is the number due from producer p, starting at 1. Order between producers is
        // left open.
        EXPECT_EQ(m->get<std::vector<Sample>>(2).front().number, next[static_cast<std::size_t>(p)]++);
        ++taken;
    }
    for (auto& t : producers) t.join();
    // After the join no producer can add more, so an empty queue means no message came twice.
    EXPECT_TRUE(q.empty());
}

}  // namespace
