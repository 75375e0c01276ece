#include "engine/core/text/wide_string_list.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "support/raised_error.h"
#include "rtl/text/code_page.h"
#include "rtl/collections/string_list.h"
#include "support/temp_dir.h"
#include "support/test_streams.h"

namespace {

using namespace adl;
using test::CodeOf;
using test::RaisedBy;
using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::u16string>;

Strings Items(const TADLWideStringList& list) {
  Strings items;
  for (int32_t i = 0; i < list.Count(); ++i) items.push_back(list.Strings(i));
  return items;
}

void Fill(TADLWideStringList& list, const Strings& items) {
  for (const std::u16string& s : items) list.Add(s);
}

TEST(WideStringList, TextSplitsAtEveryKindOfLineBreak) {
  struct Case {
    std::u16string Text;
    Strings Items;
  };
  const Case cases[] = {
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\r\n", {u"a"}},
      {u"a\r\n\r\n", {u"a", u""}},
      {u"a\rb\nc", {u"a", u"b", u"c"}},
      {std::u16string(u"a\0b\n\rc", 6), {u"a", u"b", u"", u"c"}},
      {u"\n", {u""}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    TADLWideStringList list;
    list.Add(u"old");
    list.SetText(c.Text);
    EXPECT_EQ(Items(list), c.Items) << rtl::WideToUtf8(c.Text);
  }
  TADLWideStringList list;
  Fill(list, {u"a", u"b"});
  EXPECT_EQ(list.Text(), u"a\r\nb\r\n");
}

TEST(WideStringList, UnicodeFollowsCharactersAboveLatin1) {
  TADLWideStringList list;
  list.Add(u"Stra\u00DFe");
  EXPECT_FALSE(list.Unicode());
  list.Add(u"\u0100");
  EXPECT_TRUE(list.Unicode());
  list.Delete(1);
  EXPECT_FALSE(list.Unicode());
  list.SetStrings(0, u"\u4E2D");
  EXPECT_TRUE(list.Unicode());
  list.Clear();
  EXPECT_TRUE(list.Unicode());
  list.SetText(u"");
  EXPECT_TRUE(list.Unicode());
  list.SetText(u"plain");
  EXPECT_FALSE(list.Unicode());
}

TEST(WideStringList, EditingAndBadIndexes) {
  TADLWideStringList list(2);
  EXPECT_EQ(Items(list), (Strings{u"", u""}));
  list.SetStrings(1, u"x");
  list.SetStrings(5, u"ignored");
  EXPECT_EQ(list.Add(u"x", true), -1);
  EXPECT_EQ(list.Add(u"X", true), 2);
  EXPECT_EQ(list.IndexOf(u"X"), 2);
  EXPECT_EQ(list.IndexOf(u"y"), -1);
  EXPECT_EQ(list.Strings(-1), u"");
  EXPECT_EQ(list.Strings(3), u"");
  list.Delete(7);
  list.Remove(u"x");
  EXPECT_EQ(Items(list), (Strings{u"", u"X"}));
  list.SetSize(1);
  list.SetSize(3);
  EXPECT_EQ(Items(list), (Strings{u"", u"", u""}));
}

TEST(WideStringList, SortIgnoresCase) {
  TADLWideStringList list;
  Fill(list, {u"b", u"A", u"c", u"a", u"B"});
  list.Sort();
  Strings lower;
  for (const std::u16string& s : Items(list)) lower.push_back(s == u"A" ? u"a" : (s == u"B" ? u"b" : s));
  EXPECT_EQ(lower, (Strings{u"a", u"a", u"b", u"b", u"c"}));
}

TEST(WideStringList, SavedForms) {
  struct Case {
    Strings Items;
    Bytes Saved;
  };
  const Case cases[] = {
      {{u"a", u"b"}, {'a', '\r', '\n', 'b', '\r', '\n'}},
      {{u"a", u"\u0100"}, {0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 0x00, 0x01}},
      {{u"\u00E9"}, {0xE9, '\r', '\n'}},
      {{}, {}},
      // An empty last string keeps its line break in the UTF-16 form.
      {{u"\u0100", u""}, {0xFF, 0xFE, 0x00, 0x01, '\r', 0, '\n', 0, '\r', 0, '\n', 0}},
      {{u""}, {'\r', '\n'}},
      // 8-bit text that would not read back as itself goes to UTF-16: FF FE
      // in front, a character outside the code page.
      {{u"\u00FF\u00FE"}, {0xFF, 0xFE, 0xFF, 0x00, 0xFE, 0x00}},
      {{u"\u0080"}, {0xFF, 0xFE, 0x80, 0x00}},
  };
  for (const Case& c : cases) {
    TADLWideStringList list;
    Fill(list, c.Items);
    TADLMemoryStream stream;
    list.SaveToStream(stream);
    EXPECT_EQ(test::Content(stream), c.Saved);

    TADLWideStringList loaded;
    stream.SetPosition(0);
    loaded.LoadFromStream(stream);
    EXPECT_EQ(Items(loaded), c.Items);
    EXPECT_EQ(loaded.Unicode(), list.Unicode());
  }
  // Emptied, a list that needed UTF-16 still writes the byte-order mark.
  TADLWideStringList list;
  list.Add(u"\u0100");
  list.Clear();
  TADLMemoryStream stream;
  list.SaveToStream(stream);
  EXPECT_EQ(test::Content(stream), (Bytes{0xFF, 0xFE}));
}

TEST(WideStringList, LoadingTellsUtf16ByItsMarkAndEvenLength) {
  struct Case {
    Bytes Stored;
    Strings Items;
  };
  const Case cases[] = {
      {{0xFF, 0xFE, 0x41}, {u"\u00FF\u00FEA"}},
      {{0xFF, 0xFE, 0x41, 0x00}, {u"A"}},
      {{0xFF}, {u"\u00FF"}},
      {{0xEF, 0xBB, 0xBF, 'a'}, {u"\u00EF\u00BB\u00BFa"}},
      {{'x', 'y', 0x80}, {u"xy\u20AC"}},
  };
  for (const Case& c : cases) {
    TADLMemoryStream stream;
    stream.WriteBuffer("skip", 4);
    stream.WriteBuffer(c.Stored.data(), static_cast<int64_t>(c.Stored.size()));
    stream.SetPosition(4);
    TADLWideStringList list;
    list.LoadFromStream(stream);
    EXPECT_EQ(Items(list), c.Items);
    EXPECT_EQ(stream.Position(), stream.Size());
  }
}

TEST(WideStringList, Files) {
  TempDir dir;
  TADLWideStringList list;
  Fill(list, {u"one", u"\u4E8C"});
  list.SaveToFile(dir.File("wide.txt"));
  list.SaveToFile(dir.Path() + "/ansi.txt");
  TADLWideStringList loaded;
  loaded.LoadFromFile(dir.Path() + "/wide.txt");
  EXPECT_EQ(Items(loaded), Items(list));
  loaded.LoadFromFile(dir.File("ansi.txt"));
  EXPECT_EQ(Items(loaded), Items(list));
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromFile(dir.File("missing.txt")); }), 10105);
}

