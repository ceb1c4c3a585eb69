/*
 * Turns a snapshot of a list into XML text and back. Writer walks the snapshot recursively and
 * appends to one string. Reader lets expat call Start, Characters and End, and keeps the entries
 * still open on a stack: an entry is pushed when its element starts and moved into its parent when
 * it ends, so the root alone is left for Read to return. Input that does not fit is refused with a
 * Failure naming the origin and the line. Both objects serve one call, which moves the result out
 * of them.
 */
#include "proptree/stored/list_xml.h"

#include <expat.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "os/xml_text.h"
#include "proptree/failure.h"
#include "proptree/values/number_text.h"

namespace qx::proptree {
namespace {

constexpr std::string_view kListElement = "PropList";
constexpr std::string_view kPropertyElement = "Property";
constexpr std::string_view kValueElement = "Value";
constexpr std::string_view kChoiceElement = "Choice";

// Bounds the recursion over whatever a file holds.
constexpr std::size_t kMaxDepth = 100;

struct TypeName {
  std::string_view name;
  ComponentType type;
  bool isBinary = false;
};

// Used in both directions: by name when reading, by type and isBinary when writing. "string" and
// "block" share a component type, so only isBinary separates them.
constexpr TypeName kTypeNames[] = {
    {"int", ComponentType::kIntProperty},
    {"int64", ComponentType::kInt64Property},
    {"double", ComponentType::kDoubleProperty},
    {"string", ComponentType::kStringProperty},
    {"block", ComponentType::kStringProperty, true},
};

class Writer {
 public:
  std::string Write(const Snapshot& list) && {
    xml_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    WriteEntry(list, 0);
    return std::move(xml_);
  }

 private:
  template <typename... Parts>
  void Append(const Parts&... parts) {
    (xml_.append(parts), ...);
  }

  void WriteEntry(const Snapshot& entry, std::size_t depth) {
    const std::string indent(2 * depth, ' ');
    const std::string name = " name=\"" + os::EscapeText(entry.name) + '"';
    if (entry.type == ComponentType::kList) {
      Append(indent, "<", kListElement, name, ">\n");
      for (const Snapshot& below : entry.entries) WriteEntry(below, depth + 1);
      Append(indent, "</", kListElement, ">\n");
      return;
    }
    // isBinary counts for strings alone; an int entry with it set still finds the "int" row.
    const bool isBlock = entry.isBinary && entry.type == ComponentType::kStringProperty;
    // The result is used as found, so each property type that can get here needs its row in
    // kTypeNames.
    const auto type = std::ranges::find_if(kTypeNames, [&](const TypeName& candidate) {
      return candidate.type == entry.type && candidate.isBinary == isBlock;
    });
    Append(indent, "<", kPropertyElement, name, " type=\"", type->name, "\"",
           entry.isInherited ? " inherited=\"1\"" : "", entry.isResized ? " resized=\"1\"" : "",
           ">");
    for (std::span rest(entry.values); !rest.empty();) {
      // WriteElement consumes at least one value, so the loop ends.
      rest = rest.subspan(WriteElement(rest, ValueTypeOf(entry.type), isBlock));
    }
    Append("</", kPropertyElement, ">\n");
  }

  // Writes the first of `values`, with all plain numbers that follow one, and says how many.
  std::size_t WriteElement(std::span<const StoredValue> values, ValueType type, bool isBlock) {
    const auto& [first, choice] = values.front();
    if (choice) {
      Append("<", kChoiceElement, " value=\"", PlainText(first.number, type), "\">",
             os::EscapeText(*choice), "</", kChoiceElement, ">");
      return 1;
    }
    std::size_t count = 1;
    Append("<", kValueElement, ">");
    // A string gets an element of its own, because its text may contain the spaces that separate
    // numbers.
    if (type == ValueType::kString) {
      Append(isBlock ? os::ToHex(first.Bytes()) : os::EscapeText(first.Bytes()));
    } else {
      Append(PlainText(first.number, type));
      // A value with a choice ends the run. The numbers 4 and 5, then 6 with a choice, then 7 give
      // three elements: "4 5", the choice, and "7".
      for (; count < values.size() && !values[count].choice; ++count) {
        Append(" ", PlainText(values[count].value.number, type));
      }
    }
    Append("</", kValueElement, ">");
    return count;
  }

