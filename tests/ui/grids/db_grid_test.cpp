#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <stdexcept>
#include <utility>
#include <vector>

#include "rtl/base/exceptions.h"
#include "rtl/db/dataset/data_source.h"
#include "rtl/text/number_text.h"
#include "rtl/time/date_time.h"
#include "support/fake_ticks.h"
#include "support/form_driver.h"
#include "support/memory_data_set.h"
#include "ui/base/fonts.h"
#include "ui/grids/db_grid_footer.h"
#include "ui/grids/next_db_grid.h"

namespace {

using rtl::Variant;
using rtl::testing::TMemoryDataSet;
using ui::TNextDBGrid6;

// A form with one grid over a memory dataset of ID, NAME, FLAG, DAY.
class DBGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    ds.FieldDefs()->Add(u"ID", rtl::ftInteger);
    ds.FieldDefs()->Add(u"NAME", rtl::ftString, 20);
    ds.FieldDefs()->Add(u"FLAG", rtl::ftBoolean);
    ds.FieldDefs()->Add(u"DAY", rtl::ftDate);
    source.SetDataSet(&ds);
    grid = rtl::TComponent::Create<TNextDBGrid6>(&form);
    grid->SetName(u"ndbgTest");
    grid->SetParent(&form);
    grid->SetAlign(ui::alClient);
    grid->SetRowHeight(20);
    grid->AddColumn(ui::ckText, u"ID", u"Id", 50);
    grid->AddColumn(ui::ckText, u"NAME", u"Name", 120);
    grid->AddColumn(ui::ckCheckBox, u"FLAG", u"Flag", 40);
    grid->AddColumn(ui::ckDate, u"DAY", u"Day", 90);
    form.SetBounds(0, 0, 400, 300);
  }
  void TearDown() override { ds.Close(); }

  // Rows with IDs 1..n; `name(i)` gives the NAME of row i (Null for none).
  template <typename F>
  void Fill(int n, F name) {
    ds.Open();
    for (int i = 1; i <= n; ++i) {
      ds.AppendRecord({Variant(int32_t{i}), name(i), Variant(i % 2 == 0),
                       Variant::FromDate(rtl::EncodeDate(2024, 3, uint16_t(1 + i % 28)))});
    }
    ds.First();
    grid->SetDataSource(&source);
  }
  void Show() {
    ui::test::ShowActive(form);
    grid->View()->viewport()->repaint();
  }
  int CurrentId() { return int(ds.FieldByName(u"ID")->AsLargeInt()); }
  QPoint HeaderPoint(int column) {
    QHeaderView* header = grid->View()->horizontalHeader();
    return {header->sectionViewportPosition(column) + 5, header->height() / 2};
  }
  QPoint RowPoint(int row) { return grid->View()->visualRect(grid->View()->model()->index(row, 1)).center(); }

  ui::TForm form{nullptr};
  TMemoryDataSet ds;
  rtl::TDataSource source{nullptr};
  TNextDBGrid6* grid = nullptr;
};

