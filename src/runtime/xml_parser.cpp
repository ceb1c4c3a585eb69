/*
 * Feeds XML text to expat and hands the tags to the virtual handlers of CExpatImpl. Each Parse()
 * creates a Run that owns one expat parser and is its user data, so the static callbacks find
 * their way back to the handler object.
 */
#include "runtime/xml_parser.h"

#include <expat.h>

#include <exception>
#include <memory>
#include <new>

#include "os/files.h"

namespace qx {

std::optional<std::string_view> XmlAttributes::Find(std::string_view name) const {
  // Names and values alternate, and a null pointer in a name's place ends the list.
  for (const char* const* pair = namesAndValues_; *pair; pair += 2) {
    if (pair[0] == name) return pair[1];
  }
  return std::nullopt;
}

// One expat parser at work on one document.
class CExpatImpl::Run {
 public:
  explicit Run(CExpatImpl& handler) : handler_(handler) {
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_.get(), this);
    XML_SetElementHandler(parser_.get(), StartElementHandler, EndElementHandler);
  }

  XML_Error Parse(std::string_view text) {
    constexpr std::size_t kLargestBlock = 1 << 29;  // Expat counts in int.
    XML_Status status;
    // The body runs once even for empty text, so that expat can report the missing root element.
    do {
      const std::string_view block = text.substr(0, kLargestBlock);
      text.remove_prefix(block.size());
      // `text` has already lost this block, so the last argument is true just for the final one.
      // 600 MiB go in as 512 and then 88.
      status = XML_Parse(parser_.get(), block.data(), static_cast<int>(block.size()), text.empty());
    } while (status == XML_STATUS_OK && !text.empty());
    // This comes before the error code, which would only say that the parsing was aborted.
    if (thrown_) std::rethrow_exception(thrown_);
    return XML_GetErrorCode(parser_.get());
  }

 private:
  static void StartElementHandler(void* run, const char* element, const char** attributes) {
    static_cast<Run*>(run)->Call(&CExpatImpl::OnStartElement, element, XmlAttributes(attributes));
  }

  static void EndElementHandler(void* run, const char* element) {
    static_cast<Run*>(run)->Call(&CExpatImpl::OnEndElement, element);
  }

  // An exception must not unwind through expat, so it waits here until that has returned.
  void Call(auto handle, const auto&... arguments) noexcept {
    // Expat may still deliver an end tag after being stopped, as for an empty element; the handler
    // must not see it.
    if (thrown_) return;
    try {
      (handler_.*handle)(arguments...);
    } catch (...) {
      thrown_ = std::current_exception();
      XML_StopParser(parser_.get(), /*resumable=*/XML_FALSE);
    }
  }

  CExpatImpl& handler_;
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser_{XML_ParserCreate(nullptr),
                                                                       XML_ParserFree};
  std::exception_ptr thrown_;
};

bool CExpatImpl::Parse(std::string_view text) {
  errorCode_ = Run(*this).Parse(text);
  return errorCode_ == XML_ERROR_NONE;
}

bool CExpatImpl::ParseFile(const std::filesystem::path& path) {
  // Parse() is not reached for an unreadable or empty file, and the previous document's code would
  // remain.
  errorCode_ = XML_ERROR_NONE;
  const auto text = os::ReadPlainFile(path, nullptr, os::kLargestStoredFile);
  if (text && !text->empty()) Parse(*text);
  return text.has_value();
}

const char* CExpatImpl::GetErrorString() const {
  const char* text = XML_ErrorString(static_cast<XML_Error>(errorCode_));
  // Expat has no text for some codes, 0 among them.
  return text ? text : "";
}

}  // namespace qx