  std::string xml_;
};

class Reader {
 public:
  explicit Reader(std::string_view origin) : origin_(origin) {
    // expat returns null when it cannot allocate a parser.
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_.get(), this);
    XML_SetElementHandler(parser_.get(), Handler<&Reader::Start>, Handler<&Reader::End>);
    XML_SetCharacterDataHandler(parser_.get(), Handler<&Reader::Characters>);
  }

  Snapshot Read(std::string_view xml) && {
    // XML_Parse takes its length as an int, so long text goes in pieces: 2.5 MiB makes three
    // calls, the last one marked final. The loop body runs once even for empty text, so that expat
    // gets to report it.
    constexpr std::size_t kChunkSize = 1 << 20;
    do {
      const std::string_view chunk = xml.substr(0, kChunkSize);
      xml.remove_prefix(chunk.size());
      const auto status =
          XML_Parse(parser_.get(), chunk.data(), static_cast<int>(chunk.size()), xml.empty());
      // Checked before the status, since a stopped parser also reports an error, which would hide
      // the real reason.
      if (thrown_) std::rethrow_exception(thrown_);
      if (status != XML_STATUS_OK) Refuse(XML_ErrorString(XML_GetErrorCode(parser_.get())));
    } while (!xml.empty());
    return std::move(open_.front());
  }

 private:
  // No exception may pass through the parser, which is C.
  template <auto Member, typename... Arguments>
  static void Handler(void* userData, Arguments... arguments) {
    auto& reader = *static_cast<Reader*>(userData);
    try {
      // expat may still deliver some events after it is told to stop; they are ignored, so the
      // first exception is the one kept.
      if (!reader.thrown_) (reader.*Member)(arguments...);
    } catch (...) {
      reader.thrown_ = std::current_exception();
      XML_StopParser(reader.parser_.get(), XML_FALSE);
    }
  }

  static std::string_view Attribute(const char** attributes, std::string_view name) {
    // expat passes names and values in turn, ended by a null. A missing attribute comes back
    // empty, just like one with an empty value.
    for (; *attributes; attributes += 2) {
      if (attributes[0] == name) return attributes[1];
    }
    return {};
  }

  [[noreturn]] void Refuse(std::string_view reason) const {
    std::string text = "'" + std::string(origin_) + "' is no stored list: ";
    text.append(reason).append(" in line ");
    throw Failure{kErrInvalidFileContent,
                  text + std::to_string(XML_GetCurrentLineNumber(parser_.get()))};
  }

  void Start(const char* element, const char** attributes) {
    if (open_.empty() && element != kListElement) Refuse("wrong root element");
    const bool inList = open_.empty() || open_.back().type == ComponentType::kList;
    const bool isEntry = element == kListElement || element == kPropertyElement;
    const bool isValue = element == kValueElement || element == kChoiceElement;
    // Elements of others, such as a setting's "HierarchyTable", are skipped with all they hold.
    if (skippedDepth_ > 0 || !(isEntry || isValue)) {
      // Counts how deep the parser is in skipped elements, and End counts back: an unknown element
      // with one child goes 1, 2, 1, 0. Known names inside it are skipped as well.
      ++skippedDepth_;
    } else if (inValue_ || isEntry != inList) {
      // Lists hold only entries, properties hold only values, and a value holds neither.
      Refuse("misplaced element");
    } else if (isEntry) {
      StartEntry(element == kListElement, attributes);
    } else {
      inValue_ = true;
      text_.clear();
      choiceNumber_ = Attribute(attributes, "value");
    }
  }