TEST_F(DBGridTest, CellsShowTextCheckBoxAndDateInTheCallersSettings) {
  rtl::FormatSettings german;
  german.DateSeparator = u'.';
  german.ShortDateFormat = u"dd/mm/yyyy";
  grid->SetFormatSettings(german);
  Fill(3, [](int i) { return i == 2 ? Variant::Null() : Variant(u"n" + rtl::IntToStr(i)); });
  EXPECT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(grid->CellText(1, 0), u"n1");
  EXPECT_EQ(grid->CellText(1, 1), u"");
  EXPECT_EQ(grid->CellText(2, 0), u"0");
  EXPECT_EQ(grid->CellText(2, 1), u"1");
  EXPECT_EQ(grid->CellText(3, 2), u"04.03.2024");
  EXPECT_EQ(grid->View()->model()->index(1, 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  Show();
  ui::test::Grab(form, QStringLiteral("db_grid.png"));
}

// A larger font makes its room: rows and the header grow to a line of its
// text, and a caption wider than its column widens the section shown, while
// the column keeps the width it was given.
TEST_F(DBGridTest, RowsHeaderAndColumnsMakeRoomForALargerFont) {
  grid->SetHeaderHeight(20);
  const QString caption = QStringLiteral("A flag with a long caption");
  grid->Columns(2)->SetHeader(caption.toStdU16String());
  Fill(2, [](int i) { return Variant(u"n" + rtl::IntToStr(i)); });
  Show();
  QTableView* view = grid->View();
  view->setFont(ui::MakeFont(u"Tahoma", 2 * QApplication::font().pointSizeF()));
  EXPECT_GE(grid->RowHeight(), view->fontMetrics().height());
  EXPECT_GE(grid->HeaderHeight(), view->horizontalHeader()->fontMetrics().height());
  EXPECT_GE(view->columnWidth(2), view->horizontalHeader()->fontMetrics().horizontalAdvance(caption));
  EXPECT_EQ(grid->Columns(2)->Width(), 40);
  ui::test::Grab(form, QStringLiteral("db_grid_large_font.png"));
}

TEST_F(DBGridTest, SelectionAndDatasetCursorFollowEachOther) {
  Fill(30, [](int i) { return Variant(u"n" + rtl::IntToStr(i)); });
  Show();
  QTest::mouseClick(grid->View()->viewport(), Qt::LeftButton, {}, RowPoint(7));
  EXPECT_EQ(CurrentId(), 8);
  EXPECT_EQ(ds.RecNo(), 8);
  ds.Next();
  EXPECT_EQ(grid->SelectedRow(), 8);
  ds.Last();
  EXPECT_EQ(grid->SelectedRow(), 29);
  grid->SelectFirst();
  EXPECT_EQ(CurrentId(), 1);
  grid->SelectNext();
  EXPECT_EQ(CurrentId(), 2);
  // A right click opens no selection of its own.
  QTest::mouseClick(grid->View()->viewport(), Qt::RightButton, {}, RowPoint(4));
  EXPECT_EQ(grid->SelectedRow(), 1);
  EXPECT_EQ(CurrentId(), 2);
}

TEST_F(DBGridTest, HeaderClicksSortLocallyOneColumnAtATime) {
  const std::vector<std::u16string> names = {u"m", u"c", u"x", u"a", u"q"};
  Fill(5, [&](int i) { return Variant(names[std::size_t(i - 1)]); });
  std::vector<std::pair<int, ui::TSortKind>> requests;
  grid->OnSortRequest = [&](rtl::TPersistent*, int column, ui::TSortKind kind) { requests.emplace_back(column, kind); };
  Show();
  grid->Columns(0)->SetSorted(true);
  QTest::mouseClick(grid->View()->horizontalHeader()->viewport(), Qt::LeftButton, {}, HeaderPoint(1));
  EXPECT_EQ(grid->CellText(1, 0), u"a");
  EXPECT_EQ(grid->CellText(1, 4), u"x");
  EXPECT_FALSE(grid->Columns(0)->Sorted());
  EXPECT_EQ(grid->SortedColumn(), grid->Columns(1));
  QTest::mouseClick(grid->View()->horizontalHeader()->viewport(), Qt::LeftButton, {}, HeaderPoint(1));
  EXPECT_EQ(grid->CellText(1, 0), u"x");
  grid->SetSelectedRow(0);
  EXPECT_EQ(ds.FieldByName(u"NAME")->AsString(), u"x");
  EXPECT_EQ(ds.RecNo(), 3);  // the dataset keeps its own order
  ds.First();
  EXPECT_EQ(grid->SelectedRow(), 2);  // "m" is third from the top, descending
  const std::vector<std::pair<int, ui::TSortKind>> expected = {{1, ui::skAscending}, {1, ui::skDescending}};
  EXPECT_EQ(requests, expected);
}

TEST_F(DBGridTest, WithoutHeaderSortingAClickKeepsTheOrderAndItsMark) {
  const std::vector<std::u16string> names = {u"m", u"c", u"x"};
  Fill(3, [&](int i) { return Variant(names[std::size_t(i - 1)]); });
  int requests = 0;
  grid->OnSortRequest = [&](rtl::TPersistent*, int, ui::TSortKind) { ++requests; };
  grid->Columns(0)->SetSorted(true);
  grid->SetHeaderSorting(false);
  Show();
  QHeaderView& header = *grid->View()->horizontalHeader();
  const Qt::SortOrder mark = header.sortIndicatorOrder();
  for (int column : {1, 0}) {
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, HeaderPoint(column));
    grid->HeaderClicked(column);
  }
  for (int row = 0; row < 3; ++row) EXPECT_EQ(grid->CellText(1, row), names[std::size_t(row)]);
  EXPECT_EQ(grid->SortedColumn(), grid->Columns(0));
  EXPECT_EQ(header.sortIndicatorSection(), 0);
  EXPECT_EQ(header.sortIndicatorOrder(), mark);
  EXPECT_EQ(requests, 0);
}

TEST_F(DBGridTest, HeaderSortFollowsTheCollationWithNullFirst) {
  const std::vector<Variant> names = {Variant(u"Apfel"), Variant(u"äpfel"), Variant(u"Äpfel"), Variant(u"apfel"),
                                      Variant(u"Birne"), Variant(u"10"),    Variant(u"9"),     Variant(u""),
                                      Variant::Null()};
  Fill(int(names.size()), [&](int i) { return names[std::size_t(i - 1)]; });
  // IDs in the collation's order: NULL, "", "10", "9", "apfel", "Apfel",
  // "äpfel", "Äpfel", "Birne".
  const std::vector<std::u16string> ascending = {u"9", u"8", u"6", u"7", u"4", u"1", u"2", u"3", u"5"};
  grid->SortByColumn(1, ui::skAscending);
  for (int row = 0; row < 9; ++row) EXPECT_EQ(grid->CellText(0, row), ascending[std::size_t(row)]) << row;
  grid->SortByColumn(1, ui::skDescending);
  for (int row = 0; row < 9; ++row) EXPECT_EQ(grid->CellText(0, row), ascending[std::size_t(8 - row)]) << row;
}

// Painting reads the rows in view and a page more; scrolling reads each row
// once. The reading moves are the grid's own: the dataset's scroll
// handlers see none of them (nor of a sort), only the user's selection.
TEST_F(DBGridTest, ReadsOnlyThePaintedWindowEachRowOnceAndQuietly) {
  constexpr int kRows = 10000;
  Fill(kRows, [](int i) { return Variant(u"row " + rtl::IntToStr(i)); });
  for (int column : {0, 2, 3}) grid->Columns(column)->SetVisible(false);  // less to paint
  int scrolls = 0;
  ds.BeforeScroll = [&](rtl::TDataSet*) { ++scrolls; };
  ds.AfterScroll = [&](rtl::TDataSet*) { scrolls += 100; };
  ds.RecordsRead = 0;
  Show();
  const int visible = grid->View()->viewport()->height() / grid->RowHeight() + 1;
  EXPECT_LE(ds.RecordsRead, 2 * visible + 10);
  EXPECT_GT(ds.RecordsRead, 0);
  // The grid's own count of records read for display agrees.
  EXPECT_GT(grid->RecordsRead(), 0);
  EXPECT_LE(grid->RecordsRead(), ds.RecordsRead);
  QScrollBar* bar = grid->View()->verticalScrollBar();
  while (bar->value() < bar->maximum()) {
    bar->setValue(bar->value() + bar->pageStep());
    grid->View()->viewport()->repaint();
  }
  EXPECT_EQ(grid->CellText(1, kRows - 1), u"row 10000");
  // Every row once, plus a positioning read per window.
  EXPECT_LE(ds.RecordsRead, kRows + kRows / visible * 4);
  EXPECT_GE(grid->RecordsRead(), kRows);
  EXPECT_LE(grid->RecordsRead(), ds.RecordsRead);
  EXPECT_EQ(ds.RecNo(), 1);  // painting leaves the cursor where it was
  grid->SortByColumn(1, ui::skDescending);
  grid->View()->viewport()->repaint();
  EXPECT_EQ(scrolls, 0);
  grid->SetSelectedRow(0);
  EXPECT_EQ(scrolls, 101);
  EXPECT_EQ(CurrentId(), 9999);  // "row 9999" is the greatest text
}

TEST_F(DBGridTest, ColumnsRenameReorderAndTheUpdateBracketEndsOnRaise) {
  Fill(3, [](int i) { return Variant(u"n" + rtl::IntToStr(i)); });
  ui::TDBGridColumn* name = grid->Columns(1);
  name->SetName(u"NxDBTextColName");
  EXPECT_THROW(name->SetName(u"not found"), rtl::Exception);
  EXPECT_THROW(grid->Columns(2)->SetName(u"NxDBTextColName"), rtl::Exception);
  EXPECT_THROW(grid->Columns(4), rtl::Exception);
  EXPECT_EQ(name->Name(), u"NxDBTextColName");
  try {
    ui::TGridUpdate<TNextDBGrid6> update(*grid);
    EXPECT_TRUE(grid->Updating());
    name->SetName(u"not found");
  } catch (const rtl::Exception&) {
  }
  EXPECT_FALSE(grid->Updating());
  EXPECT_TRUE(grid->View()->updatesEnabled());

  grid->Columns(3)->SetPosition(0);
  EXPECT_EQ(grid->Columns(3)->Position(), 0);
  EXPECT_EQ(grid->Columns(0)->Position(), 1);
  EXPECT_EQ(grid->Columns(2)->Position(), 3);
  name->SetVisible(false);
  EXPECT_TRUE(grid->View()->isColumnHidden(1));
  name->SetVisible(true);
  EXPECT_EQ(grid->View()->columnWidth(1), 120);
}

TEST_F(DBGridTest, CellColourEventSeesTheSelectedFlagAndTheGridColours) {
  Fill(4, [](int i) { return Variant(u"n" + rtl::IntToStr(i)); });
  ui::TGridColors colors;
  colors.Background = Qt::white;
  colors.AlternatingRows = QColor(0xee, 0xee, 0xff);
  grid->SetColors(colors);
  grid->Columns(3)->Colors.Cell = Qt::yellow;
  std::vector<std::pair<int, bool>> asked;
  grid->OnCellColor = [&](rtl::TPersistent*, int column, int row, QColor& color, bool selected) {
    if (column == 1) asked.emplace_back(row, selected);
    if (column == 1 && !selected) color = Qt::green;
  };
  grid->SetSelectedRow(2);
  const auto background = [&](int column, int row) {
    return grid->View()->model()->index(row, column).data(Qt::BackgroundRole).value<QColor>();
  };
  EXPECT_EQ(background(0, 0), QColor(Qt::white));
  EXPECT_EQ(background(0, 1), QColor(0xee, 0xee, 0xff));
  EXPECT_EQ(background(3, 0), QColor(Qt::yellow));
  EXPECT_EQ(background(1, 1), QColor(Qt::green));
  EXPECT_EQ(background(1, 2), QColor(Qt::white));  // selected: the handler keeps it
  const std::vector<std::pair<int, bool>> expected = {{1, false}, {2, true}};
  EXPECT_EQ(asked, expected);
}

// Typed keys add up to a prefix until the pause runs out; the first row in
// display order whose text starts with it, ignoring case but not accents,
// is selected and the dataset put on its record; a prefix that matches
// nothing leaves the selection.
TEST_F(DBGridTest, TypingSelectsTheFirstRowStartingWithTheTypedText) {
  const std::vector<std::u16string> names = {u"Birne", u"apfel", u"Banane", u"\u00C4pfel", u"birke", u"Apfelbaum"};
  Fill(int(names.size()), [&](int i) { return Variant(names[std::size_t(i - 1)]); });
  grid->Columns(1)->IncrementalSearch = true;
  adl::test::TFakeTicks ticks(5000);
  Show();
  struct Step {
    uint32_t pause;
    QString typed;
    int id;
  };
  const auto run = [&](const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      ticks.Now += step.pause;
      // Qt's key codes of Latin-1 letters are their capitals.
      for (QChar c : step.typed) QTest::sendKeyEvent(QTest::Click, grid->View(), Qt::Key(c.toUpper().unicode()), QString(c), {});
      EXPECT_EQ(CurrentId(), step.id) << step.typed.toStdString();
    }
  };
  const uint32_t reset = TNextDBGrid6::IncrementalSearchReset;
  run({{reset, QStringLiteral("b"), 1},
       {reset - 1, QStringLiteral("A"), 3},         // "bA"
       {reset, QString(QChar(0xE4)) + "P", 4},      // a new search: "äP", not "apfel"
       {reset, QStringLiteral("x"), 4},             // nothing starts with "x"
       {reset, QStringLiteral("ap"), 2},
       {10, QStringLiteral("felb"), 6}});
  // Sorted descending, the first "a" from the top is the longest.
  grid->SortByColumn(1, ui::skDescending);
  run({{reset, QStringLiteral("a"), 6}});
  EXPECT_EQ(grid->SelectedRow(), 3);
  // Without the flag typing selects nothing.
  grid->Columns(1)->IncrementalSearch = false;
  run({{reset, QStringLiteral("b"), 6}});
}

