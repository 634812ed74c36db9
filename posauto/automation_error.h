#ifndef POSAUTO_AUTOMATION_ERROR_H
#define POSAUTO_AUTOMATION_ERROR_H

#include <stdexcept>
#include <string>

#include "posauto/posauto_export.h"

namespace poscomm {

// A transaction method that could not run at all: the library is missing,
// an export is missing, or memory ran out. The library's own outcomes
// (declines, bad input, network faults) are result codes, never this error.
class POSAUTO_EXPORT AutomationError : public std::runtime_error {
  public:
    enum class Kind { LibraryMissing, ExportMissing, OutOfMemory };

    AutomationError(Kind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}

    Kind kind() const noexcept { return kind_; }

  private:
    Kind kind_;
};

}  // namespace poscomm

#endif
