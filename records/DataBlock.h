#pragma once
// Typed records: an ordered list of typed fields addressed by integer ids,
// with the little-endian packing that the configuration files are built on.
//
// Records are plain values: copying a record copies all of its fields, which
// is how a record crosses from one thread to the other.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace fieldtype {
// Compares equal to its integer value (U32 == 5).
enum FieldType_e : int {
    UNKWNON = 0,
    U8 = 1,
    S8 = 2,
    U16 = 3,
    S16 = 4,
    U32 = 5,
    S32 = 6,
    FLOAT = 7,
    STRING = 8,
    BOOLEAN = 9,
};
}  // namespace fieldtype
using fieldtype::FieldType_e;

// A field's value: no value, a boolean, an integer, a real, text (Latin-1
// bytes, zero characters kept) or a byte string (as the unit sent it; reads
// back as text up to its first zero byte).
// Integer literals select std::int64_t and string literals std::string.
using FieldValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes>;

// A value does not fit the unsigned width it is packed into (negative, too
// large, NaN, infinite) or a text time field cannot be coded.
class PackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value of the wrong kind for the operation (text where a number is needed,
// no value to scale).
class FieldKindError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct DataField {
    DataField(FieldType_e type, int byte_size, std::string description, FieldValue value,
              std::int64_t multiplier = 1);

    FieldType_e type;
    int byte_size;
    std::string description;
    std::int64_t multiplier = 1;
    FieldValue value;
    int field_id = -1;

    bool operator==(const DataField&) const = default;
};

class DataBlock {
public:
    // Field ids outside the record throw std::out_of_range from every accessor
    // below except the three byte operations, which ignore them.
    int create_new_datafield(FieldType_e type, std::string descr, FieldValue value, std::int64_t multiplier = 1);
    int create_new_stringfield(std::string descr, int byte_size, FieldValue value);

    // With apply_multiplier, a numeric field stores value x multiplier (no
    // rounding, no range check); throws FieldKindError when the value cannot
    // be scaled, after storing it unscaled.
    void set_datafield_value(int id, FieldValue value, bool apply_multiplier = false);
    // With divide_by_multiplier, a numeric field gives a double. A STRING field
    // holding a byte string gives the text before its first zero byte.
    FieldValue get_datafield_value(int id, bool divide_by_multiplier = false) const;

    std::int64_t get_datafield_multiplier(int id) const;
    int get_datafield_size(int id) const;
    FieldType_e get_datafield_type(int id) const;
    void set_datafield_size(int id, int byte_size);
    void set_block_changed(bool changed) { block_changed = changed; }
    bool get_block_changed() const { return block_changed; }

    // Packs one field. No value for an unknown id or a value of the wrong
    // kind (the latter prints one line). Throws PackError when a number does
    // not fit the field's unsigned width.
    std::optional<Bytes> get_datafield_value_as_bytearray(int id) const;
    // Packs one field and appends its bytes; returns byte_array.
    Bytes& append_datafield_bytes_to_bytearray(int id, Bytes& byte_array) const;
    // Unpacks exactly the given bytes into the field (no multiplier applied).
    void set_datafield_value_from_bytearray(int id, std::span<const std::uint8_t> byte_array);

    // Typed reads for callers that know what a field holds.
    double get_datafield_real(int id, bool divide_by_multiplier = false) const;  // FieldKindError if not a number
    std::int64_t get_datafield_int(int id) const;                                // see value_to_int
    bool get_datafield_bool(int id) const;                                       // see value_to_bool
    std::string get_datafield_text(int id) const;                                // see value_to_text

    std::vector<DataField> field_array;
    bool block_changed = false;
    int field_id = 0;  // id of the next field created

    bool operator==(const DataBlock&) const = default;

protected:
    const DataField& field(int id) const;
    DataField& field(int id);
};

// Value helpers shared by records, the wire codec and the forms.
bool is_none(const FieldValue& v);
bool is_number(const FieldValue& v);  // bool, integer or real
// bool, integer or real as a double; anything else throws FieldKindError.
double value_to_real(const FieldValue& v);
// bool or integer as is; a finite real rounded to the nearest integer;
// anything else (or a real beyond the int64 range) throws FieldKindError.
std::int64_t value_to_int(const FieldValue& v);
// Truthiness: no value, false, 0, 0.0, empty text and empty bytes are false.
bool value_to_bool(const FieldValue& v);
// Text as held; a byte string up to its first zero byte; an integer in
// decimal; a real in its shortest text ("150.0"); a boolean "True"/"False";
// no value the empty text.
std::string value_to_text(const FieldValue& v);
// The integer a numeric value packs to in byte_size bytes: booleans 1/0,
// reals rounded to the nearest integer. Throws PackError when the value is
// NaN, infinite, negative or needs more than byte_size bytes; FieldKindError
// when it is not a number.
std::uint64_t field_value_to_uint(const FieldValue& v, int byte_size);
// Little-endian unsigned integer of the given bytes (none give 0); more than
// 8 bytes, or a value above the int64 range, throws std::length_error.
std::int64_t bytes_to_uint_le(std::span<const std::uint8_t> bytes);
// Appends the low `byte_size` bytes of v, least significant first.
void append_uint_le(Bytes& out, std::uint64_t v, int byte_size);