// A memo column shows its text from the top and wraps it; the rows in view
// grow to fit it (line ends of either kind), up to four lines however many
// the text has, and the others keep their height until they are painted.
TEST_F(DBGridTest, MemoRowsGrowToTheirWrappedTextWhereTheyArePainted) {
  for (int column : {2, 3}) grid->Columns(column)->SetVisible(false);
  grid->AddColumn(ui::ckMemo, u"NAME", u"Note", 120);
  constexpr int kRows = 3000;
  Fill(kRows, [](int i) {
    if (i == 2 || i == kRows) return Variant(u"eins\r\nzwei\r\ndrei");
    if (i == 3) return Variant(u"lange Worte brechen");
    if (i == 4) return Variant(u"1\n2\n3\n4\n5\n6\n7\n8\n9");
    return Variant(u"kurz");
  });
  ds.RecordsRead = 0;
  Show();
  QHeaderView* rows = grid->View()->verticalHeader();
  const int line = grid->View()->fontMetrics().lineSpacing();
  EXPECT_EQ(rows->sectionSize(0), 20);
  EXPECT_GE(rows->sectionSize(1), 3 * line);
  EXPECT_GE(rows->sectionSize(2), 2 * line);
  EXPECT_GE(rows->sectionSize(3), 4 * line);
  EXPECT_LE(rows->sectionSize(3), 4 * line + 8);
  EXPECT_EQ(grid->CellText(4, 1), u"eins\nzwei\ndrei");
  EXPECT_EQ(grid->View()->model()->index(1, 4).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignTop | Qt::AlignLeft));
  EXPECT_EQ(rows->sectionSize(kRows - 1), 20);  // not painted yet
  EXPECT_LT(ds.RecordsRead, 100);
  ui::test::Grab(form, QStringLiteral("db_grid_memo.png"));
  // While a record is edited the grid shows the edit and keeps the other
  // rows as read, heights too.
  ds.Edit();
  ds.FieldByName(u"NAME")->SetAsString(u"neu");
  grid->View()->viewport()->repaint();
  EXPECT_EQ(grid->CellText(4, 0), u"neu");
  EXPECT_EQ(grid->CellText(4, 2), u"lange Worte brechen");
  EXPECT_GE(rows->sectionSize(1), 3 * line);
  grid->Columns(0)->SetWidth(55);  // drops the rows read; none can be read now
  grid->View()->viewport()->repaint();
  EXPECT_GE(rows->sectionSize(1), 3 * line);
  ds.Cancel();
  EXPECT_EQ(grid->CellText(4, 0), u"kurz");
  grid->SelectLast();
  grid->View()->viewport()->repaint();
  EXPECT_GE(rows->sectionSize(kRows - 1), 3 * line);
}

