// The test storage's record manager, which the table engine's tests stand
// on: what each session reads — stepping either way, a record by its id,
// record numbers — is what View says it sees, through random adds, updates,
// deletes, applies and cancels of the modifying session.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "support/test_storage.h"

namespace adl::test {
namespace {

constexpr int32_t ModifyingSession = 1;
// This session never changes anything, so its view shows whether pending changes of the other one
// leak out.
constexpr int32_t ReadingSession = 2;

class TestStorageRecordsTest : public ::testing::Test {
protected:
  // A record is just one int32_t, which lets the tests pass the address of a value as the record
  // buffer.
  TestStorageRecordsTest() : FRecords(sizeof(int32_t)) {}

  // One navigation step of session; the record's number, 0 at an end or
  // for a record not seen. The bytes read are the view's.
  int32_t Read(const TTestRecordManager::TRecords& view, int32_t session, TADLGetRecordMode mode, int32_t from,
               bool first = false, bool last = false) {
    int32_t value = 0;
    TADLNavigationInfo info;
    info.SessionID = session;
    info.GetRecordMode = mode;
    info.RecordID = {from, 0};
    // With one of these flags set the step starts at that end of the table, and callers pass -1 as
    // the record to start from.
    info.FirstPosition = first;
    info.LastPosition = last;
    info.RecordBuffer = reinterpret_cast<uint8_t*>(&value);
    FRecords.GetRecordBuffer(info);
    if (info.GetRecordResult != grrOK) return 0;
    const auto found = view.find(info.RecordID.PageNo);
    // Returning 0 keeps the code below from using an end iterator and also ends the caller's loop.
    if (found == view.end()) {
      ADD_FAILURE() << "read a record not seen: " << info.RecordID.PageNo;
      return 0;
    }
    // The right number alone is not enough: the bytes must be the version this session sees, not
    // another session's pending update.
    EXPECT_EQ(std::memcmp(&value, found->second.data(), sizeof value), 0) << info.RecordID.PageNo;
    return info.RecordID.PageNo;
  }

  // Every read of session against its view.
  void CheckSession(int32_t session, int32_t highestNo) {
    // The view is ordered by record number, so expected is ascending and serves both directions.
    const TTestRecordManager::TRecords view = FRecords.View(session);
    std::vector<int32_t> expected;
    for (const auto& [no, bytes] : view) expected.push_back(no);

    std::vector<int32_t> forward;
    for (int32_t no = Read(view, session, grmNext, -1, true); no != 0; no = Read(view, session, grmNext, no))
      forward.push_back(no);
    EXPECT_EQ(forward, expected);
    std::vector<int32_t> backward;
    // Numbers arrive from high to low and are put in front, which makes the list comparable with
    // expected.
    for (int32_t no = Read(view, session, grmPrior, -1, false, true); no != 0; no = Read(view, session, grmPrior, no))
      backward.insert(backward.begin(), no);
    EXPECT_EQ(backward, expected);

    // Goes through deleted numbers as well, and one past the highest, which no record has.
    for (int32_t no = 1; no <= highestNo + 1; ++no) {
      const bool seen = view.count(no) != 0;
      EXPECT_EQ(Read(view, session, grmCurrent, no), seen ? no : 0) << no;
      TADLRecordID id{no, 0};
      EXPECT_EQ(FRecords.IsRecordExists(id, session), seen) << no;
      // Steps from a number the session does not see land where the view's
      // neighbours are.
      auto after = view.upper_bound(no);
      EXPECT_EQ(Read(view, session, grmNext, no), after == view.end() ? 0 : after->first) << no;
      auto before = view.lower_bound(no);
      EXPECT_EQ(Read(view, session, grmPrior, no), before == view.begin() ? 0 : std::prev(before)->first) << no;
      // The number of seen records before this one, plus one: with 1 and 4 in view, number 3 gives
      // 2.
      EXPECT_EQ(FRecords.GetApproximateRecNo(id, session), std::distance(view.begin(), before) + 1) << no;
    }
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(FRecords.RecordNoAt(session, static_cast<int64_t>(i) + 1), expected[i]);
    // The count takes no session. It follows the modifying session's view, whichever session is
    // being checked.
    EXPECT_EQ(FRecords.GetRecordCount(), static_cast<int64_t>(FRecords.View(ModifyingSession).size()));
  }

  TTestRecordManager FRecords;
};

TEST_F(TestStorageRecordsTest, EachSessionReadsWhatItsViewHolds) {
  // A fixed seed repeats the same steps on each run, so the traced step number is enough to find a
  // failure again.
  std::mt19937 random(47);
  int32_t highestNo = 0;
  for (int32_t step = 0; step < 300; ++step) {
    const TTestRecordManager::TRecords seen = FRecords.View(ModifyingSession);
    // Must not be called on an empty view, where the modulus would be zero; the first branch below
    // turns that case into an add.
    const auto pick = [&] {
      auto it = seen.begin();
      std::advance(it, static_cast<std::ptrdiff_t>(random() % seen.size()));
      return it->first;
    };
    int32_t value = static_cast<int32_t>(random() % 1000);
    // Of 20 values, 8 add, 4 update, 5 delete, 2 apply and 1 cancels, so changes pile up for a
    // while before they are settled.
    const uint32_t action = random() % 20;
    if (action < 8 || seen.empty()) {
      TADLRecordID id;
      ASSERT_TRUE(FRecords.AddRecord(reinterpret_cast<uint8_t*>(&value), id, ModifyingSession));
      highestNo = id.PageNo;
    } else if (action < 12) {
      ASSERT_TRUE(FRecords.UpdateRecord(reinterpret_cast<uint8_t*>(&value), {pick(), 0}, ModifyingSession));
    } else if (action < 17) {
      TADLRecordID id{pick(), 0};
      ASSERT_TRUE(FRecords.DeleteRecord(id, ModifyingSession));
      // The session's own pending delete already counts: a second one finds no record.
      EXPECT_FALSE(FRecords.DeleteRecord(id, ModifyingSession));
    } else if (action < 19) {
      FRecords.Apply();
    } else {
      FRecords.Cancel();
    }
    SCOPED_TRACE(step);
    CheckSession(ModifyingSession, highestNo);
    CheckSession(ReadingSession, highestNo);
    // Later steps build on this state and would only repeat the failure.
    if (HasFailure()) return;
  }
}

TEST_F(TestStorageRecordsTest, ClearDropsTheCommittedRecordsOnly) {
  for (int32_t value : {10, 20, 30}) {
    TADLRecordID id;
    FRecords.AddRecord(reinterpret_cast<uint8_t*>(&value), id, ModifyingSession);
  }
  FRecords.Apply();
  int32_t value = 40;
  TADLRecordID id;
  // This fourth record is added after Apply and is still pending when Clear runs.
  FRecords.AddRecord(reinterpret_cast<uint8_t*>(&value), id, ModifyingSession);
  FRecords.Clear();
  const TTestRecordManager::TRecords reading = FRecords.View(ReadingSession);
  EXPECT_TRUE(reading.empty());
  EXPECT_EQ(Read(reading, ReadingSession, grmNext, -1, true), 0);
  EXPECT_EQ(Read(reading, ReadingSession, grmCurrent, 2), 0);
  // The pending record survives and keeps its number 4, although records 1 to 3 are gone.
  EXPECT_EQ(Read(FRecords.View(ModifyingSession), ModifyingSession, grmNext, -1, true), 4);
  CheckSession(ModifyingSession, 4);
}

}  // namespace
}  // namespace adl::test
