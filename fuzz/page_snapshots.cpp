// The memory and temporary page managers' snapshots loaded from any bytes:
// a snapshot either is refused with the engine's errors or gives a manager
// whose invariants hold, which saves to a snapshot that loads back to the
// same bytes, reads and writes every page in use, takes new pages and
// closes once they are all released.
#include <cstring>
#include <vector>

#include "engine/storage/page/memory_page_manager.h"
#include "engine/storage/page/temporary_page_manager.h"
#include "engine/table/page/page.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/stored_form.h"
#include "rtl/base/exceptions.h"

namespace fuzz {
namespace {

// Pages read and written at most, to keep a run short.
constexpr int32_t MaxPagesUsed = 64;

template <typename TManager>
void UsePages(TManager& pm) {
  int32_t used = 0;
  for (int32_t pageNo = 0; pageNo < pm.AllocatedPageCount() && used < MaxPagesUsed; ++pageNo) {
    if (!pm.IsPageAllocated(pageNo)) continue;
    ++used;
    adl::TADLPage page(&pm, nullptr);
    page.SetPageNo(pageNo);
    pm.InitPage(&page);
    pm.DirectReadPage(&page);
    page.PageBuffer()[0] ^= 0xFF;
    pm.DirectWritePage(&page);
  }
  for (int i = 0; i < 2; ++i) {
    adl::TADLPage page(&pm, nullptr);
    pm.InternalAddPage(&page);
    std::memset(page.PageBuffer(), i + 1, static_cast<std::size_t>(page.PageSize()));
    pm.DirectWritePage(&page);
  }
  pm.CheckInvariants();
  for (int32_t pageNo = 0; pageNo < pm.AllocatedPageCount(); ++pageNo)
    if (pm.IsPageAllocated(pageNo)) pm.InternalRemovePage(pageNo);
  pm.CheckInvariants();
  FuzzCheck(pm.PageCount() == 0, "every page in use is released");
  pm.Close();
}

template <typename TManager>
void UseSnapshot(std::span<const uint8_t> bytes) {
  TManager pm;
  try {
    LoadBytes(pm, bytes);
  } catch (const rtl::Exception&) {
    return;
  }
  pm.CheckInvariants();
  const std::vector<uint8_t> saved = SavedBytes(pm);
  TManager reloaded;
  LoadBytes(reloaded, saved);
  FuzzCheck(SavedBytes(reloaded) == saved, "a saved snapshot loads back to the same bytes");
  UsePages(pm);
}

}  // namespace

int FuzzPageSnapshots(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  if (input.Byte() % 2 == 0)
    UseSnapshot<adl::TADLMemoryPageManager>(input.Rest());
  else
    UseSnapshot<adl::TADLTemporaryPageManager>(input.Rest());
  return 0;
}

}  // namespace fuzz
