// ICryptProgress: what the library's stream operations report their progress
// to, before each chunk and once at the end (Pos = Max). Callers that do not
// want reports pass none.
#pragma once

#include <cstdint>

namespace adl {

class ICryptProgress {
public:
  virtual ~ICryptProgress() = default;
  virtual void ReportProgress(int64_t min, int64_t max, int64_t pos) = 0;
};

}  // namespace adl
