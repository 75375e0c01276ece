#include "ui/dragdrop/drop_file_target.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/containers.h"
#include "ui/controls/lists.h"
#include "ui/forms/form.h"

namespace {

using ui::TDropEffect;

const std::vector<std::u16string> Dropped = {u"/data/b report.pdf", u"/data/a.txt", u"/home/u/Ünïcode.odt"};

std::unique_ptr<QMimeData> FileUrls() {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const std::u16string& path : Dropped) urls << QUrl::fromLocalFile(QString::fromStdU16String(path));
  urls << QUrl(QStringLiteral("https://example.com/not-a-file"));
  data->setUrls(urls);
  return data;
}

struct TDragOutcome {
  bool EnterAccepted = false;
  bool DropAccepted = false;
  Qt::DropAction DropAction = Qt::IgnoreAction;
};

// Drags the three files over `widget` and drops them, as the platform does.
TDragOutcome DragAndDrop(QWidget* widget, Qt::DropActions offered, Qt::DropAction proposed,
                         Qt::KeyboardModifiers keys) {
  const std::unique_ptr<QMimeData> data = FileUrls();
  const QPointF at(5, 5);
  QDragEnterEvent enter(at.toPoint(), offered, data.get(), Qt::LeftButton, keys);
  enter.setDropAction(proposed);
  QApplication::sendEvent(widget, &enter);
  QDragMoveEvent move(at.toPoint(), offered, data.get(), Qt::LeftButton, keys);
  move.setDropAction(proposed);
  QApplication::sendEvent(widget, &move);
  QDropEvent drop(at, offered, data.get(), Qt::LeftButton, keys);
  drop.setDropAction(proposed);
  QApplication::sendEvent(widget, &drop);
  return {enter.isAccepted(), drop.isAccepted(), drop.dropAction()};
}

// A form with a panel and a list box, and a drop target whose handler
// imports with Ctrl and links otherwise, as the program's handlers do.
class DropFileTargetTest : public ::testing::Test {
protected:
  void SetUp() override {
    Target->OnDragOver = [this](rtl::TPersistent*, Qt::KeyboardModifiers shift, TDropEffect& effect) {
      ++DragOvers;
      effect = !Accepting ? ui::deNone : shift.testFlag(Qt::ControlModifier) ? ui::deCopy : ui::deLink;
    };
    Target->OnDrop = [this](rtl::TPersistent*, const std::vector<std::u16string>& files, TDropEffect effect) {
      Drops.push_back(files);
      Effects.push_back(effect);
    };
  }

  ui::TForm Form{nullptr};
  ui::TsPanel* Panel = rtl::TComponent::Create<ui::TsPanel>(&Form);
  ui::TsListBox* List = rtl::TComponent::Create<ui::TsListBox>(&Form);
  ui::TDropFileTarget* Target = rtl::TComponent::Create<ui::TDropFileTarget>(&Form);
  bool Accepting = true;
  int DragOvers = 0;
  std::vector<std::vector<std::u16string>> Drops;
  std::vector<TDropEffect> Effects;
};

TEST_F(DropFileTargetTest, CtrlImportsACopyOtherwiseALinkAndNeverAMove) {
  constexpr Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  const struct {
    const char* Name;
    Qt::DropActions Offered;
    Qt::DropAction Proposed;
    Qt::KeyboardModifiers Keys;
    Qt::DropAction Answer;  // Qt::IgnoreAction: refused
    TDropEffect Effect;
  } cases[] = {
      {"ctrl", all, Qt::CopyAction, Qt::ControlModifier, Qt::CopyAction, ui::deCopy},
      {"plain drag proposing a move", all, Qt::MoveAction, Qt::NoModifier, Qt::LinkAction, ui::deLink},
      {"ctrl with a move proposed", all, Qt::MoveAction, Qt::ControlModifier, Qt::CopyAction, ui::deCopy},
      {"link not offered", Qt::CopyAction | Qt::MoveAction, Qt::MoveAction, Qt::NoModifier, Qt::CopyAction, ui::deLink},
      {"copy not offered", Qt::MoveAction | Qt::LinkAction, Qt::MoveAction, Qt::ControlModifier, Qt::LinkAction,
       ui::deCopy},
      {"only a move offered", Qt::MoveAction, Qt::MoveAction, Qt::ControlModifier, Qt::IgnoreAction, ui::deNone},
  };
  Target->SetTarget(Panel);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Drops.clear();
    Effects.clear();
    const TDragOutcome outcome = DragAndDrop(Panel->Widget(), c.Offered, c.Proposed, c.Keys);
    const bool taken = c.Answer != Qt::IgnoreAction;
    EXPECT_EQ(outcome.EnterAccepted, taken);
    EXPECT_EQ(outcome.DropAccepted, taken);
    if (taken) {
      EXPECT_EQ(outcome.DropAction, c.Answer);
      ASSERT_EQ(Drops.size(), 1u);
      EXPECT_EQ(Drops[0], Dropped);
      EXPECT_EQ(Effects, std::vector<TDropEffect>{c.Effect});
      EXPECT_EQ(Target->Files(), Dropped);
    } else {
      EXPECT_TRUE(Drops.empty());
    }
  }
}

TEST_F(DropFileTargetTest, TheHandlerCanRefuseTheDrag) {
  Target->SetTarget(Panel);
  Accepting = false;
  const TDragOutcome outcome =
      DragAndDrop(Panel->Widget(), Qt::CopyAction | Qt::LinkAction, Qt::CopyAction, Qt::NoModifier);
  EXPECT_FALSE(outcome.EnterAccepted);
  EXPECT_FALSE(outcome.DropAccepted);
  EXPECT_GT(DragOvers, 0);
  EXPECT_TRUE(Drops.empty());
}

TEST_F(DropFileTargetTest, OnlyTheBoundControlTakesDrops) {
  const auto drag = [](ui::TControl& control) {
    QWidget* widget = control.Widget();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) widget = area->viewport();
    return DragAndDrop(widget, Qt::CopyAction | Qt::LinkAction, Qt::CopyAction, Qt::NoModifier).DropAccepted;
  };
  EXPECT_FALSE(drag(*Panel));
  Target->SetTarget(Panel);
  EXPECT_TRUE(drag(*Panel));
  Target->SetTarget(List);
  EXPECT_FALSE(drag(*Panel));
  EXPECT_TRUE(drag(*List));
  Target->SetTarget(nullptr);
  EXPECT_FALSE(drag(*List));
  EXPECT_EQ(Drops.size(), 2u);

  Target->SetTarget(List);
  delete List;
  EXPECT_EQ(Target->Target(), nullptr);
  EXPECT_FALSE(drag(*Panel));
}

}  // namespace
