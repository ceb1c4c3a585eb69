// How qxhost shows components.
#pragma once

#include <ostream>
#include <vector>

#include "host/component.h"

namespace qx::host {

// A property's bare values, or the visible subtree of a list.
void PrintValue(std::ostream& out, Component component);

void PrintDescription(std::ostream& out, Component component);

// A line per device: serial, product, state. Where there is none, `errors` says so.
void PrintDevices(std::ostream& out, std::ostream& errors, const std::vector<Component>& devices);

}  // namespace qx::host
