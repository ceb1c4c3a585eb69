// The exception family. Every error inside the driver travels as an Eqx, with a text and the code
// that the host gets to see.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "qx/error_codes.h"

namespace qx {

class Eqx : public std::exception {
 public:
  Eqx(std::string text, int code) : text_(std::move(text)), code_(code) {}

  const std::string& getErrorString() const { return text_; }
  int getErrorCode() const { return code_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
  int code_;
};

// A class of its own below `Base` whose code is always the same.
template <typename Base, int kFixedCode>
struct CodedError : Base {
  static constexpr int kCode = kFixedCode;
  explicit CodedError(std::string text) : Base(std::move(text), kCode) {}
};

// clang-format off
// Errors of one component of the property tree.
struct EComponent    : Eqx        { using Eqx::Eqx; };
struct EProperty     : EComponent { using EComponent::EComponent; };
struct EPropertyList : EComponent { using EComponent::EComponent; };
struct EMethod       : EComponent { using EComponent::EComponent; };

using ENotAList                   = CodedError<EComponent, kErrNotAList>;
using ENotAProperty               = CodedError<EComponent, kErrNotAProperty>;
using ENotAMethod                 = CodedError<EComponent, kErrNotAMethod>;
using ENoReadRights               = CodedError<EComponent, kErrNoReadRights>;
using ENoWriteRights              = CodedError<EComponent, kErrNoWriteRights>;
using ENoModifySizeRights         = CodedError<EComponent, kErrNoModifySizeRights>;
using EIncompatibleComponents     = CodedError<EComponent, kErrIncompatibleComponents>;

using EInvalidValue               = CodedError<EProperty, kErrInvalidValue>;
using ETranslationTableCorrupted  = CodedError<EProperty, kErrTranslationTableCorrupted>;
using EValIDOutOfBounds           = CodedError<EProperty, kErrValIDOutOfBounds>;
using ETranslationTableNotDefined = CodedError<EProperty, kErrTranslationTableNotDefined>;
using EInvalidValueType           = CodedError<EProperty, kErrInvalidValueType>;
using EValTooLarge                = CodedError<EProperty, kErrValTooLarge>;
using EValTooSmall                = CodedError<EProperty, kErrValTooSmall>;
using EValidationFailed           = CodedError<EProperty, kErrValidationFailed>;

using EComponentNotFound          = CodedError<EPropertyList, kErrComponentNotFound>;
using EInvalidListID              = CodedError<EPropertyList, kErrInvalidListID>;
using EComponentIDInvalid         = CodedError<EPropertyList, kErrComponentIDInvalid>;
using EListEntryOccupied          = CodedError<EPropertyList, kErrListEntryOccupied>;
using EComponentHasOwnerAlready   = CodedError<EPropertyList, kErrComponentHasOwnerAlready>;
using EComponentAlreadyRegistered = CodedError<EPropertyList, kErrComponentAlreadyRegistered>;
using ECantAccessData             = CodedError<EPropertyList, kErrCantAccessData>;
using ECantRegisterComponent      = CodedError<EPropertyList, kErrCantRegisterComponent>;

using EMethodPtrInvalid           = CodedError<EMethod, kErrMethodPtrInvalid>;
using EInvalidParameterList       = CodedError<EMethod, kErrInvalidParameterList>;

// Errors of the property-tree library as a whole.
struct EPropertyHandling : Eqx { using Eqx::Eqx; };

using EUnsupportedParameter       = CodedError<EPropertyHandling, kErrUnsupportedParameter>;
using ESizeMismatch               = CodedError<EPropertyHandling, kErrSizeMismatch>;
using EImplementationMissing      = CodedError<EPropertyHandling, kErrImplementationMissing>;
using EInvalidInputParameter      = CodedError<EPropertyHandling, kErrInvalidInputParameter>;
using EInputBufferTooSmall        = CodedError<EPropertyHandling, kErrInputBufferTooSmall>;
using EWrongParamCount            = CodedError<EPropertyHandling, kErrWrongParamCount>;
using EUnsupportedOperation       = CodedError<EPropertyHandling, kErrUnsupportedOperation>;
using ECantSerializeData          = CodedError<EPropertyHandling, kErrCantSerializeData>;
using EInvalidFileContent         = CodedError<EPropertyHandling, kErrInvalidFileContent>;
using ECantAllocateNewList        = CodedError<EPropertyHandling, kErrCantAllocateNewList>;

// Errors of the driver.
struct EDriver               : Eqx     { using Eqx::Eqx; };
struct ERequest              : EDriver { using EDriver::EDriver; };
struct EInternalError        : EDriver { using EDriver::EDriver; };
struct EDevice               : Eqx     { using Eqx::Eqx; };
struct EOpenDeviceFatalError : EDevice { using EDevice::EDevice; };
struct EBuffer               : Eqx     { using Eqx::Eqx; };
struct EFilter               : Eqx     { using Eqx::Eqx; };

using EImageLayout                = CodedError<Eqx, kErrImageLayout>;
using EInternalMemBlock           = CodedError<EBuffer, kErrInternalMemBlock>;
using EMaxBufferSizeExceeded      = CodedError<EBuffer, kErrMaxBufferSizeExceeded>;
using EInvalidInputFormat         = CodedError<EFilter, kErrInvalidInputFormat>;
using EInvalidOutputFormat        = CodedError<EFilter, kErrInvalidOutputFormat>;
using EImageProcessing            = CodedError<EFilter, kErrImageProcessing>;
// clang-format on

// A library that is there but does not load, damaged say, is told by the system's reason.
struct ELibraryNotFound : EDriver {
  explicit ELibraryNotFound(const std::string& library, const std::string& loadError = {})
      : EDriver(loadError.empty() || loadError.ends_with("No such file or directory")
                    ? "Dynamic Library " + library + " not found on the system"
                    : "Dynamic Library " + library + " cannot be loaded: " + loadError +
                          "; install it anew",
                kErrLibraryNotFound) {}
};

struct EExportedSymbolNotFound : EDriver {
  EExportedSymbolNotFound(const std::string& symbol, const std::string& library)
      : EDriver("The symbol " + symbol + " couldn't be found in " + library, kErrSymbolNotFound) {}
};

struct ENoBufferAvailable : EBuffer {
  ENoBufferAvailable() : EBuffer("No Buffer Available", kErrNoBufferAvailable) {}
};

// The code of an Eqx; kErrExceptionCaught for what the standard library throws.
inline int ErrorCodeOf(const std::exception& error) {
  const auto* own = dynamic_cast<const Eqx*>(&error);
  return own ? own->getErrorCode() : kErrExceptionCaught;
}

}  // namespace qx
