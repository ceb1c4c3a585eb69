/*
 * Decides what a property takes in and how it is shown. Import turns a caller's slot into a value
 * of the property's type, CheckValues then holds it against the limits and the dictionary, and the
 * export functions go the other way. Import does not look at limits, so a write needs both, in
 * that order. Refusals leave as a Failure that names the property and, except for a wrong type,
 * the value.
 */
#include "proptree/values/value_rules.h"

#include <cmath>

#include "proptree/failure.h"
#include "proptree/values/number_text.h"

namespace qx::proptree {
namespace {

[[noreturn]] void Refuse(const Property& property, int code, std::string_view value,
                         std::string_view reason) {
  std::string text = "Property '" + property.name + "': the value '";
  throw Failure{code, text.append(value).append("' ").append(reason)};
}

[[noreturn]] void RefuseType(const Property& property) {
  throw Failure{kErrInvalidValueType,
                "Property '" + property.name + "' does not support this value type"};
}

UValue Convert(const Property& property, UValue number, ValueType from, ValueType to,
               Fraction fraction) {
  const int code = ConvertNumber(number, from, to, fraction);
  if (code == kErrInvalidValueType) RefuseType(property);
  // A failed conversion leaves `number` as it was, so it still prints as type `from`.
  if (code != kNoError) Refuse(property, code, PlainText(number, from), "does not fit the type");
  return number;
}

UValue ImportText(const Property& property, std::string_view text) {
  const ValueType type = property.Type();
  if (!IsNumeric(type)) RefuseType(property);
  const Dictionary& choices = property.Choices();
  // Looked up untrimmed, while ParseBits and ParseNumber trim.
  if (const auto* entry = choices.Find(text)) return entry->value;
  if (property.Has(kCombinesAsBits)) {
    if (const auto bits = choices.ParseBits(text)) return *bits;
  }
  const auto number = ParseNumber(text, type);
  if (!number) {
    Refuse(property, kErrInvalidValue, text,
           choices.IsEmpty() ? "is no number of its type" : "is none of its choices");
  }
  // ParseNumber may return more than an int holds: "3000000000" parses, and is refused here as too
  // large.
  return type == ValueType::kInt
             ? Convert(property, *number, ValueType::kInt64, type, Fraction::kRefuse)
             : *number;
}

}  // namespace

Value Import(const Property& property, UValue slot, ValueType type) {
  if (type != ValueType::kString) {
    // Fractions are refused on the way in: 2.5 does not become 2 in an integer property. Equal
    // types pass unconverted, which is the one way a pointer gets through.
    return {Convert(property, Normalized(slot, type), type, property.Type(), Fraction::kRefuse)};
  }
  const char* text = slot.As<const char*>();
  // A null pointer counts as an empty text. The text ends at its first null character, so bytes
  // that contain one need another way in.
  if (!text) text = "";
  if (property.Type() == ValueType::kString) return {.text = MakeText(text)};
  return {ImportText(property, text)};
}

UValue ExportNumber(const Property& property, UValue number, ValueType type) {
  // Reading drops a fraction, 2.9 as an int gives 2, but a number out of the wanted range is still
  // refused.
  return Convert(property, number, property.Type(), type, Fraction::kDrop);
}

Text ExportText(const Property& property, const Value& value, std::string_view format) {
  if (property.Type() == ValueType::kString) return value.text ? value.text : MakeText({});
  const Dictionary& choices = property.Choices();
  // An exact entry wins over a combination: with A=1, B=2, AB=3, the value 3 reads "AB". The
  // result is not null in any branch, not even for a string that was never set.
  if (const auto* entry = choices.Find(value.number)) return entry->text;
  if (property.Has(kCombinesAsBits)) {
    if (auto names = choices.NameBits(value.number)) return MakeText(std::move(*names));
  }
  return MakeText(FormattedText(value.number, property.Type(), format));
}

void CheckValues(const Property& property, std::span<const Value> values, Caller caller) {
  const ValueType type = property.Type();
  if (!IsNumeric(type)) return;
  const Value* min = property.Limit(kMinValue);
  const Value* max = property.Limit(kMaxValue);
  const Dictionary& choices = property.Choices();
  const bool isHost = caller == Caller::kHost;

  for (const Value& value : values) {
    const UValue number = value.number;
    const auto refuse = [&](int code, const std::string& reason) {
      Refuse(property, code, PlainText(number, type), reason);
    };
    // NaN compares false with everything and would slip past both limits. Without limits the
    // driver may store it, the host may not.
    if (type == ValueType::kDouble && std::isnan(number.As<double>()) && (min || max || isHost)) {
      refuse(kErrInvalidValue, "is no number");
    }
    // The limits are inclusive: a value equal to the maximum passes.
    if (max && IsLess(max->number, number, type)) {
      refuse(kErrValTooLarge, "is above the maximum " + PlainText(max->number, type));
    }
    if (min && IsLess(number, min->number, type)) {
      refuse(kErrValTooSmall, "is below the minimum " + PlainText(min->number, type));
    }
    // With Read=1 and Write=2, a property that combines bits accepts 3 from the host and refuses
    // 4.
    if (isHost && !choices.IsEmpty() && !choices.Find(number) &&
        !(property.Has(kCombinesAsBits) && choices.CoversBits(number))) {
      refuse(kErrInvalidValue, "is none of its choices");
    }
  }
}

}  // namespace qx::proptree
