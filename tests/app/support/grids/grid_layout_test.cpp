/*
 * Drives saving, loading and deleting a grid's column layout in an ini file. A layout lives in the
 * section named after the grid, with numbered ColName, ColWidth and ColPos keys plus ColSorted and
 * ColAsc; the same name with Std appended holds the standard layout, which loading takes when its
 * last argument is true. The fixture arranges a four-column grid, captures it as a Layout value
 * and compares that with the state after a load. The last test loads the shipped file onto grids
 * built like those of the main window.
 */
#include "app/support/grids/grid_layout.h"

#include <gtest/gtest.h>

#include <QTableView>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "rtl/base/exceptions.h"
#include "rtl/db/dataset/data_source.h"
#include "rtl/file/ini_file.h"
#include "rtl/text/code_page.h"
#include "support/memory_data_set.h"
#include "support/temp_dir.h"
#include "ui/forms/form.h"
#include "ui/grids/next_db_grid.h"

namespace {

using app::support::DeleteGridLayout;
using app::support::LoadGridLayout;
using app::support::SaveGridLayout;

// The entry grid's name over a memory dataset of four fields, one named
// column each.
class GridLayoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char16_t* field : {u"KL_KEY", u"KL_Name", u"CA_Name", u"KL_Date"}) {
      ds.FieldDefs()->Add(field, rtl::ftString, 20);
    }
    source.SetDataSet(&ds);
    grid = rtl::TComponent::Create<ui::TNextDBGrid6>(&form);
    grid->SetName(u"ndbgKL");
    grid->SetParent(&form);
    for (int i = 0; i < 4; ++i) {
      const std::u16string field = ds.FieldDefs()->Items(i)->Name();
      // The names matter: saving stores them as ColName0 and so on, and loading assigns them back
      // to the column at that index, so they must be valid and unique component names.
      grid->AddColumn(ui::ckText, field, field, 100)->SetName(u"Col" + field);
    }
    ds.Open();
    ds.AppendRecord({rtl::Variant(u"k1"), rtl::Variant(u"n1"), rtl::Variant(u"c1"), rtl::Variant(u"d1")});
    grid->SetDataSource(&source);
  }
  // Closes the dataset while the source and the grid still exist.
  void TearDown() override { ds.Close(); }

  // A snapshot indexed by column, not by place on screen. The comparison includes the names, which
  // PrintTo leaves out, so two layouts that print alike can still differ.
  struct Layout {
    std::vector<std::u16string> Names;
    std::vector<int> Widths, Positions;
    int Sorted;
    ui::TSortKind Kind;
    bool operator==(const Layout&) const = default;
    friend void PrintTo(const Layout& layout, std::ostream* out) {
      *out << "widths " << ::testing::PrintToString(layout.Widths) << ", positions "
           << ::testing::PrintToString(layout.Positions) << ", sorted " << layout.Sorted << "/" << layout.Kind;
    }
  };
  // Without a sorted column Sorted stays -1 and Kind stays skAscending, so two unsorted grids
  // compare equal.
  Layout Current() const {
    Layout layout{{}, {}, {}, -1, ui::skAscending};
    for (int i = 0; i < grid->ColumnCount(); ++i) {
      ui::TDBGridColumn* column = grid->Columns(i);
      layout.Names.push_back(column->Name());
      layout.Widths.push_back(column->Width());
      layout.Positions.push_back(column->Position());
    }
    if (ui::TDBGridColumn* sorted = grid->SortedColumn()) {
      layout.Sorted = sorted->Index();
      layout.Kind = sorted->SortKind();
    }
    return layout;
  }
  // Both vectors are indexed by column and need four entries, and positions must be a permutation
  // of 0 to 3. For {2, 3, 1, 0} column 3 is placed first, then columns 2, 0 and 1.
  void Arrange(std::vector<int> widths, std::vector<int> positions) {
    for (int i = 0; i < 4; ++i) grid->Columns(i)->SetWidth(widths[i]);
    // Placed leftmost first, so each lands where asked.
    for (int place = 0; place < 4; ++place) {
      for (int i = 0; i < 4; ++i) {
        if (positions[i] == place) grid->Columns(i)->SetPosition(place);
      }
    }
  }
  void WriteLayout(const std::string& text) { WriteFileBytes(File, text); }

  TempDir Dir;
  const std::u16string File = Dir.File("Talvo_WQGrid.ini");
  ui::TForm form{nullptr};
  rtl::testing::TMemoryDataSet ds;
  rtl::TDataSource source{nullptr};
  ui::TNextDBGrid6* grid = nullptr;
};

