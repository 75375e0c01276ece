// The item list of a list-like control as TStrings, over the widget's own
// items through a few accessors.
#pragma once

#include <functional>
#include <string>

#include "rtl/collections/string_list.h"

namespace ui {

class TItemStrings : public rtl::TStrings {
public:
  struct TAccess {
    std::function<int()> Count;
    std::function<std::u16string(int)> Get;
    std::function<void(int, const std::u16string&)> Put;
    std::function<void(int, const std::u16string&)> Insert;
    std::function<void(int)> Delete;
    std::function<void()> Clear;
  };
  explicit TItemStrings(TAccess access) : FAccess(std::move(access)) {}

  int Count() const override { return FAccess.Count(); }
  void Insert(int index, const std::u16string& s) override;
  void Delete(int index) override;
  void Clear() override { FAccess.Clear(); }

protected:
  std::u16string Get(int index) const override;
  void Put(int index, const std::u16string& s) override;

private:
  void Check(int index, int limit) const;

  TAccess FAccess;
};

}  // namespace ui
