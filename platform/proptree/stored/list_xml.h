// The XML form of a stored list; docs/property-tree.md shows it.
#pragma once

#include <string>
#include <string_view>

#include "proptree/stored/snapshot.h"

namespace qx::proptree {

std::string ToXml(const Snapshot& list);

// Throws kErrInvalidFileContent, with `origin` in its text, unless all of `xml` is sound.
Snapshot FromXml(std::string_view xml, std::string_view origin);

}  // namespace qx::proptree
