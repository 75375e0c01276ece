// TADLHeldPage: a page obtained from a table's page access, given back
// (PutPage) when the hold ends, also when an error passes. It keeps what
// the last search of the held page's item directory learnt, for the next
// search of the same page; that goes with the page.
#pragma once

#include <utility>

#include "engine/storage/record/data_items_map.h"
#include "engine/table/data/table_page_access.h"
#include "engine/table/page/page.h"
#include "rtl/base/exceptions.h"

namespace adl {

class TADLHeldPage {
public:
  TADLHeldPage(TADLTablePageAccess& access, TADLPage* page) : FAccess(access), FPage(page) {}
  ~TADLHeldPage() {
    try {
      FAccess.PutPage(FPage);
    } catch (const rtl::Exception&) {
      // Giving a page back fails only with the cache itself broken.
    }
  }
  TADLHeldPage(const TADLHeldPage&) = delete;
  TADLHeldPage& operator=(const TADLHeldPage&) = delete;

  TADLPage* Page() const { return FPage; }
  TADLPage* operator->() const { return FPage; }
  // Gives the page held back and holds another.
  void Reset(TADLPage* page) {
    FTrail = {};
    FAccess.PutPage(std::exchange(FPage, page));
  }
  // Hands the hold to the caller.
  TADLPage* Release() {
    FTrail = {};
    return std::exchange(FPage, nullptr);
  }
  // For FindDataItem on the held page.
  TADLDataItemTrail& Trail() { return FTrail; }

private:
  TADLTablePageAccess& FAccess;
  TADLPage* FPage;
  TADLDataItemTrail FTrail;
};

}  // namespace adl
