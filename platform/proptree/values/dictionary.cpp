/*
 * Keeps value names in a flat list that is searched front to back, and turns a bit mask into names
 * joined by '|' and back. Add goes through Find first, so a text occurs once. The order of the
 * list decides which names a mask gets.
 */
#include "proptree/values/dictionary.h"

#include "proptree/values/number_text.h"

namespace qx::proptree {

void Dictionary::Add(std::string_view text, UValue value) {
  if (const Entry* entry = Find(text)) {
    entries_[entry - entries_.data()].value = value;
  } else {
    entries_.push_back({MakeText(std::string(text)), value});
  }
}

const Dictionary::Entry* Dictionary::Find(std::string_view text) const {
  const auto entry =
      std::ranges::find_if(entries_, [&](const Entry& e) { return *e.text == text; });
  return entry == entries_.end() ? nullptr : &*entry;
}

// Entries may overlap; what counts is that no bit of the value is left over. Zero passes even with
// an empty dictionary.
bool Dictionary::CoversBits(UValue value) const {
  auto rest = value.As<std::uint64_t>();
  for (const Entry& entry : entries_) rest &= ~entry.value.As<std::uint64_t>();
  return rest == 0;
}

std::optional<std::string> Dictionary::NameBits(UValue value) const {
  std::string names;
  auto rest = value.As<std::uint64_t>();
  for (const Entry& entry : entries_) {
    const auto bits = entry.value.As<std::uint64_t>();
    // A zero entry would fit every mask. With A=1, B=2, AB=3 in this order, 3 gives "A|B": once A
    // has taken its bit, AB no longer fits.
    if (bits == 0 || (rest & bits) != bits) continue;
    if (!names.empty()) names += '|';
    names += *entry.text;
    rest &= ~bits;
  }
  if (rest != 0 || names.empty()) return std::nullopt;
  return names;
}

std::optional<UValue> Dictionary::ParseBits(std::string_view text) const {
  std::uint64_t bits = 0;
  // `<=` makes "A|" end in an empty piece, which fails unless an entry has an empty text.
  for (std::size_t start = 0; start <= text.size();) {
    const auto end = std::min(text.find('|', start), text.size());
    const Entry* entry = Find(Trimmed(text.substr(start, end - start)));
    if (!entry) return std::nullopt;
    bits |= entry->value.As<std::uint64_t>();
    start = end + 1;
  }
  return UValue{bits};
}

}  // namespace qx::proptree
