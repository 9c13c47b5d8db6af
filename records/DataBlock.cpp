/*
 * Stores records as ordered fields and converts their values between numbers, text and
 * little-endian bytes. A field's id is its index in field_array, handed out by the two create
 * methods, and the accessors rely on that match. Multipliers act only when a value is set or read
 * with the flag for it; packing and unpacking work on the stored, already scaled number. Packing
 * goes through the range-checked conversion to an unsigned integer at the end, while the typed
 * reads pass the stored value to the shared value helpers.
 */
#include "records/DataBlock.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <string>

#include "records/NumFormat.h"

DataField::DataField(FieldType_e type_, int byte_size_, std::string description_, FieldValue value_,
                     std::int64_t multiplier_)
    : type(type_), byte_size(byte_size_), description(std::move(description_)), multiplier(multiplier_),
      value(std::move(value_)) {}

namespace {

// Fields of these types ignore their multiplier both when set and when read.
bool is_text_or_flag(FieldType_e t) { return t == FieldType_e::STRING || t == FieldType_e::BOOLEAN; }

int width_of(FieldType_e t) {
    switch (t) {
        case FieldType_e::U8:
        case FieldType_e::S8:
        case FieldType_e::BOOLEAN:
            return 1;
        case FieldType_e::U16:
        case FieldType_e::S16:
            return 2;
        case FieldType_e::U32:
        case FieldType_e::S32:
        case FieldType_e::FLOAT:
            return 4;
        default:
            // Covers STRING, whose width the caller must give, and unknown types;
            // create_new_datafield refuses both.
            return -1;
    }
}

std::string bytes_before_zero(const Bytes& b) {
    std::string out;
    for (std::uint8_t c : b) {
        if (c == 0) break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// A product that leaves the int64 range becomes a real, which packing then
// refuses; the value never wraps around.
FieldValue scaled(const FieldValue& v, std::int64_t m) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        std::int64_t out;
        if (__builtin_mul_overflow(*i, m, &out)) return static_cast<double>(*i) * static_cast<double>(m);
        return out;
    }
    // A boolean scales as 1 or 0, so true with a multiplier of 10000 becomes the integer 10000.
    if (const auto* b = std::get_if<bool>(&v)) return static_cast<std::int64_t>(*b ? m : 0);
    if (const auto* d = std::get_if<double>(&v)) return *d * static_cast<double>(m);
    throw FieldKindError("cannot scale a value that is not a number");
}

}  // namespace

// Looks the field up by position, so erasing or reordering entries of field_array would make
// existing ids reach other fields.
const DataField& DataBlock::field(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= field_array.size())
        throw std::out_of_range("field id " + std::to_string(id) + " out of range");
    return field_array[static_cast<std::size_t>(id)];
}

DataField& DataBlock::field(int id) {
    return const_cast<DataField&>(static_cast<const DataBlock&>(*this).field(id));
}

int DataBlock::create_new_datafield(FieldType_e type, std::string descr, FieldValue value, std::int64_t multiplier) {
    const int width = width_of(type);
    // Refused before anything is changed, so the next field created still gets the next free id.
    if (width < 0) return -1;
    const int id = field_id;
    field_array.emplace_back(type, width, std::move(descr), std::move(value), multiplier);
    field_array.back().field_id = id;
    ++field_id;
    return id;
}

int DataBlock::create_new_stringfield(std::string descr, int byte_size, FieldValue value) {
    const int id = field_id;
    // A multiplier of 1 is only a filler here, since text is not scaled. The size is stored
    // unchecked, and a negative one makes packing return no value.
    field_array.emplace_back(FieldType_e::STRING, byte_size, std::move(descr), std::move(value), 1);
    field_array.back().field_id = id;
    ++field_id;
    return id;
}

void DataBlock::set_datafield_value(int id, FieldValue value, bool apply_multiplier) {
    DataField& f = field(id);
    f.value = std::move(value);
    // For example, 1.5 with a multiplier of 10000 is stored as the real 15000.0, and the integer 2
    // as the integer 20000.
    if (apply_multiplier && !is_text_or_flag(f.type)) f.value = scaled(f.value, f.multiplier);
}

FieldValue DataBlock::get_datafield_value(int id, bool divide_by_multiplier) const {
    const DataField& f = field(id);
    if (divide_by_multiplier && !is_text_or_flag(f.type)) {
        if (!is_number(f.value)) throw FieldKindError("cannot divide a value that is not a number");
        // Divides as reals even when an integer is stored: 15000 with a multiplier of 10000 gives
        // 1.5.
        return value_to_real(f.value) / static_cast<double>(f.multiplier);
    }
    if (f.type == FieldType_e::STRING) {
        // Only byte strings are cut at a zero byte; a value held as std::string falls through and
        // keeps its zero characters.
        if (const auto* b = std::get_if<Bytes>(&f.value)) return bytes_before_zero(*b);
    }
    return f.value;
}