TEST_F(GridLayoutTest, ASavedLayoutComesBackAfterTheUserRearrangedTheGrid) {
  // Positions that placing column by column in index order would get wrong.
  Arrange({50, 60, 70, 80}, {2, 3, 1, 0});
  grid->SortByColumn(2, ui::skDescending);
  const Layout saved = Current();
  // Guards the premise: if the grid had not taken this order, the round trip below would prove
  // little.
  ASSERT_EQ(saved.Positions, (std::vector<int>{2, 3, 1, 0}));
  EXPECT_TRUE(SaveGridLayout(*grid, File));

  rtl::TMemIniFile ini(File);
  // Keys count from 0, so ColName3 is the fourth column. ColSorted holds a column index, and
  // ColAsc is 0 for descending.
  EXPECT_EQ(ini.ReadInteger(u"ndbgKL", u"ColCount", 0), 4);
  EXPECT_EQ(ini.ReadString(u"ndbgKL", u"ColName3", u""), u"ColKL_Date");
  EXPECT_EQ(ini.ReadInteger(u"ndbgKL", u"ColWidth1", 0), 60);
  EXPECT_EQ(ini.ReadInteger(u"ndbgKL", u"ColPos0", 0), 2);
  EXPECT_EQ(ini.ReadString(u"ndbgKL", u"ColSorted", u""), u"2");
  EXPECT_EQ(ini.ReadString(u"ndbgKL", u"ColAsc", u""), u"0");

  // Each width, each place, the sorted column and its direction now differ from the saved ones, so
  // only the load can bring them back.
  Arrange({90, 90, 90, 90}, {0, 1, 2, 3});
  grid->SortByColumn(0, ui::skAscending);
  EXPECT_TRUE(LoadGridLayout(*grid, File, false));
  EXPECT_EQ(Current(), saved);
  EXPECT_FALSE(grid->Updating());
}

TEST_F(GridLayoutTest, WithoutASortedColumnNoSortKeysAreWrittenAndTheSortStaysOnLoad) {
  // Saving replaces the grid's whole section, so the old sort keys and Stale must vanish, while
  // the section of another name stays.
  WriteLayout("[ndbgKL]\r\nColSorted=1\r\nColAsc=1\r\nStale=1\r\n[Other]\r\nKeep=1\r\n");
  EXPECT_TRUE(SaveGridLayout(*grid, File));
  rtl::TStringList keys;
  rtl::TMemIniFile(File).ReadSection(u"ndbgKL", keys);
  EXPECT_EQ(keys.CommaText(),
            u"ColCount,ColName0,ColWidth0,ColPos0,ColName1,ColWidth1,ColPos1,ColName2,ColWidth2,ColPos2,ColName3,"
            u"ColWidth3,ColPos3");
  EXPECT_EQ(rtl::TMemIniFile(File).ReadString(u"Other", u"Keep", u""), u"1");

  // The file now has no sort keys, so the load must leave this sort as it is rather than clear it.
  grid->SortByColumn(3, ui::skDescending);
  EXPECT_TRUE(LoadGridLayout(*grid, File, false));
  EXPECT_EQ(Current().Sorted, 3);
  EXPECT_EQ(Current().Kind, ui::skDescending);
}

