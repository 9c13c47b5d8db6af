#pragma once
// What the configuration editors throw; what() is a sentence for the operator.
#include <stdexcept>
#include <string>

// A form field whose text cannot go into the record (it does not read as a
// number, or its field's rules refuse it). Nothing was written.
class FieldError : public std::runtime_error {
public:
    FieldError(std::string field, const std::string& why)
        : std::runtime_error(field + ": " + why), field(std::move(field)) {}
    std::string field;  // the field's caption, as the form shows it
};

// A record from the unit or a file that the form cannot show (an index
// outside its list, a program number outside 1..200). Nothing was changed.
class RecordRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
