// Sets an environment variable for one scope, or removes it (nullptr), and
// puts back what was there when the scope ends.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace adl::test {

class TEnvironmentScope {
public:
  TEnvironmentScope(const char* name, const char* value) : FName(name) {
    if (const char* old = getenv(name)) FSaved = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~TEnvironmentScope() {
    if (FSaved) {
      setenv(FName.c_str(), FSaved->c_str(), 1);
    } else {
      unsetenv(FName.c_str());
    }
  }
  TEnvironmentScope(const TEnvironmentScope&) = delete;
  TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

private:
  std::string FName;
  std::optional<std::string> FSaved;
};

}  // namespace adl::test
