/*
 * Covers component ownership, notifications, naming and loading. The tests build small trees of
 * Logged components that write into one shared log, then compare the log with the exact expected
 * order. The log is cleared after the setup so that only the step under test shows. It is declared
 * before the components on the stack and therefore outlives them, which matters because
 * destructors still write to it.
 */
#include "rtl/component/component.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/text/code_page.h"

namespace {

// Records what happens to components in one log, by name.
class Logged : public rtl::TComponent {
public:
  Logged(TComponent* owner, std::vector<std::string>& log, const char* name)
      : TComponent(owner), FLog(log) {
    // Runs in the constructor body, after the base part is complete.
    SetName(rtl::Utf8ToWide(name));
  }
  // Runs before the base destructor, so when a component is deleted directly its "free" entry
  // precedes the "remove" entries the base part causes.
  ~Logged() override { FLog.push_back("free " + rtl::WideToUtf8(Name())); }
  const char* ClassName() const override { return "TLogged"; }

  // These pointers may refer to destroyed components, so they may be compared but not followed.
  std::vector<TComponent*> Removed;

protected:
  void Notification(TComponent* component, rtl::TOperation operation) override {
    // The base passes the notification to owned components, so their entries come before this
    // component's own.
    TComponent::Notification(component, operation);
    // Notices about the component itself are kept out of the log.
    if (component == this) return;
    const char* what = operation == rtl::opInsert ? " insert " : " remove ";
    // On insert the component is complete, so its class shows.
    std::string other =
        operation == rtl::opInsert ? component->ClassName() : rtl::WideToUtf8(component->Name());
    FLog.push_back(rtl::WideToUtf8(Name()) + what + other);
    if (operation == rtl::opRemove) Removed.push_back(component);
  }
  void Loaded() override {
    TComponent::Loaded();
    FLog.push_back("loaded " + rtl::WideToUtf8(Name()));
  }

private:
  std::vector<std::string>& FLog;
};

TEST(Component, OwnedComponentsAreFreedWithTheOwnerLastFirst) {
  std::vector<std::string> log;
  {
    auto* form = new Logged(nullptr, log, "form");
    // Owns only the root; a, b and c belong to form and must not be deleted separately.
    std::unique_ptr<Logged> owner(form);
    Logged::Create<Logged>(form, log, "a");
    Logged::Create<Logged>(form, log, "b");
    Logged::Create<Logged>(form, log, "c");
    EXPECT_EQ(form->ComponentCount(), 3);
    EXPECT_EQ(form->Components(2)->Name(), u"c");
    EXPECT_EQ(form->Components(1)->ComponentIndex(), 1);
    // The lookup ignores case: B finds b.
    EXPECT_EQ(form->FindComponent(u"B"), form->Components(1));
    // Drops the insert entries, so the log then holds only what freeing form at the end of the
    // block writes.
    log.clear();
  }
  // The siblings still there hear of each one going (the owner itself is
  // past its own part by then).
  EXPECT_EQ(log, (std::vector<std::string>{"free form", "b remove c", "a remove c", "free c",
                                           "a remove b", "free b", "free a"}));
}

TEST(Component, OwnerAndSiblingsHearOfInsertAndRemove) {
  std::vector<std::string> log;
  Logged form(nullptr, log, "form");
  auto* a = Logged::Create<Logged>(&form, log, "a");
  auto* b = Logged::Create<Logged>(&form, log, "b");
  // The owner passes each notification on to its components before it acts.
  EXPECT_EQ(log, (std::vector<std::string>{"form insert TLogged", "a insert TLogged",
                                           "form insert TLogged"}));
  log.clear();
  // Deleting an owned component directly is allowed: it leaves its owner, whose count falls to 1,
  // so it is not freed twice.
  delete b;
  EXPECT_EQ(log, (std::vector<std::string>{"free b", "a remove b", "form remove b"}));
  EXPECT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(a->Owner(), &form);
}

TEST(Component, FreeNotificationReachesAcrossOwners) {
  std::vector<std::string> log;
  Logged formA(nullptr, log, "formA");
  Logged formB(nullptr, log, "formB");
  auto* source = Logged::Create<Logged>(&formA, log, "source");
  auto* grid = Logged::Create<Logged>(&formB, log, "grid");
  // The two have different owners, so without this request grid would not hear that source is
  // freed.
  source->FreeNotification(grid);
  log.clear();
  // Compared by address only: the component is gone.
  const auto sourceAddress = reinterpret_cast<std::uintptr_t>(source);
  delete source;
  ASSERT_EQ(grid->Removed.size(), 1u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(grid->Removed[0]), sourceAddress);
  // Asking works both ways and is forgotten once removed.
  auto* other = Logged::Create<Logged>(&formA, log, "other");
  grid->FreeNotification(other);
  // Withdraws the request, so deleting grid next must leave nothing in other's list.
  grid->RemoveFreeNotification(other);
  delete grid;
  EXPECT_TRUE(other->Removed.empty());
}

TEST(Component, NamesAreIdentifiersUniqueWithinTheOwner) {
  rtl::TComponent owner(nullptr);
  auto* a = new rtl::TComponent(&owner);
  auto* b = new rtl::TComponent(&owner);
  a->SetName(u"btnOk");
  EXPECT_THROW(b->SetName(u"BTNOK"), rtl::EComponentError);
  // The refused names start with a digit, hold a blank, hold a dot, or use a letter outside ASCII.
  for (const char16_t* bad : {u"1st", u"a b", u"a.b", u"\u00e4"}) {
    EXPECT_THROW(b->SetName(bad), rtl::EComponentError) << rtl::WideToUtf8(bad);
  }
  a->SetName(u"BtnOK");  // its own name in another case
  b->SetName(u"_x1");
  // An empty name is allowed and removes the name, but searching for an empty name finds nothing,
  // even with b unnamed.
  b->SetName(u"");
  EXPECT_EQ(owner.FindComponent(u""), nullptr);
  try {
    // The message quotes the name as requested, not as the existing component BtnOK spells it.
    b->SetName(u"btnok");
    FAIL();
  } catch (const rtl::EComponentError& e) {
    EXPECT_EQ(e.Message(), u"A component named btnok already exists");
  }
  b->SetTag(-7);
  EXPECT_EQ(b->Tag(), -7);
  EXPECT_STREQ(b->ClassName(), "TComponent");
}

TEST(Component, InsertComponentMovesBetweenOwners) {
  std::vector<std::string> log;
  Logged first(nullptr, log, "first");
  Logged second(nullptr, log, "second");
  auto* item = Logged::Create<Logged>(&first, log, "item");
  // Renamed so that second already holds an item2, which the clash below needs.
  Logged::Create<Logged>(&second, log, "twin")->SetName(u"item2");
  log.clear();
  // The old owner lets go before the new one takes over, so the log shows the removal first.
  second.InsertComponent(item);
  EXPECT_EQ(item->Owner(), &second);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"first remove item", "item2 insert TLogged",
                                           "second insert TLogged"}));
  auto* clash = Logged::Create<Logged>(&first, log, "item2");
  // Names need to be unique only within one owner, so clash could exist in first; the refused move
  // leaves it there.
  EXPECT_THROW(second.InsertComponent(clash), rtl::EComponentError);
  EXPECT_EQ(clash->Owner(), &first);
  // Removing gives up ownership without freeing, so the test has to delete item itself.
  second.RemoveComponent(item);
  EXPECT_EQ(item->Owner(), nullptr);
  delete item;
}

TEST(Component, LoadedRunsAfterLoadingInOwnershipOrder) {
  std::vector<std::string> log;
  Logged form(nullptr, log, "form");
  auto* a = Logged::Create<Logged>(&form, log, "a");
  // Marks the tree as loading. Components created under it from here on get the mark as well, even
  // inner, which belongs to a rather than to form.
  form.BeginLoading();
  auto* b = Logged::Create<Logged>(&form, log, "b");  // created while loading
  auto* inner = Logged::Create<Logged>(a, log, "inner");
  EXPECT_TRUE(b->ComponentState().Contains(rtl::csLoading));
  EXPECT_TRUE(inner->ComponentState().Contains(rtl::csLoading));
  log.clear();
  // Each component is told before the ones it owns, and siblings follow creation order: form, a,
  // inner (owned by a), then b.
  form.EndLoading();
  EXPECT_EQ(log, (std::vector<std::string>{"loaded form", "loaded a", "loaded inner", "loaded b"}));
  EXPECT_FALSE(b->ComponentState().Contains(rtl::csLoading));
  log.clear();
  form.EndLoading();
  EXPECT_TRUE(log.empty()) << "Loaded runs once per loading";
}

}  // namespace
