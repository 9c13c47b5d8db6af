/*
 * Carries messages from sending to taking threads through a deque guarded by one mutex, and gives
 * checked access to their items. A put appends, copies the queue's size into an atomic count and
 * wakes one taker; both kinds of take end in the same locked pop, which refreshes the count and
 * wakes senders waiting for room. The atomic count only serves quick looks without the lock, and
 * the deque itself is examined again under the lock before anything is removed.
 */
#include "records/Codes.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>

const char* qcode_name(int code) {
    // Indexed directly by the code's value, so the order here must follow the enumeration from 0
    // to 29 without gaps.
    static constexpr const char* names[] = {
        "CONNECT",           "DISCONNECT",        "CONNECTED",
        "DISCONNECTED",      "CONNECTION_FAILED", "DISCONNECTION_FAILED",
        "WORKER_STOP",       "WORKER_SLEEP",      "DOWNLOAD_FROM_UNIT",
        "DOWNLOADED_DATA_AVAILABLE", "DOWNLOADED_DATA_CONSUMED", "UPLOAD_TO_UNIT",
        "UPLOAD_TO_UNIT_ENDED", "APPEND_SAMPLES", "APPEND_TABLE_DATA",
        "APPEND_TQ_MIN_AND_MAX", "PROGRESS",      "UPLOAD_FORBIDDEN",
        "WINDUP_MEASURE_ID", "DOWNLOAD_NOT_READY", "UPLOAD_NOT_READY",
        "RESET_SCREW_FROM_UNIT", "RESET_PRG_FROM_UNIT", "RESET_DONE",
        "INCOMPATIBLE_FW_MINOR", "INCOMPATIBLE_FW_MAJOR", "UNKNOWN_UNIT",
        "TQ_MAX_AS_STR",     "UNKNOWN",           "DOWNLOAD_INCOMPLETE",
    };
    if (code == QCode_e::NONE) return "NONE";
    if (code < 0 || code > QCode_e::DOWNLOAD_INCOMPLETE) return "?";
    return names[code];
}

const MsgItem& Message::item(std::size_t pos) const {
    // Position 0 belongs to the code, and letting it through would wrap pos - 1 to a huge index.
    if (pos == 0 || pos > payload.size())
        throw std::out_of_range("message " + std::string(qcode_name(code)) + " has no item " + std::to_string(pos));
    return payload[pos - 1];
}

MsgItem& Message::item(std::size_t pos) {
    return const_cast<MsgItem&>(static_cast<const Message&>(*this).item(pos));
}

namespace {
// Checks the kind first so that text or a record gives std::bad_variant_access, not the
// FieldKindError of the value helpers.
FieldValue as_number(const MsgItem& it) {
    if (const auto* b = std::get_if<bool>(&it)) return *b;
    if (const auto* i = std::get_if<std::int64_t>(&it)) return *i;
    if (const auto* d = std::get_if<double>(&it)) return *d;
    throw std::bad_variant_access();
}
}  // namespace

double Message::get_real(std::size_t pos) const { return value_to_real(as_number(item(pos))); }

std::int64_t Message::get_int(std::size_t pos) const { return value_to_int(as_number(item(pos))); }

void MessageQueue::put(Message m) {
    {
        std::lock_guard lock(_mtx);
        _items.push_back(std::move(m));
        // Stored while the lock is held, so that counts from concurrent puts and takes cannot land
        // out of order.
        _count.store(_items.size(), std::memory_order_release);
    }
    _cv.notify_one();
}

// The caller holds _mtx and has seen that _items is not empty; front() on an empty deque is
// undefined.
std::optional<Message> MessageQueue::_pop_locked() {
    Message m = std::move(_items.front());
    _items.pop_front();
    _count.store(_items.size(), std::memory_order_release);
    // Wakes a waiting sender once, when there is the room it waits for, not
    // at every take.
    if (_room_waiters > 0 && _room_for(_items.size(), _room_wanted)) _room_cv.notify_all();
    return m;
}

std::optional<Message> MessageQueue::get_nowait() {
    if (_count.load(std::memory_order_acquire) == 0) return std::nullopt;
    std::lock_guard lock(_mtx);
    // Another taker may have emptied the queue between the look at the count and the lock.
    if (_items.empty()) return std::nullopt;
    return _pop_locked();
}

std::optional<Message> MessageQueue::get(std::chrono::milliseconds timeout) {
    // A taker that follows a stream finds the next message a moment later
    // most of the time: looking for it briefly before sleeping spares the
    // sender a wake-up call per message. A taker whose last wait came to
    // nothing is not following one, and sleeps at once.
    if (timeout.count() > 0 && _streaming.load(std::memory_order_relaxed)) {
        for (int i = 0; i < SPIN_LOOKS && _count.load(std::memory_order_acquire) == 0; ++i) std::this_thread::yield();
    }
    std::unique_lock lock(_mtx);
    // The predicate is tested before sleeping and after each wake-up, so a message already there
    // is taken at once and a spurious wake-up returns nothing early.
    const bool got = _cv.wait_for(lock, timeout, [this] { return !_items.empty(); });
    _streaming.store(got, std::memory_order_relaxed);
    if (!got) return std::nullopt;
    return _pop_locked();
}

std::size_t MessageQueue::qsize() const {
    std::lock_guard lock(_mtx);
    return _items.size();
}

bool MessageQueue::empty() const { return qsize() == 0; }

std::size_t MessageQueue::clear() {
    std::lock_guard lock(_mtx);
    const std::size_t n = _items.size();
    _items.clear();
    _count.store(0, std::memory_order_release);
    if (_room_waiters > 0) _room_cv.notify_all();
    return n;
}

void MessageQueue::set_bound(std::size_t max_messages) {
    {
        // Changing the bound under the lock keeps a sender from missing the wake-up between
        // testing for room and falling asleep.
        std::lock_guard lock(_mtx);
        _bound.store(max_messages, std::memory_order_relaxed);
    }
    _room_cv.notify_all();
}

bool MessageQueue::_room_for(std::size_t count, std::size_t more) const {
    const std::size_t b = _bound.load(std::memory_order_relaxed);
    // Subtracting avoids the overflow that count + more could have. With a bound of 10 and 8 more
    // messages, at most 2 may be waiting.
    return more <= b && count <= b - more;
}

bool MessageQueue::has_room(std::size_t more) const {
    return _room_for(_count.load(std::memory_order_acquire), more);
}

bool MessageQueue::wait_for_room(std::chrono::milliseconds timeout, std::size_t more) {
    if (has_room(more)) return true;
    std::unique_lock lock(_mtx);
    ++_room_waiters;
    // Keeps the smallest request: with senders waiting for 8 and 3, a take wakes both once 3 fit,
    // and each tests its own need again. The first waiter replaces the value left by earlier ones.
    _room_wanted = _room_waiters == 1 ? more : std::min(_room_wanted, more);
    const bool room = _room_cv.wait_for(lock, timeout, [&] { return _room_for(_items.size(), more); });
    --_room_waiters;
    return room;
}
