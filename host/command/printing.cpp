/*
 * Writes devices, values and descriptions as text to the streams that the caller passes in. Each
 * printer first fetches a component's Description, whose type and flags decide how the value is
 * read and shown. Summary gives the short form of a value, used for the entries of a list and in a
 * description, while PrintValue writes a single property in full.
 */
#include "host/command/printing.h"

#include <algorithm>
#include <iomanip>
#include <string>

namespace qx::host {
namespace {

// Look-up tables have thousands; --get on the property itself prints them all.
constexpr int kMaxValuesInSubtree = 16;

struct TypeName {
  ComponentType type;
  const char* name;
};

// PrintDescription uses the entry it finds without a check for the end, so that every type it may
// be given, other than a binary block, needs a row here.
constexpr TypeName kTypeNames[] = {
    {ComponentType::kIntProperty, "integer"},
    {ComponentType::kInt64Property, "64-bit integer"},
    {ComponentType::kDoubleProperty, "floating-point number"},
    {ComponentType::kPointerProperty, "pointer"},
    {ComponentType::kStringProperty, "text"},
    {ComponentType::kList, "list"},
    {ComponentType::kMethod, "method"},
};

bool IsBlock(const Description& description) {
  return description.type == ComponentType::kStringProperty && description.Has(kBinary);
}

// The order of the tests matters: a property that cannot be read, or is masked by its name,
// returns before its value is fetched. A table of 256 values shows the first 16 and then ";...
// <256 values>".
std::string Summary(Component property, const Description& description) {
  if (!description.Has(kReadable)) return "<not readable>";
  if (description.name == "Password") return "********";
  if (IsBlock(description)) return '<' + std::to_string(property.GetBytes().size()) + " bytes>";
  std::string text;
  for (int i = 0; i < std::min(description.count, kMaxValuesInSubtree); ++i) {
    text += (i > 0 ? ";" : "") + property.GetFormatted(i);
  }
  if (description.count > kMaxValuesInSubtree) {
    text += ";... <" + std::to_string(description.count) + " values>";
  }
  return text;
}

void PrintEntries(std::ostream& out, Component list, const std::string& indent) {
  for (const Component entry : list.Entries()) {
    const Description description = entry.Describe();
    // Skipping a hidden list leaves out its whole subtree, as the recursion below is not reached.
    if (description.Has(kHidden)) continue;
    out << indent << description.name;
    if (description.type == ComponentType::kList) {
      out << "/\n";
      PrintEntries(out, entry, indent + "  ");
    } else {
      out << (IsProperty(description.type) ? " = " + Summary(entry, description) : "") << '\n';
    }
  }
}

std::string AccessText(const Description& description) {
  constexpr const char* kByRights[] = {"none", "read-only", "write-only", "read and write"};
  // The masked flags serve as the index, which relies on the read right being 1 and the write
  // right 2, both together 3.
  std::string text = kByRights[description.flags & kReadWrite];
  if (description.Has(kGrowable)) text += ", growable";
  if (description.Has(kHidden)) text += ", hidden";
  return text;
}

}  // namespace

void PrintValue(std::ostream& out, Component component) {
  const Description description = component.Describe();
  if (description.type == ComponentType::kList) return PrintEntries(out, component, "");
  if (IsBlock(description)) {
    const auto bytes = component.GetBytes();
    // The block's bytes go out unchanged, zeros included, with one line break added after them.
    out << std::string(bytes.begin(), bytes.end()) << '\n';
  } else {
    out << component.GetText() << '\n';
  }
}

void PrintDescription(std::ostream& out, Component component) {
  const Description description = component.Describe();
  const auto line = [&](const char* label, const std::string& text) {
    // An empty text drops the whole line, so that limits a property does not have leave no bare
    // label. The label is padded to 9 characters to align the texts.
    if (!text.empty()) out << "  " << std::left << std::setw(9) << label << text << '\n';
  };
  out << description.name << '\n';
  line("title:", description.displayName);
  line("type:", IsBlock(description)
                    ? "binary block"
                    : std::ranges::find(kTypeNames, description.type, &TypeName::type)->name);
  if (IsProperty(description.type)) {
    line("access:", AccessText(description));
    line("value:", Summary(component, description));
  }
  line("minimum:", description.min);
  line("maximum:", description.max);
  line("step:", description.step);
  for (const Choice& choice : description.choices) {
    // Compares addresses to label the first choice only, so that the loop must go by reference: a
    // copy would never match.
    line(&choice == &description.choices.front() ? "choices:" : "",
         choice.text + " = " + std::to_string(choice.value));
  }
  if (!description.doc.empty()) out << '\n' << description.doc << '\n';
}

void PrintDevices(std::ostream& out, std::ostream& errors, const std::vector<Component>& devices) {
  if (devices.empty()) {
    // Goes to the error stream, so that `out` stays empty for whoever reads the list.
    errors << "qxhost: no boards were found\n";
    return;
  }
  for (const Component device : devices) {
    out << device["Serial"].GetText() << "  " << device["Product"].GetText() << "  "
        << device["State"].GetText() << '\n';
  }
}

}  // namespace qx::host
