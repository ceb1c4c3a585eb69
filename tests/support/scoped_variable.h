// Changes an environment variable for a scope.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace qx::test {

class ScopedVariable {
 public:
  // Without a value the variable is removed.
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Assign(value);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ~ScopedVariable() { Assign(old_); }

 private:
  void Assign(const std::optional<std::string>& value) const {
    value ? setenv(name_, value->c_str(), 1) : unsetenv(name_);
  }

  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace qx::test
