// A local date and time the test sets by hand: while the object lives,
// rtl::Now reads it, moving on by Step milliseconds after every read (0: it
// stands still); the system clock comes back when it goes, also when a
// failed assertion leaves the test early.
#pragma once

#include "rtl/base/system.h"
#include "rtl/time/date_time.h"

namespace adl::test {

class TFakeNow {
public:
  explicit TFakeNow(rtl::TDateTime start, double step = 0) : Milliseconds(start * rtl::MSecsPerDay), Step(step) {
    rtl::SetNowSource([this] {
      ++Reads;
      const double now = Milliseconds;
      Milliseconds += Step;
      return now / rtl::MSecsPerDay;
    });
  }
  ~TFakeNow() { rtl::SetNowSource(nullptr); }
  TFakeNow(const TFakeNow&) = delete;
  TFakeNow& operator=(const TFakeNow&) = delete;

  void Set(rtl::TDateTime now) { Milliseconds = now * rtl::MSecsPerDay; }

  double Milliseconds;
  double Step;
  int Reads = 0;
};

}  // namespace adl::test
