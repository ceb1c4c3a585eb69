// Reading and writing a property for a caller: rights, conversion, callbacks and handlers around
// the bare store. Each function takes the store's lock itself.
#pragma once

#include <string_view>

#include "proptree/property.h"

namespace qx::proptree {

void ReadValues(HComponent handle, ValueBlock block, int index, Caller caller);
Text ReadBlock(HComponent handle, int index, Caller caller);
Text ReadAsText(HComponent handle, int index, std::string_view format);

void WriteValues(HComponent handle, ValueBlock block, int index, Caller caller);
void WriteBlock(HComponent handle, std::string_view bytes, int index, Caller caller);
void ValidateValues(HComponent handle, ValueBlock block);
void ResizeProperty(HComponent handle, std::int64_t count, Caller caller);

void AddDictionaryEntry(HComponent handle, std::string_view text, UValue value);
void ClearDictionary(HComponent handle);
void ReadDictionary(HComponent handle, ValueBlock texts, ValueBlock values);

// Throws unless a property can have that many values.
std::size_t CheckedCount(std::int64_t count);

}  // namespace qx::proptree
