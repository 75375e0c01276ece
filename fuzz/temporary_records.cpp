// A temporary table's records loaded from any bytes: the stream either is
// refused with the engine's errors (never looping, never sizing memory
// from the stream) or gives a manager whose invariants hold, which saves
// exactly the bytes it read, reads every record, navigates both ways and
// takes further records. The leading bytes choose the record size and how
// many buffers the memory budget allows, so that loads also spill.
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/storage/temporary/record_memory_budget.h"
#include "engine/storage/temporary/temporary_record_manager.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/stored_form.h"

namespace fuzz {
namespace {

// Small buffers, so that short inputs fill several.
constexpr int32_t AllocRecordsBy = 4;
// Records read back and navigated at most, to keep a run short.
constexpr int64_t MaxRecordsUsed = 256;

void UseRecords(adl::TADLTemporaryRecordManager& records, int32_t recordSize) {
  std::vector<uint8_t> buffer(static_cast<std::size_t>(recordSize));
  const int64_t count = records.GetRecordCount();
  for (int64_t n = 0; n < count && n < MaxRecordsUsed; ++n)
    FuzzCheck(records.ReadRecord(buffer.data(), n), "every loaded record reads back");
  for (adl::TADLGetRecordMode mode : {adl::grmNext, adl::grmPrior}) {
    adl::TADLNavigationInfo info;
    info.GetRecordMode = mode;
    info.RecordBuffer = buffer.data();
    info.FirstPosition = mode == adl::grmNext;
    info.LastPosition = mode == adl::grmPrior;
    int64_t steps = 0;
    do {
      records.GetRecordBuffer(info);
    } while (info.GetRecordResult == adl::grrOK && ++steps < MaxRecordsUsed);
    FuzzCheck(info.GetRecordResult != adl::grrError, "navigation reads every record");
  }
  adl::TADLRecordID id;
  for (int i = 0; i < AllocRecordsBy + 1; ++i)
    FuzzCheck(records.AddRecord(buffer.data(), id, -1), "a loaded manager takes records");
  records.CheckInvariants();
  FuzzCheck(records.ReadRecord(buffer.data(), records.GetRecordCount() - 1), "an added record reads back");
}

}  // namespace

int FuzzTemporaryRecords(const uint8_t* data, std::size_t size) {
  StartFuzzTableEngine();
  TFuzzInput input(data, size);
  const int32_t recordSize = 1 + input.Byte() % 64;
  const int32_t buffers = input.Byte() % 4;
  const std::span<const uint8_t> bytes = input.Rest();

  const int64_t savedLimit = adl::TemporaryRecordMemoryLimit();
  adl::SetTemporaryRecordMemoryLimit(adl::TemporaryRecordMemoryInUse() +
                                     int64_t{buffers} * AllocRecordsBy * recordSize);
  {
    adl::TADLTemporaryRecordManager records(recordSize, 10, AllocRecordsBy);
    adl::TADLMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    bool loaded = true;
    try {
      records.LoadFromStream(stream);
    } catch (const rtl::Exception&) {
      loaded = false;
    }
    records.CheckInvariants();
    if (loaded) {
      const std::vector<uint8_t> saved = SavedBytes(records);
      FuzzCheck(saved.size() == static_cast<std::size_t>(stream.Position()) &&
                    std::equal(saved.begin(), saved.end(), bytes.begin()),
                "a loaded manager saves the bytes it read");
      UseRecords(records, recordSize);
    }
  }
  adl::SetTemporaryRecordMemoryLimit(savedLimit);
  return 0;
}

}  // namespace fuzz