TEST_F(GridLayoutTest, DeletingLeavesTheStandardLayoutToLoad) {
  WriteLayout(
      "[ndbgKL]\r\nColCount=1\r\nColName0=ColKL_KEY\r\nColWidth0=33\r\n"
      "[ndbgKLStd]\r\nColCount=2\r\nColName0=ColKL_KEY\r\nColWidth0=40\r\nColPos0=1\r\n"
      "ColName1=ColKL_Name\r\nColWidth1=400\r\nColPos1=0\r\nColSorted=1\r\nColAsc=1\r\n");
  EXPECT_TRUE(DeleteGridLayout(*grid, File));
  EXPECT_FALSE(rtl::TMemIniFile(File).SectionExists(u"ndbgKL"));
  // There is no fallback: with the user's section gone an ordinary load returns false and leaves
  // the widths at 100, although a standard section exists.
  EXPECT_FALSE(LoadGridLayout(*grid, File, false));
  EXPECT_EQ(Current().Widths, (std::vector<int>{100, 100, 100, 100}));

  EXPECT_TRUE(LoadGridLayout(*grid, File, true));
  const Layout standard = Current();
  // The section describes two of the four columns. Columns 2 and 3 keep their width of 100 and
  // their places, while columns 0 and 1 swap.
  EXPECT_EQ(standard.Widths, (std::vector<int>{40, 400, 100, 100}));
  EXPECT_EQ(standard.Positions, (std::vector<int>{1, 0, 2, 3}));
  EXPECT_EQ(standard.Sorted, 1);
  EXPECT_EQ(standard.Kind, ui::skAscending);
  EXPECT_FALSE(grid->Updating());

  // Without a standard section the grid keeps what it has.
  WriteLayout("[ndbgSUStd]\r\nColCount=1\r\n");
  EXPECT_FALSE(LoadGridLayout(*grid, File, true));
  EXPECT_EQ(Current(), standard);
}

TEST_F(GridLayoutTest, BlankPathsEmptyLayoutsAndEmptyGridsGiveFalse) {
  for (const std::u16string& blank : {std::u16string(), std::u16string(u" \t ")}) {
    EXPECT_FALSE(SaveGridLayout(*grid, blank));
    EXPECT_FALSE(LoadGridLayout(*grid, blank, false));
    EXPECT_FALSE(DeleteGridLayout(*grid, blank));
  }
  const Layout before = Current();
  // ColCount decides how much is read: at 0 the name and width given for column 0 must be ignored.
  WriteLayout("[ndbgKL]\r\nColCount=0\r\nColName0=Renamed\r\nColWidth0=5\r\n");
  EXPECT_FALSE(LoadGridLayout(*grid, File, false));
  EXPECT_EQ(Current(), before);
  EXPECT_FALSE(grid->Updating());

  // A grid without columns erases its section and writes nothing.
  ui::TNextDBGrid6* empty = rtl::TComponent::Create<ui::TNextDBGrid6>(&form);
  empty->SetName(u"ndbgKL2");
  WriteLayout("[ndbgKL2]\r\nColCount=3\r\n");
  EXPECT_FALSE(SaveGridLayout(*empty, File));
  EXPECT_FALSE(rtl::TMemIniFile(File).SectionExists(u"ndbgKL2"));
}