std::int64_t DataBlock::get_datafield_multiplier(int id) const { return field(id).multiplier; }
int DataBlock::get_datafield_size(int id) const { return field(id).byte_size; }
FieldType_e DataBlock::get_datafield_type(int id) const { return field(id).type; }
void DataBlock::set_datafield_size(int id, int byte_size) { field(id).byte_size = byte_size; }

std::optional<Bytes> DataBlock::get_datafield_value_as_bytearray(int id) const {
    // Tests the id here instead of calling field(), which would throw for an unknown one.
    if (id < 0 || static_cast<std::size_t>(id) >= field_array.size()) return std::nullopt;
    const DataField& f = field_array[static_cast<std::size_t>(id)];
    if (f.byte_size < 0) return std::nullopt;
    const auto size = static_cast<std::size_t>(f.byte_size);
    switch (f.type) {
        case FieldType_e::BOOLEAN: {
            // Only false, 0 and 0.0 pack as 0x00. Other contents, no value and empty text
            // included, pack as 0xFF, which differs from value_to_bool. The result is one byte
            // whatever byte_size says.
            bool is_false = false;
            if (const auto* b = std::get_if<bool>(&f.value)) is_false = !*b;
            else if (const auto* i = std::get_if<std::int64_t>(&f.value)) is_false = *i == 0;
            else if (const auto* d = std::get_if<double>(&f.value)) is_false = *d == 0.0;
            return Bytes{static_cast<std::uint8_t>(is_false ? 0x00 : 0xFF)};
        }
        case FieldType_e::STRING: {
            // Reading through get_datafield_value turns a byte string into text first, so both
            // forms of text are packed by the same code.
            const FieldValue text = get_datafield_value(id);
            const auto* s = std::get_if<std::string>(&text);
            if (s == nullptr) {
                std::cout << "get_datafield_value_as_bytearray: field " << id << " (" << f.description
                          << ") holds no text" << std::endl;
                return std::nullopt;
            }
            // Starts from zeros so that short text is padded: "AB" in 4 bytes gives 41 42 00 00.
            // Longer text is cut, and text that fills the field has no closing zero.
            Bytes out(size, 0x00);
            for (std::size_t i = 0; i < size && i < s->size(); ++i) out[i] = static_cast<std::uint8_t>((*s)[i]);
            return out;
        }
        default: {
            if (!is_number(f.value)) {
                std::cout << "get_datafield_value_as_bytearray: field " << id << " (" << f.description
                          << ") holds no number" << std::endl;
                return std::nullopt;
            }
            Bytes out;
            out.reserve(size);
            // Signed and FLOAT fields take this unsigned path too: a negative number throws, and a
            // real is packed as its rounded integer, not as floating-point bits. In 4 bytes,
            // 15000.4 becomes 15000, giving 98 3A 00 00.
            append_uint_le(out, field_value_to_uint(f.value, f.byte_size), f.byte_size);
            return out;
        }
    }
}

Bytes& DataBlock::append_datafield_bytes_to_bytearray(int id, Bytes& byte_array) const {
    // A field without bytes adds nothing, not even padding, so whatever is appended next starts
    // where this field would have.
    if (auto bytes = get_datafield_value_as_bytearray(id)) byte_array.insert(byte_array.end(), bytes->begin(), bytes->end());
    return byte_array;
}

void DataBlock::set_datafield_value_from_bytearray(int id, std::span<const std::uint8_t> byte_array) {
    if (id < 0 || static_cast<std::size_t>(id) >= field_array.size()) return;
    DataField& f = field_array[static_cast<std::size_t>(id)];
    switch (f.type) {
        case FieldType_e::BOOLEAN:
            if (byte_array.empty()) {
                std::cout << "set_datafield_value_from_bytearray Index Error" << std::endl;
                return;
            }
            // Any nonzero first byte counts as true, and further bytes are ignored.
            f.value = byte_array[0] != 0x00;
            return;
        case FieldType_e::STRING:
            // Zero padding stays in the text: unpacking 41 42 00 00 gives four characters, not
            // "AB".
            f.value = std::string(byte_array.begin(), byte_array.end());
            return;
        default:
            // The length of the span decides how much is read, not the field's byte_size, and the
            // result is an unsigned integer even for signed and FLOAT fields. If the conversion
            // throws, the old value stays.
            f.value = bytes_to_uint_le(byte_array);
            return;
    }
}

double DataBlock::get_datafield_real(int id, bool divide_by_multiplier) const {
    return value_to_real(get_datafield_value(id, divide_by_multiplier));
}
// Reads the stored number without dividing, so a scaled field gives its scaled integer.
std::int64_t DataBlock::get_datafield_int(int id) const { return value_to_int(get_datafield_value(id)); }
bool DataBlock::get_datafield_bool(int id) const { return value_to_bool(get_datafield_value(id)); }
std::string DataBlock::get_datafield_text(int id) const { return value_to_text(get_datafield_value(id)); }

