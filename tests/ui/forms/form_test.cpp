#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>

#include "support/form_driver.h"
#include "support/scripted_dialogs.h"
#include "ui/application/application.h"
#include "ui/controls/buttons.h"
#include "ui/forms/form.h"

namespace {

using ui::Application;

TEST(Form, TheFirstFormCreatedIsTheMainForm) {
  ASSERT_EQ(Application()->FormCount(), 0);
  auto first = std::make_unique<ui::TForm>(nullptr);
  ui::TForm second(nullptr);
  EXPECT_EQ(Application()->MainForm(), first.get());
  first.reset();
  EXPECT_EQ(Application()->MainForm(), nullptr);
}

TEST(Form, OnActivateOnFirstShowAfterAModalChildAndAfterABox) {
  ui::test::ScriptedDialogs dialogs;
  ui::TForm owner(nullptr);
  int activations = 0;
  owner.OnActivate = [&](rtl::TPersistent*) { ++activations; };
  ui::test::ShowActive(owner);
  EXPECT_EQ(activations, 1);

  ui::TForm child(nullptr);
  int childActivations = 0;
  child.OnActivate = [&](rtl::TPersistent*) { ++childActivations; };
  ui::test::WhenModal([&](QWidget*) { child.SetModalResult(ui::mrOk); });
  EXPECT_EQ(child.ShowModal(), ui::mrOk);
  EXPECT_FALSE(child.Visible());
  EXPECT_EQ(childActivations, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return activations == 2; }));

  ui::MessageDlg(ui::mtInformation, u"", u"hello", ui::mbOK);
  EXPECT_TRUE(QTest::qWaitFor([&] { return activations == 3; }));
  EXPECT_EQ(activations, 3);
}

TEST(Form, OuterBoundsRoundTrip) {
  ui::TForm form(nullptr);
  form.SetBounds(120, 90, 717, 365);
  const int before[] = {form.Left(), form.Top(), form.Width(), form.Height()};
  EXPECT_EQ((std::vector<int>(before, before + 4)), (std::vector<int>{120, 90, 717, 365}));
  ui::test::ShowActive(form);
  form.SetBounds(form.Left() + 5, form.Top() + 6, form.Width() + 7, form.Height() + 8);
  EXPECT_EQ(form.Left(), 125);
  EXPECT_EQ(form.Top(), 96);
  EXPECT_EQ(form.Width(), 724);
  EXPECT_EQ(form.Height(), 373);
}

TEST(Form, CloseQueryVetoesAndAModelessWindowFreesItself) {
  ui::TForm main(nullptr);
  ASSERT_EQ(Application()->MainForm(), &main);
  auto* form = new ui::TForm(nullptr);
  bool allow = false;
  std::vector<std::string> events;
  form->OnCloseQuery = [&](rtl::TPersistent*, bool& canClose) {
    events.push_back("query");
    canClose = allow;
  };
  form->OnClose = [&](rtl::TPersistent*, ui::TCloseAction& action) {
    events.push_back(action == ui::caFree ? "close:free" : "close:other");
  };
  ui::test::ShowActive(*form);
  form->Close();
  EXPECT_TRUE(form->Visible());
  allow = true;
  form->Close();
  EXPECT_EQ(events, (std::vector<std::string>{"query", "query", "close:free"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Application()->IsFormAlive(form); }));
}

TEST(Form, AButtonsModalResultEndsTheModalRunUnlessVetoed) {
  ui::TForm dialog(nullptr);
  auto* ok = rtl::TComponent::Create<ui::TsButton>(&dialog);
  ok->SetName(u"btnOK");
  ok->SetParent(&dialog);
  ok->SetModalResult(ui::mrOk);
  int queries = 0;
  dialog.OnCloseQuery = [&](rtl::TPersistent*, bool& canClose) { canClose = ++queries > 1; };
  ui::test::WhenModal([&](QWidget*) {
    ui::test::Click(dialog, u"btnOK");
    EXPECT_TRUE(dialog.Visible());
    ui::test::Click(dialog, u"btnOK");
  });
  EXPECT_EQ(dialog.ShowModal(), ui::mrOk);
  EXPECT_EQ(queries, 2);
}

}  // namespace

namespace {

TEST(Form, CentredMaximisedAndAPostedClose) {
  ui::TForm main(nullptr);
  ui::TForm centred(nullptr);
  centred.SetPosition(ui::poScreenCenter);
  centred.SetClientSize(300, 200);
  ui::test::ShowActive(centred);
  const QRect screen = centred.Window()->screen()->availableGeometry();
  EXPECT_NEAR(centred.Left() + centred.Width() / 2, screen.center().x(), 1);
  EXPECT_NEAR(centred.Top() + centred.Height() / 2, screen.center().y(), 1);

  centred.SetWindowState(ui::wsMaximized);
  EXPECT_TRUE(QTest::qWaitFor([&] { return centred.WindowState() == ui::wsMaximized; }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return centred.Width() >= screen.width(); }));
  centred.SetWindowState(ui::wsNormal);
  EXPECT_EQ(centred.WindowState(), ui::wsNormal);

  int closes = 0;
  centred.OnClose = [&](rtl::TPersistent*, ui::TCloseAction& action) {
    ++closes;
    action = ui::caHide;
  };
  centred.PostClose();
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return closes == 1; }));
  EXPECT_FALSE(centred.Visible());
  EXPECT_TRUE(Application()->IsFormAlive(&centred));
}

}  // namespace
