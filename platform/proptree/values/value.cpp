/*
 * Converts numbers between the numeric types in place and supplies the values that stand for unset
 * limits. A conversion checks everything before it assigns, so a number that is refused keeps its
 * old bits and type.
 */
#include "proptree/values/value.h"

#include <cmath>
#include <limits>
#include <utility>

#include "qx/error_codes.h"

namespace qx::proptree {
namespace {

template <typename T>
UValue OpenLimitOf(LimitIndex limit) {
  if (limit == kMaxValue) return UValue{std::numeric_limits<T>::max()};
  // lowest() and not min(), which for a double is the smallest positive number.
  if (limit == kMinValue) return UValue{std::numeric_limits<T>::lowest()};
  return UValue{std::is_integral_v<T> ? T{1} : T{0}};
}

}  // namespace

Text MakeText(std::string bytes) { return std::make_shared<const std::string>(std::move(bytes)); }

const std::string& Value::Bytes() const {
  static const std::string kEmpty;
  return text ? *text : kEmpty;
}

UValue OpenLimit(LimitIndex limit, ValueType type) {
  if (type == ValueType::kInt) return OpenLimitOf<int>(limit);
  return type == ValueType::kInt64 ? OpenLimitOf<std::int64_t>(limit) : OpenLimitOf<double>(limit);
}

int ConvertNumber(UValue& number, ValueType from, ValueType to, Fraction fraction) {
  if (from == to) return kNoError;
  if (!IsNumeric(from) || !IsNumeric(to)) return kErrInvalidValueType;
  if (to == ValueType::kDouble) {
    // Reads all 64 bits, so an int's slot must have been normalized before.
    number = UValue{static_cast<double>(number.As<std::int64_t>())};
    return kNoError;
  }

  auto integer = number.As<std::int64_t>();
  if (from == ValueType::kDouble) {
    const double real = number.As<double>();
    if (std::isnan(real)) return kErrInvalidValue;
    if (fraction == Fraction::kRefuse && std::trunc(real) != real) return kErrInvalidValue;
    // 2^63 is the first double past the range, while -2^63 itself still fits. Both tests must come
    // before the cast, which is undefined for a number out of range.
    if (real >= 0x1p63) return kErrValTooLarge;
    if (real < -0x1p63) return kErrValTooSmall;
    integer = static_cast<std::int64_t>(real);
  }
  if (to == ValueType::kInt && !std::in_range<int>(integer)) {
    return integer > 0 ? kErrValTooLarge : kErrValTooSmall;
  }
  number = UValue{integer};
  return kNoError;
}

}  // namespace qx::proptree
