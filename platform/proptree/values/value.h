// One stored value, and the conversions between the numeric types.
#pragma once

#include <memory>
#include <string>

#include "qx/handles.h"

namespace qx::proptree {

// Immutable and shared, so that inheriting, copying or handing out a block of megabytes is free.
using Text = std::shared_ptr<const std::string>;

Text MakeText(std::string bytes);

// A number or pointer, or the bytes of a string. Its type is that of the property that holds it.
struct Value {
  UValue number;
  Text text;

  const std::string& Bytes() const;

  friend bool operator==(const Value& a, const Value& b) {
    return a.number == b.number && (a.text == b.text || a.Bytes() == b.Bytes());
  }
};

constexpr bool IsNumeric(ValueType type) {
  return type == ValueType::kInt || type == ValueType::kInt64 || type == ValueType::kDouble;
}

// Only the low half of an int's slot counts; this fills the high half as comparisons need it.
constexpr UValue Normalized(UValue slot, ValueType type) {
  return type == ValueType::kInt ? UValue{slot.As<int>()} : slot;
}

constexpr bool IsLess(UValue a, UValue b, ValueType type) {
  return type == ValueType::kDouble ? a.As<double>() < b.As<double>()
                                    : a.As<std::int64_t>() < b.As<std::int64_t>();
}

// What a minimum, maximum or step that was never set reads as.
UValue OpenLimit(LimitIndex limit, ValueType type);

enum class Fraction { kRefuse, kDrop };

// Converts between two numeric types. Returns 0, or the code that says why the value does not fit.
int ConvertNumber(UValue& number, ValueType from, ValueType to, Fraction fraction);

}  // namespace qx::proptree
