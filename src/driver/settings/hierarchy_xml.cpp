/*
 * Turns a hierarchy into nested XML elements and back, and finds or places that table in a
 * setting's text. Writing recurses from Base; parsing keeps the open entries on a stack, whose top
 * is the base of the next entry. Names are escaped on the way out and restored on the way in.
 */
#include "driver/settings/hierarchy_xml.h"

#include "os/xml_text.h"

namespace qx {
namespace {

// The writing and searching functions spell the tags out themselves, so a renamed element has to
// change there too.
constexpr char kTableElement[] = "HierarchyTable";
constexpr char kEntryElement[] = "HierarchyEntry";
constexpr char kStartFunction[] = "qx::SettingHierarchyXMLParser::OnStartElement";

void WriteHierarchyEntry(std::string& xml, const HierarchyMap& hierarchy, const std::string& name) {
  xml.append("<HierarchyEntry name=\"").append(os::EscapeText(name)).append("\">\n");
  for (const std::string& derived : SettingsBasedOn(hierarchy, name)) {
    WriteHierarchyEntry(xml, hierarchy, derived);
  }
  xml += "</HierarchyEntry>\n";
}

}  // namespace

// An empty hierarchy still gives a table with one entry, Base.
std::string WriteHierarchyTable(const HierarchyMap& hierarchy) {
  std::string xml = "<HierarchyTable>\n";
  WriteHierarchyEntry(xml, hierarchy, kBaseSettingName);
  return xml + "</HierarchyTable>\n";
}

std::string_view FindHierarchyTable(std::string_view xml) {
  constexpr std::string_view kEndTag = "</HierarchyTable>";
  const std::size_t start = xml.find("<HierarchyTable>");
  // Without a start tag this search begins at npos and fails too, so testing `end` alone is
  // enough. The view returned points into the caller's text and lives no longer than that.
  const std::size_t end = xml.find(kEndTag, start);
  return end == xml.npos ? std::string_view() : xml.substr(start, end + kEndTag.size() - start);
}

bool InsertBeforeSecondPropList(std::string& xml, std::string_view table) {
  constexpr std::string_view kListTag = "<PropList";
  const std::size_t first = xml.find(kListTag);
  // Starting at first + 1 keeps the search from finding the root's own tag again.
  const std::size_t second = first == std::string::npos ? first : xml.find(kListTag, first + 1);
  if (second == std::string::npos) return false;
  xml.insert(second, table);
  return true;
}

void SettingHierarchyXMLParser::OnStartElement(std::string_view element,
                                               const XmlAttributes& attributes) {
  if (element == kTableElement) {
    StartTable();
  } else if (element == kEntryElement) {
    StartEntry(attributes);
  } else {
    log_.writeWarning("%s(%d): Unhandled XML tag detected: %s.\n", kStartFunction, __LINE__,
                      std::string(element).c_str());
  }
}

void SettingHierarchyXMLParser::StartTable() {
  // This is tested first because tableSeen_ stays set after the table ends. Either error is only
  // logged, and the entries are still collected.
  if (tableClosed_) {
    log_.writeError("%s(%d): ERROR!!! more than one hierarchy tables detected.\n", kStartFunction,
                    __LINE__);
  } else if (tableSeen_) {
    log_.writeError("%s(%d): ERROR!!! Nested hierarchy table detected.\n", kStartFunction,
                    __LINE__);
  }
  tableSeen_ = true;
}

void SettingHierarchyXMLParser::StartEntry(const XmlAttributes& attributes) {
  // This is a copy, since push_back may move the string that back() refers to.
  const std::string parent = parents_.empty() ? "" : parents_.back();
  if (const auto name = attributes.Find("name")) {
    parents_.push_back(os::RestoreBytes(*name));
    result_.try_emplace(parents_.back(), parent);
  } else {
    log_.writeError("%s(%d): ERROR: %s element without a name attribute detected.\n",
                    kStartFunction, __LINE__, kEntryElement);
    parents_.push_back(parent);  // so that its end tag does not close the entry around it
  }
}

void SettingHierarchyXMLParser::OnEndElement(std::string_view element) {
  if (element == kTableElement) tableClosed_ = true;
  // StartEntry pushes one name for each entry, even a nameless one, so there is one to remove
  // here.
  if (element == kEntryElement) parents_.pop_back();
}

}  // namespace qx
