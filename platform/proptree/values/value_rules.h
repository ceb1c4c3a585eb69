// What a property accepts, and how its values turn into a caller's type and back. Called under the
// store's lock; a refusal is thrown as a Failure.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "proptree/property.h"

namespace qx::proptree {

// A caller's slot as a value of the property. A text for a number is first looked up in the
// dictionary, then parsed.
Value Import(const Property& property, UValue slot, ValueType type);

// A number or pointer of the property as a caller's number or pointer.
UValue ExportNumber(const Property& property, UValue number, ValueType type);

// A value as its dictionary text, else by `format`, else plainly.
Text ExportText(const Property& property, const Value& value, std::string_view format = {});

// Minimum and maximum bind everybody, the dictionary only the host.
void CheckValues(const Property& property, std::span<const Value> values, Caller caller);

}  // namespace qx::proptree