// The footer sits under the cells, one cell per column lined up with the
// header in the column's footer colours, also after a column moved; the
// last row still scrolls into view above it.
TEST_F(DBGridTest, FooterRowShowsEachColumnsTextInItsColoursUnderTheCells) {
  Fill(40, [](int i) { return Variant(u"n" + rtl::IntToStr(i)); });
  ui::TDBGridColumn* name = grid->Columns(1);
  name->SetFooterText(u"Summe 40");
  name->Colors.Footer = Qt::yellow;
  name->Colors.FooterFont = Qt::red;
  grid->SetFooterVisible(true);
  Show();
  ui::TDBGridFooter* footer = grid->Footer();
  ASSERT_TRUE(footer->isVisible());
  EXPECT_EQ(footer->height(), grid->FooterHeight());
  EXPECT_EQ(footer->geometry().top(), grid->View()->viewport()->geometry().bottom() + 1);
  const QHeaderView* header = grid->View()->horizontalHeader();
  const auto expectFooterCell = [&](int column) {
    const QImage image = footer->grab().toImage();
    const int left = header->sectionViewportPosition(column);
    const int right = left + header->sectionSize(column) - 1;
    EXPECT_EQ(image.pixelColor(right - 2, 2), QColor(Qt::yellow));
    EXPECT_NE(image.pixelColor(left - 3, 2), QColor(Qt::yellow));  // the column before
    int red = 0;
    for (int x = left; x < right; ++x) {
      for (int y = 0; y < image.height(); ++y) {
        const QColor pixel = image.pixelColor(x, y);
        red += pixel.red() > 200 && pixel.green() < 100 && pixel.blue() < 100;
      }
    }
    EXPECT_GT(red, 10);
  };
  expectFooterCell(1);
  ui::test::Grab(form, QStringLiteral("db_grid_footer.png"));
  name->SetPosition(2);
  expectFooterCell(1);
  QScrollBar* bar = grid->View()->verticalScrollBar();
  bar->setValue(bar->maximum());
  const QRect last = grid->View()->visualRect(grid->View()->model()->index(39, 1));
  EXPECT_TRUE(grid->View()->viewport()->rect().contains(last)) << last.bottom();
  const int cellsBottom = grid->View()->viewport()->geometry().bottom();
  grid->SetFooterVisible(false);
  EXPECT_FALSE(footer->isVisible());
  EXPECT_EQ(grid->View()->viewport()->geometry().bottom(), cellsBottom + grid->FooterHeight());
}

}  // namespace
