/*
 * Checks that the service registry owns one service per type, frees it when another is registered,
 * and lets a scoped replacement put the earlier one back. Numbered greeters report their number
 * while registered and add it to a shared list when destroyed, so the tests can tell both which
 * service is current and which were freed, in order.
 */
#include "engine/core/services/registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace adl;

// A service of the test's own, so no engine seam is touched.
class TGreeter {
public:
  virtual ~TGreeter() = default;
  virtual int Id() const = 0;
};

// Filled by the greeters' destructors, so it has to live outside them. SetUp clears it because the
// TearDown of an earlier test may have added a number.
std::vector<int> Freed;

class TNumberedGreeter final : public TGreeter {
public:
  explicit TNumberedGreeter(int id) : FId(id) {}
  ~TNumberedGreeter() override { Freed.push_back(FId); }
  int Id() const override { return FId; }

private:
  int FId;
};

std::unique_ptr<TGreeter> Greeter(int id) { return std::make_unique<TNumberedGreeter>(id); }

// Zero stands for no service, so the tests number their greeters from 1.
int RegisteredId() {
  const TGreeter* greeter = TADLServices::Find<TGreeter>();
  return greeter == nullptr ? 0 : greeter->Id();
}

class ServicesRegistry : public ::testing::Test {
protected:
  void SetUp() override { Freed.clear(); }
  // The registry outlives a test, so a greeter left in it would be found by the next one.
  void TearDown() override { TADLServices::Register<TGreeter>(nullptr); }
};

TEST_F(ServicesRegistry, RegisteringReplacesAndFreesTheEarlierService) {
  EXPECT_EQ(TADLServices::Find<TGreeter>(), nullptr);
  TADLServices::Register(Greeter(1));
  EXPECT_EQ(RegisteredId(), 1);
  TADLServices::Register(Greeter(2));
  EXPECT_EQ(RegisteredId(), 2);
  EXPECT_EQ(Freed, std::vector<int>{1});
  TADLServices::Register<TGreeter>(nullptr);
  EXPECT_EQ(TADLServices::Find<TGreeter>(), nullptr);
  EXPECT_EQ(Freed, (std::vector<int>{1, 2}));
}

TEST_F(ServicesRegistry, ScopedReplacementsNestAndRestore) {
  TADLServices::Register(Greeter(1));
  {
    const TADLScopedService<TGreeter> outer(Greeter(2));
    EXPECT_EQ(RegisteredId(), 2);
    {
      const TADLScopedService<TGreeter> none(nullptr);
      EXPECT_EQ(TADLServices::Find<TGreeter>(), nullptr);
    }
    EXPECT_EQ(RegisteredId(), 2);
    EXPECT_TRUE(Freed.empty());  // the registered service waits, it is not freed
  }
  EXPECT_EQ(RegisteredId(), 1);
  // Closing the outer scope frees its own greeter 2, while greeter 1 is registered again and still
  // alive.
  EXPECT_EQ(Freed, std::vector<int>{2});
}

TEST_F(ServicesRegistry, ARegistrationInsideAScopeEndsWithIt) {
  {
    const TADLScopedService<TGreeter> scope(nullptr);
    TADLServices::Register(Greeter(3));  // as an engine start inside a test does
    EXPECT_EQ(RegisteredId(), 3);
  }
  // The scope began with nothing registered, so its end restores that state and frees greeter 3.
  EXPECT_EQ(TADLServices::Find<TGreeter>(), nullptr);
  EXPECT_EQ(Freed, std::vector<int>{3});
}

}  // namespace