  void StartEntry(bool isList, const char** attributes) {
    Snapshot entry{.name = os::RestoreBytes(Attribute(attributes, "name"))};
    if (entry.name.empty()) Refuse("missing name");
    if (open_.size() == kMaxDepth) Refuse("lists nested too deeply");
    // Earlier siblings have all ended by now and are in the parent's entries, so this sees each of
    // them.
    if (!open_.empty() && std::ranges::count(open_.back().entries, entry.name, &Snapshot::name)) {
      Refuse("repeated name");
    }
    // A list keeps the type a Snapshot starts with, which Start compares with kList.
    if (!isList) {
      const auto type =
          std::ranges::find(kTypeNames, Attribute(attributes, "type"), &TypeName::name);
      if (type == std::end(kTypeNames)) Refuse("unknown type");
      entry.type = type->type;
      entry.isBinary = type->isBinary;
      entry.isInherited = Attribute(attributes, "inherited") == "1";
      entry.isResized = Attribute(attributes, "resized") == "1";
    }
    open_.push_back(std::move(entry));
  }

  void Characters(const char* text, int size) {
    // expat may split one text over several calls, so the pieces are joined here and read only in
    // End. Text of elements skipped inside a value is left out.
    if (inValue_ && skippedDepth_ == 0) text_.append(text, size);
  }

  void End(const char* element) {
    // Tests in the same order as Start, so that each end undoes what its start did.
    if (skippedDepth_ > 0) {
      --skippedDepth_;
    } else if (std::exchange(inValue_, false)) {
      AddValues(open_.back(), element == kChoiceElement);
    } else if (open_.size() > 1) {
      // The root is never moved, as it has no parent; it stays in open_ for Read.
      open_[open_.size() - 2].entries.push_back(std::move(open_.back()));
      open_.pop_back();
    }
  }

  void AddValues(Snapshot& property, bool isChoice) {
    const ValueType type = ValueTypeOf(property.type);
    if (type == ValueType::kString) {
      // Blanks around a block's hex digits are dropped, but in a string they belong to the value.
      auto bytes = property.isBinary ? os::FromHex(Trimmed(text_)) : os::RestoreBytes(text_);
      if (!bytes) Refuse("damaged block");
      property.values.push_back({{.text = MakeText(std::move(*bytes))}});
    } else if (isChoice) {
      // A choice without a number takes its position: after two values it becomes 2.
      if (choiceNumber_.empty()) choiceNumber_ = std::to_string(property.values.size());
      property.values.push_back({Number(choiceNumber_, type), MakeText(os::RestoreBytes(text_))});
    } else {
      std::string_view rest = Trimmed(text_);
      // Even an empty element passes through Number once, rather than counting as no values at
      // all.
      do {
        const std::string_view word = rest.substr(0, rest.find_first_of(" \t\r\n"));
        property.values.push_back({Number(word, type)});
        rest = Trimmed(rest.substr(word.size()));
      } while (!rest.empty());
    }
  }

  Value Number(std::string_view text, ValueType type) const {
    const auto number = ParseNumber(text, type);
    // A number that normalizing for the type would alter is refused instead of being stored
    // changed.
    if (!number || *number != Normalized(*number, type)) Refuse("damaged number");
    return {*number};
  }

  const std::string_view origin_;
  const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser_{
      XML_ParserCreate(nullptr), XML_ParserFree};
  std::exception_ptr thrown_;
  std::vector<Snapshot> open_;  // From the root down to the entry being read.
  std::size_t skippedDepth_ = 0;
  bool inValue_ = false;
  std::string text_;
  // A copy, because expat's attribute strings last only as long as the call to Start, and the
  // number is needed in End.
  std::string choiceNumber_;
};

}  // namespace

std::string ToXml(const Snapshot& list) { return Writer().Write(list); }

Snapshot FromXml(std::string_view xml, std::string_view origin) { return Reader(origin).Read(xml); }

}  // namespace qx::proptree
