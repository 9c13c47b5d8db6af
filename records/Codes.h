#pragma once
// Messages between the main window and the worker, and the queue that carries
// them. A message carries values only: small items by value, large records as
// immutable shared values, so neither thread ever sees an object that the
// other one writes, and a record is copied once (into the message) at most.
//
//     // sending: a record given by value is wrapped once into a shared value
//     g_queue.put(make_message(QCode_e::CONNECTED, ip, settings));
//     g_queue.put(make_message(QCode_e::APPEND_SAMPLES, measure_id, std::move(samples)));
//
//     // receiving: take items by position (1 = first payload item)
//     Message m = *g_queue.get_nowait();
//     const std::string& ip = m.get<std::string>(1);
//     const SettingsData& s = m.get<SettingsData>(2);   // read in place
//     Shared<SettingsData> keep = m.share<SettingsData>(2);  // keep without a copy
//     SettingsData mine = m.take<SettingsData>(2);      // a copy of one's own to edit
//     std::int64_t n = m.get_int(1);                    // bool, integer or real
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "records/DataBlock.h"
#include "records/PrgsData.h"
#include "records/SettingsData.h"
#include "records/TableData.h"

namespace qcode {
// Compares equal to its integer value.
enum QCode_e : int {
    NONE = -1,
    CONNECT = 0,
    DISCONNECT = 1,
    CONNECTED = 2,
    // DISCONNECTED and CONNECTION_FAILED (worker to main window) end a run. A
    // run that ends with a transfer under way adds three items after the usual
    // ones (none for DISCONNECTED, the address for CONNECTION_FAILED): the
    // transfer's command, DOWNLOAD_FROM_UNIT or UPLOAD_TO_UNIT; how far it
    // came: the programs received, or the programs the unit acknowledged; and
    // 1 when its request reached the unit, 0 when the run ended before it did.
    DISCONNECTED = 3,
    CONNECTION_FAILED = 4,
    DISCONNECTION_FAILED = 5,
    WORKER_STOP = 6,
    WORKER_SLEEP = 7,
    DOWNLOAD_FROM_UNIT = 8,
    DOWNLOADED_DATA_AVAILABLE = 9,
    DOWNLOADED_DATA_CONSUMED = 10,
    UPLOAD_TO_UNIT = 11,
    UPLOAD_TO_UNIT_ENDED = 12,
    APPEND_SAMPLES = 13,
    APPEND_TABLE_DATA = 14,
    APPEND_TQ_MIN_AND_MAX = 15,
    PROGRESS = 16,
    UPLOAD_FORBIDDEN = 17,
    WINDUP_MEASURE_ID = 18,
    DOWNLOAD_NOT_READY = 19,
    UPLOAD_NOT_READY = 20,
    RESET_SCREW_FROM_UNIT = 21,
    RESET_PRG_FROM_UNIT = 22,
    RESET_DONE = 23,
    INCOMPATIBLE_FW_MINOR = 24,
    INCOMPATIBLE_FW_MAJOR = 25,
    UNKNOWN_UNIT = 26,
    TQ_MAX_AS_STR = 27,
    UNKNOWN = 28,
    // Worker to main window: item 1 the address, item 2 the number of programs
    // that never arrived. The download was not used and the link is closed.
    DOWNLOAD_INCOMPLETE = 29,
};
}  // namespace qcode
using qcode::QCode_e;

// Name of a code ("APPEND_SAMPLES"), "?" for a value outside the enumeration.
const char* qcode_name(int code);

// One torque sample: number counted from 1, torque in cNm, seconds since the
// acquisition's first timed word. The unit sends torques in thousandths of a
// cNm: SAMPLE_CNM_DECIMALS decimals, which a sample keeps in every unit.
inline constexpr int SAMPLE_CNM_DECIMALS = 3;
struct Sample {
    std::int64_t number = 0;
    double torque = 0.0;
    double seconds = 0.0;
    bool operator==(const Sample&) const = default;
};

// An immutable record shared between the sender and every receiver.
template <class T>
using Shared = std::shared_ptr<const T>;

// The records that travel as shared values.
template <class T>
inline constexpr bool is_shared_record_v =
    std::is_same_v<T, SettingsData> || std::is_same_v<T, PrgsData> || std::is_same_v<T, TableData> ||
    std::is_same_v<T, std::vector<PrgsData>>;

using MsgValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, Shared<SettingsData>,
                              Shared<PrgsData>, Shared<TableData>, Shared<std::vector<PrgsData>>,
                              std::vector<Sample>, std::vector<double>>;

