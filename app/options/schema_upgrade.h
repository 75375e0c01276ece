// The knowledge base's schema release and its upgrade steps.
//
// Table DBUpdate logs one row per release step run. The releases still to
// run are those above the highest release logged as successful, so a step
// that failed is tried again at the next start; every step is written so
// that running it again does no harm (200 adds the Outlook column only when
// Options lacks it, 202 creates Notiz only when it is missing).
//
// Besides the logged releases, every start widens the saved searches' text
// columns of knowledge bases installed with narrower ones to what the
// full-text search window takes.
//
// Failures are shown in error boxes and recorded in the step's memo; the run
// goes on with the next statement or release. User-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace adl {
class TADLDatabase;
class TADLQuery;
}  // namespace adl

namespace app {

// The release the program's schema is at.
inline constexpr int kCurrentDBRelease = 202;
// The releases the program knows, in the order to run them.
const std::vector<int>& KnownReleases();

class TSchemaUpgrade {
public:
  // `query` is the shared query the steps run on (its SQL is replaced).
  TSchemaUpgrade(adl::TADLDatabase& database, adl::TADLQuery& query);

  // Creates DBUpdate when missing, widens the saved searches' texts when
  // narrower, and answers the releases to run, in
  // order; none (with the error shown) when the highest successful release
  // is one the program does not know.
  std::vector<int> ReleasesToRun();
  // Runs the release's step and logs it, replacing the row of an earlier
  // run; true when it recorded no failure.
  bool RunRelease(int release);

  // Called before a release's inner step; a test raises in it to make the
  // step fail.
  std::function<void(int release)> BeforeStep;

private:
  void RunStatement(const std::vector<std::u16string>& lines);
  void WidenSearchTexts();
  void Do200(std::u16string& memo);
  void Do202(std::u16string& memo);

  adl::TADLDatabase& FDatabase;
  adl::TADLQuery& FQuery;
};

}  // namespace app
