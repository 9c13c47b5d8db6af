#pragma once
// A list of plain values that grows at its end without copying what it holds.
//
//   plot::GrowingArray<double> t;
//   t.push_back(0.25);                       // or t.append(std::span(batch))
//   std::span<const double> all = t;         // reads like a vector: t[i], t.size(), t.back()
//   t == std::vector<double>{0.25};          // compares with a vector, element by element
//   std::vector<double> copy = t.to_vector();
//
// A std::vector that doubles copies every element into fresh memory and
// touches every page of it once more; at tens of millions of samples that is
// a stall of a second inside one message. This list grows with realloc while
// small; past a few MiB it moves once into a mapping of its own, reserved far
// beyond its size (address space only: a page costs memory when first
// written), and from then on grows where it stands. A moved mapping would
// have every page of it fault again when next read, a stall of tens of
// milliseconds in whatever drawing reads it first; large pages, where the
// system gives them, make the faults and the address lookups of a long curve
// 512 times fewer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <initializer_list>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace plot {

template <typename T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "the values are moved as bytes");

public:
    GrowingArray() = default;
    GrowingArray(std::initializer_list<T> values) { append(std::span<const T>(values.begin(), values.size())); }
    explicit GrowingArray(std::span<const T> values) { append(values); }
    GrowingArray(const GrowingArray& other) { append(other); }
    GrowingArray(GrowingArray&& other) noexcept
        : _data(std::exchange(other._data, nullptr)),
          _size(std::exchange(other._size, 0)),
          _capacity(std::exchange(other._capacity, 0)),
          _mapped(std::exchange(other._mapped, 0)) {}
    GrowingArray& operator=(const GrowingArray& other) {
        if (this != &other) assign(other);
        return *this;
    }
    GrowingArray& operator=(GrowingArray&& other) noexcept {
        if (this != &other) {
            release();
            _data = std::exchange(other._data, nullptr);
            _size = std::exchange(other._size, 0);
            _capacity = std::exchange(other._capacity, 0);
            _mapped = std::exchange(other._mapped, 0);
        }
        return *this;
    }
    ~GrowingArray() { release(); }
    void swap(GrowingArray& other) noexcept {
        std::swap(_data, other._data);
        std::swap(_size, other._size);
        std::swap(_capacity, other._capacity);
        std::swap(_mapped, other._mapped);
    }

    std::size_t size() const { return _size; }
    std::size_t capacity() const { return _capacity; }
    bool empty() const { return _size == 0; }
    const T* data() const { return _data; }
    T* data() { return _data; }
    const T* begin() const { return _data; }
    const T* end() const { return _data + _size; }
    T* begin() { return _data; }
    T* end() { return _data + _size; }
    const T& operator[](std::size_t i) const { return _data[i]; }
    T& operator[](std::size_t i) { return _data[i]; }
    const T& front() const { return _data[0]; }
    const T& back() const { return _data[_size - 1]; }
    std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }

    void push_back(const T& value) {
        if (_size == _capacity) grow_to(_size + 1);
        _data[_size++] = value;
    }
    void append(std::span<const T> values) {
        if (values.empty()) return;
        if (_size + values.size() > _capacity) {
            if (values.data() >= _data && values.data() < _data + _size) {  // its own values
                const std::size_t at = static_cast<std::size_t>(values.data() - _data);
                grow_to(_size + values.size());
                values = std::span<const T>(_data + at, values.size());
            } else {
                grow_to(_size + values.size());
            }
        }
        std::memcpy(_data + _size, values.data(), values.size() * sizeof(T));
        _size += values.size();
    }
    void assign(std::span<const T> values) {
        _size = 0;
        append(values);
    }
    void erase_at(std::size_t i) {
        std::memmove(_data + i, _data + i + 1, (_size - i - 1) * sizeof(T));
        --_size;
    }
    void clear() { _size = 0; }
    // Gives back the room kept for growth; an empty list gives back all.
    void shrink_to_fit() {
        if (_size == _capacity) return;
        if (_size == 0) {
            release();
            _data = nullptr;
            _capacity = _mapped = 0;
            return;
        }
        if (_mapped) {
            // The pages beyond the values go back; the values stay where they are.
            const std::size_t keep = round_up(_size * sizeof(T), kPage);
            if (keep < _mapped) {
                munmap(reinterpret_cast<char*>(_data) + keep, _mapped - keep);
                _mapped = keep;
                _capacity = keep / sizeof(T);
            }
            return;
        }
        if (void* p = std::realloc(_data, _size * sizeof(T))) {
            _data = static_cast<T*>(p);
            _capacity = _size;
        }
    }

    friend bool operator==(const GrowingArray& a, const GrowingArray& b) { return std::ranges::equal(a, b); }
    friend bool operator==(const GrowingArray& a, const std::vector<T>& b) { return std::ranges::equal(a, b); }

private:
    static constexpr std::size_t kPage = 4096;
    static constexpr std::size_t kLargePage = std::size_t{2} << 20;
    static constexpr std::size_t kMapFrom = std::size_t{4} << 20;        // bytes
    static constexpr std::size_t kReserveLeast = std::size_t{1} << 30;  // bytes of address space

    static std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

    void grow_to(std::size_t least) {
        const std::size_t capacity = std::max({least, _capacity * 2, std::size_t{16}});
        if (_mapped || capacity * sizeof(T) >= kMapFrom) {
            grow_mapped(least * sizeof(T));
            return;
        }
        void* p = std::realloc(_data, capacity * sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        _data = static_cast<T*>(p);
        _capacity = capacity;
    }

    // Address space for `bytes`, on a large-page boundary; nullptr when the
    // system refuses it.
    static void* reserve(std::size_t bytes) {
        void* p = mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                       -1, 0);
        if (p == MAP_FAILED) return nullptr;
        char* start = static_cast<char*>(p);
        char* aligned = reinterpret_cast<char*>(round_up(reinterpret_cast<std::uintptr_t>(start), kLargePage));
        if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
        const std::size_t tail = static_cast<std::size_t>(start + bytes + kLargePage - (aligned + bytes));
        if (tail > 0) munmap(aligned + bytes, tail);
#ifdef MADV_HUGEPAGE
        madvise(aligned, bytes, MADV_HUGEPAGE);  // a hint: without large pages all still works
#endif
        return aligned;
    }

    void grow_mapped(std::size_t least_bytes) {
        std::size_t bytes = round_up(std::max(kReserveLeast, least_bytes * 4), kLargePage);
        void* p = nullptr;
        if (_mapped) {
            // Beyond even the reservation: the mapping moves, once in a long while.
            p = mremap(_data, _mapped, bytes, MREMAP_MAYMOVE);
            if (p == MAP_FAILED) throw std::bad_alloc();
        } else {
            p = reserve(bytes);
            if (p == nullptr) {  // a system that counts address space as memory
                bytes = round_up(least_bytes * 2, kLargePage);
                p = reserve(bytes);
                if (p == nullptr) throw std::bad_alloc();
            }
            if (_size > 0) std::memcpy(p, _data, _size * sizeof(T));
            std::free(_data);
        }
        _data = static_cast<T*>(p);
        _mapped = bytes;
        _capacity = bytes / sizeof(T);
    }

    void release() noexcept {
        if (_mapped)
            munmap(_data, _mapped);
        else
            std::free(_data);
    }

    T* _data = nullptr;
    std::size_t _size = 0;
    std::size_t _capacity = 0;
    std::size_t _mapped = 0;  // bytes of the list's own mapping; 0 while it lives in the heap
};

}  // namespace plot
