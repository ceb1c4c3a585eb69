// Turns a code of the property-tree library into its exception.

#include <algorithm>

#include "runtime/property/component_ref.h"

namespace qx {
namespace {

enum class Insert { kNothing, kName, kLibraryText };

// The message is `before`, what is inserted, and `after`.
struct ErrorClass {
  int code;
  void (*raise)(std::string text);
  const char* before;
  Insert insert;
  const char* after;
};

template <typename Error>
constexpr ErrorClass Row(const char* before = "", Insert insert = Insert::kLibraryText,
                         const char* after = "") {
  return {Error::kCode, [](std::string text) { throw Error(std::move(text)); }, before, insert,
          after};
}

using enum Insert;

constexpr ErrorClass kErrorClasses[] = {
    Row<ENotAList>("Component '", kName, "' is not a list. Unable to perform list operation."),
    Row<ENotAProperty>("Component '", kName,
                       "' is not a property. Unable to perform property operation."),
    Row<ENotAMethod>("Component '", kName,
                     "' is not a method. Unable to perform function call operation."),
    Row<ENoReadRights>("No read rights for component '", kName, "'"),
    Row<ENoWriteRights>(),
    Row<ENoModifySizeRights>("Component '", kName,
                             "' size is fixed and therefore can't be modified"),
    Row<EIncompatibleComponents>(),
    Row<EUnsupportedParameter>("Unsupported parameter", kNothing),
    Row<ESizeMismatch>(),
    Row<EImplementationMissing>(),
    Row<EInvalidValue>(),
    Row<ETranslationTableCorrupted>("", kName, ": Translation table corrupted"),
    Row<EValIDOutOfBounds>(),
    Row<ETranslationTableNotDefined>("Translation table hasn't been defined for property ", kName),
    Row<EInvalidValueType>("Property '", kName, "' does not support this value type"),
    Row<EValTooLarge>(),
    Row<EValTooSmall>(),
    Row<EComponentNotFound>(),
    Row<EInvalidListID>(),
    Row<EComponentIDInvalid>(),
    Row<EListEntryOccupied>("List entry occupied already", kNothing),
    Row<EComponentHasOwnerAlready>(),
    Row<EComponentAlreadyRegistered>(),
    Row<ECantAccessData>(),
    Row<EMethodPtrInvalid>("The function pointer for Method '", kName, "' is invalid"),
    Row<EInvalidParameterList>(),
    Row<EInvalidInputParameter>(),
    Row<EInputBufferTooSmall>(
        "The user supplied input buffer was too small for the result while accessing component ",
        kName),
    Row<EWrongParamCount>(),
    Row<EUnsupportedOperation>("The component '", kName, "' does not support this operation"),
    Row<ECantSerializeData>("No serialize rights for list '", kName, "'"),
    Row<EInvalidFileContent>(),
    Row<ECantAllocateNewList>("Cannot allocate a new list until an old one has been deleted",
                              kNothing),
    Row<ECantRegisterComponent>(),
    Row<EValidationFailed>("The assigned value doesn't pass the validation test for property '",
                           kLibraryText, "'"),
};

}  // namespace

// The name of a dead handle cannot be read; that failure is raised instead, and needs no name.
void CComponentRef::RaiseException(int code) const {
  const auto* row = std::ranges::find(kErrorClasses, code, &ErrorClass::code);
  if (row != std::end(kErrorClasses)) {
    std::string text = row->before;
    if (row->insert != kNothing)
      text += row->insert == kName ? Name() : LastPropHandlingErrorText();
    row->raise(text + row->after);
  }
  throw Eqx("unknown errorCode occurred during processing of component " + Name(), code);
}

}  // namespace qx