// One payload item. Integer literals select std::int64_t and string literals
// std::string; a record given by value becomes a shared value. The seven
// numbers of APPEND_TABLE_DATA travel as std::vector<double> (the two integers
// among them are exact there).
struct MsgItem : MsgValue {
    MsgItem() = default;
    template <class T>
        requires(!is_shared_record_v<std::remove_cvref_t<T>> && !std::is_same_v<std::remove_cvref_t<T>, MsgItem> &&
                 std::is_constructible_v<MsgValue, T>)
    MsgItem(T&& value)  // NOLINT(google-explicit-constructor): items are built from plain values
        : MsgValue(std::forward<T>(value)) {}
    template <class T>
        requires is_shared_record_v<std::remove_cvref_t<T>>
    MsgItem(T&& record)  // NOLINT(google-explicit-constructor): items are built from plain values
        : MsgValue(Shared<std::remove_cvref_t<T>>(
              std::make_shared<const std::remove_cvref_t<T>>(std::forward<T>(record)))) {}
};

// A message: its code (item 0) and its payload items. Positions count as in
// the message table: item 1 is the first payload item.
struct Message {
    QCode_e code = QCode_e::NONE;
    std::vector<MsgItem> payload;

    Message() = default;
    explicit Message(QCode_e c, std::vector<MsgItem> items = {}) : code(c), payload(std::move(items)) {}

    // Number of items, the code included (CONNECT with its address is 2).
    std::size_t size() const { return payload.size() + 1; }
    // Item `pos` (1 = first payload item); std::out_of_range outside.
    const MsgItem& item(std::size_t pos) const;
    MsgItem& item(std::size_t pos);
    // Item `pos` as a T (a shared record read in place); std::bad_variant_access
    // when it holds another kind.
    template <class T>
    const T& get(std::size_t pos) const {
        if constexpr (is_shared_record_v<T>)
            return *share<T>(pos);
        else
            return std::get<T>(static_cast<const MsgValue&>(item(pos)));
    }
    // A shared record item, to keep beyond the message without a copy.
    template <class T>
        requires is_shared_record_v<T>
    Shared<T> share(std::size_t pos) const {
        const Shared<T>& p = std::get<Shared<T>>(static_cast<const MsgValue&>(item(pos)));
        if (!p) throw std::bad_variant_access();
        return p;
    }
    // A number item (bool, integer or real) as a double, or as an integer
    // (a real rounded to the nearest); std::bad_variant_access otherwise.
    // For items that senders may put either way (WORKER_SLEEP's 1 or 0.02).
    double get_real(std::size_t pos) const;
    std::int64_t get_int(std::size_t pos) const;
    // Item `pos` as a T of the receiver's own: moved out of the message, or for
    // a shared record a copy (others may still read the shared one).
    template <class T>
    T take(std::size_t pos) {
        if constexpr (is_shared_record_v<T>)
            return T(get<T>(pos));
        else
            return std::get<T>(static_cast<MsgValue&&>(std::move(item(pos))));
    }
};

// Builds a message from a code and its payload items.
template <class... Items>
Message make_message(QCode_e code, Items&&... items) {
    std::vector<MsgItem> v;
    v.reserve(sizeof...(items));
    (v.emplace_back(std::forward<Items>(items)), ...);
    return Message(code, std::move(v));
}

// Thread-safe FIFO. put never blocks and never drops: a bound, when set, is
// for the sender to respect. A sender that must not run ahead of its taker
// asks has_room() before producing more, and waits with wait_for_room().
//
//     g_queue.set_bound(50000);                  // the taker: what it handles in about a second
//     if (!g_queue.has_room(8)) g_queue.wait_for_room(std::chrono::milliseconds(5));  // the sender
class MessageQueue {
public:
    static constexpr std::size_t UNBOUNDED = static_cast<std::size_t>(-1);

    void put(Message m);
    // The oldest message, or no value at once when the queue is empty.
    std::optional<Message> get_nowait();
    // The oldest message, waiting up to `timeout` for one; wakes as soon as a
    // message is put. No value when none came in time.
    std::optional<Message> get(std::chrono::milliseconds timeout);
    std::size_t qsize() const;
    bool empty() const;
    // Drops every waiting message; returns how many.
    std::size_t clear();

    // The most messages a sender should let wait; UNBOUNDED (the default) for none.
    void set_bound(std::size_t max_messages);
    std::size_t bound() const { return _bound.load(std::memory_order_relaxed); }
    // True when `more` further messages keep the queue within its bound.
    bool has_room(std::size_t more = 1) const;
    // Waits up to `timeout` for has_room(more); wakes as soon as a take makes
    // room. Returns has_room(more).
    bool wait_for_room(std::chrono::milliseconds timeout, std::size_t more = 1);

private:
    static constexpr int SPIN_LOOKS = 64;
    std::optional<Message> _pop_locked();
    bool _room_for(std::size_t count, std::size_t more) const;

    mutable std::mutex _mtx;
    std::condition_variable _cv;
    std::condition_variable _room_cv;
    std::deque<Message> _items;
    // The number of items, read without the lock so that a taker polling an
    // empty queue (once per pass of a busy loop) takes no lock.
    std::atomic<std::size_t> _count{0};
    // The last blocking take found a message (see get).
    std::atomic<bool> _streaming{false};
    std::atomic<std::size_t> _bound{UNBOUNDED};
    // Senders waiting for room (under _mtx): a take wakes them only then.
    int _room_waiters = 0;
    std::size_t _room_wanted = 0;
};