TEST_F(GridLayoutTest, ABadLayoutRaisesWithTheUpdateBracketClosed) {
  struct Case {
    const char* Text;
    std::u16string Message;
    std::vector<int> Widths;  // after the failure
  };
  // Columns are handled in index order and a failure is not rolled back. In the first case column
  // 0 already has its 44 when the missing ColName1 raises, so 55 never reaches column 1. In the
  // second, column 0 asks for the name that column 1 still holds. In the third, index 4 is the
  // fifth column of a grid of four, and 44 is not applied.
  const Case cases[] = {
      // ColName1 is missing: "not found" is no component name.
      {"[ndbgKL]\r\nColCount=2\r\nColName0=ColKL_KEY\r\nColWidth0=44\r\nColWidth1=55\r\n",
       u"'not found' is not a valid component name",
       {44, 100, 100, 100}},
      {"[ndbgKL]\r\nColCount=2\r\nColName0=ColKL_Name\r\nColName1=ColKL_KEY\r\n",
       u"A component named ColKL_Name already exists",
       {100, 100, 100, 100}},
      // More columns than the grid has: nothing is changed.
      {"[ndbgKL]\r\nColCount=5\r\nColName0=ColKL_KEY\r\nColWidth0=44\r\n",
       u"List index out of bounds (4)",
       {100, 100, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // The first case leaves column 0 at 44, so the widths are put back before each case.
    Arrange({100, 100, 100, 100}, {0, 1, 2, 3});
    WriteLayout(c.Text);
    // Stays empty when nothing is thrown, which then fails the comparison below.
    std::u16string message;
    try {
      LoadGridLayout(*grid, File, false);
    } catch (const rtl::Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, c.Message);
    EXPECT_FALSE(grid->Updating());
    EXPECT_EQ(Current().Widths, c.Widths);
  }
}

// The standard layouts the program ships fit the main window's two grids,
// whatever their state before.
TEST(ShippedGridLayout, TheStandardSectionsLoadOntoTheEntryAndKeywordGrids) {
  struct Column {
    const char16_t* Name;
    int Width;
    bool Visible;
  };
  // Listed in column index order, since the loop below expects each column at the place equal to
  // its index.
  const std::vector<Column> entries = {{u"NxDBTextColKLName", 200, true},   {u"NxDBMemoColKLInhalt", 250, true},
                                       {u"NxDBTextColKLSuche1", 120, true}, {u"NxDBTextColKLSuche2", 120, true},
                                       {u"NxDBTextColKLSuche3", 120, true}, {u"NxDBTextColKLCat", 120, true},
                                       {u"NxDBTextColKLKey", 80, false},    {u"NxDBTextColDOName", 120, false},
                                       {u"NxDBMemoColDODesc", 150, false},  {u"NxDBTextColDOKey", 80, false}};
  const std::vector<Column> keywords = {{u"NxDBTextColSUName", 400, true}, {u"NxDBTextColSUKey", 80, false}};
  // ADL_DATA_DIR must expand to a string literal, as it is joined to the path by literal
  // concatenation.
  const std::u16string file = rtl::Utf8ToWide(ADL_DATA_DIR "/Data/Talvo_WQGrid.ini");
  ui::TForm form{nullptr};
  for (const auto& [gridName, columns] : {std::pair{u"ndbgKL", entries}, std::pair{u"ndbgSU", keywords}}) {
    SCOPED_TRACE(rtl::WideToUtf8(gridName));
    auto* grid = rtl::TComponent::Create<ui::TNextDBGrid6>(&form);
    grid->SetName(gridName);
    for (const Column& column : columns) {
      // The starting width of 90 is none of the expected widths, so a column that the load skips
      // shows up.
      ui::TDBGridColumn* added = grid->AddColumn(ui::ckText, u"", u"", 90);
      added->SetName(column.Name);
      added->SetVisible(column.Visible);
    }
    // Sort and order are disturbed first, so that the ascending sort on column 0 and the plain
    // order must come from the file.
    grid->SortByColumn(1, ui::skDescending);
    grid->Columns(0)->SetPosition(1);

    ASSERT_TRUE(LoadGridLayout(*grid, file, true));
    for (int i = 0; i < grid->ColumnCount(); ++i) {
      EXPECT_EQ(grid->Columns(i)->Position(), i);
      // The load must leave each column hidden or shown as it was set up; widths are compared for
      // the visible ones only.
      EXPECT_EQ(grid->View()->isColumnHidden(i), !columns[std::size_t(i)].Visible) << i;
      if (columns[std::size_t(i)].Visible) {
        EXPECT_EQ(grid->Columns(i)->Width(), columns[std::size_t(i)].Width) << i;
      }
    }
    // Fatal, because the next lines dereference the pointer.
    ASSERT_NE(grid->SortedColumn(), nullptr);
    EXPECT_EQ(grid->SortedColumn()->Index(), 0);
    EXPECT_EQ(grid->SortedColumn()->SortKind(), ui::skAscending);
  }
}

}  // namespace
