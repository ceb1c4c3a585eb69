// How qxhost shows components.
#pragma once

#include <ostream>

#include "host/component.h"

namespace qx::host {

// A property's bare values, or the visible subtree of a list.
void PrintValue(std::ostream& out, Component component);

void PrintDescription(std::ostream& out, Component component);

}  // namespace qx::host
