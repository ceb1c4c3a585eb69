// The setting hierarchy as XML: a "HierarchyTable" in which "HierarchyEntry" elements are nested as
// the settings are based on each other.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/settings/hierarchy_map.h"
#include "runtime/log/log_writer.h"
#include "runtime/xml_parser.h"

namespace qx {

std::string WriteHierarchyTable(const HierarchyMap& hierarchy);

// That table within a setting's text; empty when it has none.
std::string_view FindHierarchyTable(std::string_view xml);

// That is the place inside a setting's root element. False, and no change, when there is none.
bool InsertBeforeSecondPropList(std::string& xml, std::string_view table);

// Collects the entries of a whole setting's XML, wherever they stand.
class SettingHierarchyXMLParser final : public CExpatImpl {
 public:
  explicit SettingHierarchyXMLParser(const LogMsgWriter& log) : log_(log) {}

  const HierarchyMap& Result() const { return result_; }

 private:
  void OnStartElement(std::string_view element, const XmlAttributes& attributes) override;
  void OnEndElement(std::string_view element) override;
  void StartTable();
  void StartEntry(const XmlAttributes& attributes);

  const LogMsgWriter& log_;
  bool tableSeen_ = false;
  bool tableClosed_ = false;
  // For each open entry, the name that the entries inside it are based on.
  std::vector<std::string> parents_;
  HierarchyMap result_;
};

}  // namespace qx
