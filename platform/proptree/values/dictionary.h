// The texts of a property's values, in the order they were added.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proptree/values/value.h"

namespace qx::proptree {

class Dictionary {
 public:
  struct Entry {
    Text text;
    UValue value;
  };

  const std::vector<Entry>& Entries() const { return entries_; }
  bool IsEmpty() const { return entries_.empty(); }

  // A text that exists keeps its place and gets the new value.
  void Add(std::string_view text, UValue value);

  const Entry* Find(std::string_view text) const;
  const Entry* Find(UValue value) const {
    const auto entry = std::ranges::find(entries_, value, &Entry::value);
    return entry == entries_.end() ? nullptr : &*entry;
  }

  // For values that combine as bits, written "TopDown|LeftRight".
  bool CoversBits(UValue value) const;
  std::optional<std::string> NameBits(UValue value) const;
  std::optional<UValue> ParseBits(std::string_view text) const;

 private:
  std::vector<Entry> entries_;
};

}  // namespace qx::proptree