bool is_none(const FieldValue& v) { return std::holds_alternative<std::monostate>(v); }

// A boolean counts as a number here, in line with value_to_real and value_to_int, which read it as
// 1 or 0.
bool is_number(const FieldValue& v) {
    return std::holds_alternative<bool>(v) || std::holds_alternative<std::int64_t>(v) ||
           std::holds_alternative<double>(v);
}

double value_to_real(const FieldValue& v) {
    if (const auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    throw FieldKindError("value is not a number");
}

std::int64_t value_to_int(const FieldValue& v) {
    if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) {
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The limits are tested on the
        // rounded value, and -2^63 itself is accepted because it fits.
        const double r = std::round(*d);
        // 2^63 is exact as a double; anything at or beyond it does not fit.
        if (!std::isfinite(r) || r >= 9223372036854775808.0 || r < -9223372036854775808.0)
            throw FieldKindError("real value out of integer range");
        return static_cast<std::int64_t>(r);
    }
    throw FieldKindError("value is not a number");
}

// Text is judged by its length alone, so "0" and "False" are true, as is a byte string made only
// of zero bytes.
bool value_to_bool(const FieldValue& v) {
    return std::visit(
        [](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return false;
            else if constexpr (std::is_same_v<T, bool>) return x;
            else if constexpr (std::is_same_v<T, std::int64_t>) return x != 0;
            else if constexpr (std::is_same_v<T, double>) return x != 0.0;
            else return !x.empty();
        },
        v);
}

std::string value_to_text(const FieldValue& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return {};
            else if constexpr (std::is_same_v<T, bool>) return x ? "True" : "False";
            else if constexpr (std::is_same_v<T, std::int64_t>) return format_int(x);
            else if constexpr (std::is_same_v<T, double>) return format_real(x);
            else if constexpr (std::is_same_v<T, std::string>) return x;
            else return bytes_before_zero(x);
        },
        v);
}

std::uint64_t field_value_to_uint(const FieldValue& v, int byte_size) {
    if (byte_size < 0 || byte_size > 8) throw PackError("unsupported field width " + std::to_string(byte_size));
    // Eight bytes need their own case because shifting a 64-bit value by 64 is undefined. Two
    // bytes give 65535, and zero bytes give 0, so that only the value 0 fits.
    const std::uint64_t max =
        byte_size == 8 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << (8 * byte_size)) - 1;
    if (const auto* b = std::get_if<bool>(&v)) {
        if (byte_size == 0 && *b) throw PackError("value 1 does not fit 0 bytes");
        return *b ? 1 : 0;
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        if (*i < 0 || static_cast<std::uint64_t>(*i) > max)
            throw PackError("value " + std::to_string(*i) + " does not fit " + std::to_string(byte_size) +
                            " unsigned bytes");
        return static_cast<std::uint64_t>(*i);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d)) throw PackError("value " + format_real(*d) + " is not a finite number");
        // Tested before rounding, because -0.3 would otherwise round to zero and be accepted.
        if (*d < 0.0) throw PackError("negative value " + format_real(*d) + " in an unsigned field");
        // The range applies to the rounded value: in one byte 255.4 fits as 255, while 255.5
        // becomes 256 and throws.
        const double r = std::round(*d);
        // 2^64 is exact as a double; compare before converting so that the
        // conversion is always defined.
        if (r < 0.0 || r >= 18446744073709551616.0 || static_cast<std::uint64_t>(r) > max)
            throw PackError("value " + format_real(*d) + " does not fit " + std::to_string(byte_size) +
                            " unsigned bytes");
        return static_cast<std::uint64_t>(r);
    }
    throw FieldKindError("value is not a number");
}

std::int64_t bytes_to_uint_le(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > 8) throw std::length_error("more than 8 bytes for one integer");
    std::uint64_t n = 0;
    // Goes from the last byte, the most significant, to the first: 98 3A gives 0x3A, then 0x3A98,
    // which is 15000.
    for (std::size_t i = bytes.size(); i-- > 0;) n = (n << 8) | bytes[i];
    // Values are held as int64, so eight bytes with the top bit set are refused instead of turning
    // negative.
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        throw std::length_error("integer beyond the int64 range");
    return static_cast<std::int64_t>(n);
}

// Higher bytes are dropped without an error, so 300 in one byte would leave 2C. Callers that must
// not lose digits check the range first, as packing does with field_value_to_uint.
void append_uint_le(Bytes& out, std::uint64_t v, int byte_size) {
    for (int i = 0; i < byte_size; ++i) {
        // Positions past the eighth byte are filled with zeros, since v has no more bits to give.
        out.push_back(static_cast<std::uint8_t>(i < 8 ? v & 0xFF : 0));
        if (i < 8) v >>= 8;
    }
}