TEST(WideStringList, AssignAndExport) {
  rtl::TStringList runtimeList;
  runtimeList.Add(u"r1");
  runtimeList.Add(u"\u0101");
  TADLWideStringList list;
  int changes = 0;
  list.OnChange = [&](rtl::TPersistent* sender) {
    EXPECT_EQ(sender, &list);
    ++changes;
  };
  list.Add(u"old");
  list.Assign(runtimeList);
  EXPECT_EQ(Items(list), (Strings{u"r1", u"\u0101"}));
  EXPECT_TRUE(list.Unicode());

  TADLWideStringList copy;
  copy.Assign(list);
  EXPECT_EQ(Items(copy), Items(list));
  list.Assign(list);
  EXPECT_EQ(Items(list), Items(copy));

  EXPECT_EQ(CodeOf([&] { list.Assign(nullptr); }), 11947);
  rtl::TPersistent other;
  EADLException e = RaisedBy([&] { list.Assign(other); });
  EXPECT_EQ(e.NativeError(), 11946);
  EXPECT_NE(e.Message().find(u"Source.ClassName = TPersistent - Native error: 11946"), std::u16string::npos);
  // Failed operations signal too.
  EXPECT_EQ(changes, 5);
  list.Remove(u"r1");
  list.Sort();
  EXPECT_EQ(changes, 5);

  rtl::TStringList exported;
  exported.Add(u"first");
  copy.ExportToTstrings(&exported);
  EXPECT_EQ(exported.Text(), u"first\r\nr1\r\n\u0101\r\n");
  EXPECT_EQ(CodeOf([&] { copy.ExportToTstrings(nullptr); }), 12110);
}

// A list whose slots are reused from one text to the next: a shorter text
// leaves none of the longer one behind, also when the list grows again.
TEST(WideStringList, AssignStringsReplacesTheWholeList) {
  TADLWideStringList list;
  int changes = 0;
  list.OnChange = [&](rtl::TPersistent*) { ++changes; };
  const Strings texts[] = {{u"SELECT * FROM a ", u"WHERE x = 'one' ", u"ORDER BY x"},
                           {u"SELECT 1"},
                           {},
                           {u"SELECT * FROM b ", u"WHERE y = '\u0101'", u"", u"ORDER BY y"},
                           {u"DELETE FROM c"}};
  for (const Strings& text : texts) {
    list.AssignStrings(text);
    EXPECT_EQ(Items(list), text);
  }
  EXPECT_EQ(changes, 5);
  // Once a string was wide, the list stays Unicode, as after Assign.
  EXPECT_TRUE(list.Unicode());
  list.SetSize(4);
  EXPECT_EQ(Items(list), (Strings{u"DELETE FROM c", u"", u"", u""}));
}

TEST(WideStringList, ThreadsAddConcurrently) {
  TADLWideStringList list;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&list] {
      for (int i = 0; i < 500; ++i) list.Add(u"x" + rtl::Utf8ToWide(std::to_string(i)));
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(list.Count(), 2000);
}

}  // namespace
