// The base of every reader of an XML file: derive from it and handle the tags. One thread uses a
// parser.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace qx {

// The attributes of a start tag; valid while its handler runs.
class XmlAttributes {
 public:
  explicit XmlAttributes(const char* const* namesAndValues) : namesAndValues_(namesAndValues) {}

  std::optional<std::string_view> Find(std::string_view name) const;

 private:
  const char* const* namesAndValues_;
};

class CExpatImpl {
 public:
  virtual ~CExpatImpl() = default;

  // Parses a whole document and returns whether it is well-formed. The handlers have seen
  // everything before an error. What they throw ends the parsing and reaches the caller.
  bool Parse(std::string_view text);

  // Returns whether the file could be read; GetErrorCode() tells whether it was well-formed. An
  // empty file is not parsed and is no error. What is no plain file, or larger than any stored
  // list, is not read: a FIFO would block, a device might never end.
  bool ParseFile(const std::filesystem::path& path);

  // Expat's code for the last document, 0 for none, and its text for that.
  int GetErrorCode() const { return errorCode_; }
  const char* GetErrorString() const;

 protected:
  virtual void OnStartElement(std::string_view /*element*/, const XmlAttributes& /*attributes*/) {}
  virtual void OnEndElement(std::string_view /*element*/) {}

 private:
  class Run;

  int errorCode_ = 0;
};

}  // namespace qx
