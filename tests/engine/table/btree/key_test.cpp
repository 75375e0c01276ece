// B-tree keys (built from record buffers, compared part by part) and key
// paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/record/record_buffer.h"
#include "engine/table/btree/key_path.h"
#include "engine/table/btree/key_ref.h"
#include "rtl/base/little_endian.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;

// A layout of parts of the given types and data sizes, built directly.
TADLBTreeKeyRef Layout(std::initializer_list<TADLKeyPart> parts) {
  TADLBTreeKeyRef keyRef;
  keyRef.Parts = parts;
  keyRef.Layout();
  return keyRef;
}

TADLKeyPart Part(TADLBaseFieldType type, int32_t dataSize, bool descending = false, bool caseInsensitive = false) {
  TADLKeyPart part;
  part.DataType = type;
  part.Size = dataSize + 1;
  part.Descending = descending;
  part.CaseInsensitive = caseInsensitive;
  return part;
}

// A one-part key: NULL, or the value's bytes.
std::vector<uint8_t> Key(int32_t size, const void* value, int32_t valueSize) {
  std::vector<uint8_t> key(static_cast<std::size_t>(size + 1), 0);
  if (value == nullptr)
    key[0] = 1;
  else
    std::memcpy(key.data() + 1, value, static_cast<std::size_t>(valueSize));
  return key;
}
template <typename T>
std::vector<uint8_t> KeyOf(T value) {
  return Key(sizeof(T), &value, sizeof(T));
}
std::vector<uint8_t> NullKey(int32_t size) { return Key(size, nullptr, 0); }
std::vector<uint8_t> TextKey(int32_t size, std::string_view text) { return Key(size, text.data(), text.size()); }
std::vector<uint8_t> WideKey(int32_t size, std::u16string_view text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return Key(size, bytes.data(), static_cast<int32_t>(bytes.size()));
}

TEST(BTreeKeyTest, CompareKeysPartByPart) {
  struct Case {
    TADLKeyPart Part;
    std::vector<uint8_t> A, B;
    int32_t Result;
  };
  const Case cases[] = {
      {Part(bftSignedInt32, 4), NullKey(4), KeyOf<int32_t>(-100), -1},
      {Part(bftSignedInt32, 4), KeyOf<int32_t>(-100), NullKey(4), 1},
      {Part(bftSignedInt32, 4), NullKey(4), NullKey(4), 0},
      {Part(bftSignedInt32, 4), KeyOf<int32_t>(-5), KeyOf<int32_t>(3), -1},
      {Part(bftSignedInt32, 4), NullKey(4), KeyOf<int32_t>(INT32_MIN), -1},
      {Part(bftSignedInt32, 4), KeyOf<int32_t>(INT32_MAX), KeyOf<int32_t>(INT32_MIN), 1},
      {Part(bftDate, 4), KeyOf<int32_t>(730000), KeyOf<int32_t>(730000), 0},
      {Part(bftSignedInt32, 4, true), KeyOf<int32_t>(5), KeyOf<int32_t>(3), -1},
      {Part(bftSignedInt32, 4, true), NullKey(4), KeyOf<int32_t>(3), 1},  // NULLs last when descending
      {Part(bftUnsignedInt32, 4), KeyOf<uint32_t>(0x80000000u), KeyOf<uint32_t>(1), 1},
      {Part(bftSignedInt64, 8), KeyOf<int64_t>(-1), KeyOf<int64_t>(1), -1},
      {Part(bftDouble, 8), KeyOf<double>(-0.5), KeyOf<double>(0.25), -1},
      {Part(bftCurrency, 8), KeyOf<double>(2.5), KeyOf<double>(2.5), 0},
      {Part(bftLogical, 2), KeyOf<uint16_t>(0xFFFF), KeyOf<uint16_t>(1), 0},
      {Part(bftLogical, 2), KeyOf<uint16_t>(0), KeyOf<uint16_t>(1), -1},
      {Part(bftDateTime, 8), KeyOf<int64_t>(int64_t{2} << 32 | 7), KeyOf<int64_t>(int64_t{1} << 32 | 7), 1},
      {Part(bftChar, 8, false, true), TextKey(8, "abc"), TextKey(8, "ABC"), 0},
      {Part(bftChar, 8), TextKey(8, "abc"), TextKey(8, "abd"), -1},
      {Part(bftWideChar, 8, false, true), WideKey(8, u"\u00e4x"), WideKey(8, u"\u00c4X"), 0},
      {Part(bftWideChar, 8), WideKey(8, u"b"), WideKey(8, u"ab"), 1},
      // Text filling its part without a terminator is read up to the part's end.
      {Part(bftChar, 4), TextKey(4, "abcd"), TextKey(4, "abce"), -1},
  };
  for (const Case& c : cases) {
    TADLBTreeKeyRef keyRef = Layout({c.Part});
    EXPECT_EQ(keyRef.CompareKeys(c.A, c.B), c.Result) << int(c.Part.DataType);
    // The searches' order of one ascending 32-bit part agrees.
    if (keyRef.IsSingleInt32Key()) {
      const int64_t a = TADLBTreeKeyRef::Int32KeyOrder(c.A), b = TADLBTreeKeyRef::Int32KeyOrder(c.B);
      EXPECT_EQ(a < b ? -1 : (a > b ? 1 : 0), c.Result) << int(c.Part.DataType);
    }
  }
  EXPECT_TRUE(Layout({Part(bftSignedInt32, 4)}).IsSingleInt32Key());
  for (const TADLBTreeKeyRef& other : {Layout({Part(bftSignedInt32, 4, true)}), Layout({Part(bftUnsignedInt32, 4)}),
                                       Layout({Part(bftSignedInt32, 4), Part(bftSignedInt32, 4)})})
    EXPECT_FALSE(other.IsSingleInt32Key());
  TADLBTreeKeyRef blob = Layout({Part(bftBlob, 6)});
  std::vector<uint8_t> a = Key(6, "aaaaaa", 6), b = Key(6, "bbbbbb", 6);
  EXPECT_EQ(blob.CompareKeys(NullKey(6), a), -1);  // NULL decides before the type
  EXPECT_EQ(CodeOf([&] { blob.CompareKeys(a, b); }), 30047);
}

// A wide text part ends at its first zero unit, found a word of units at a
// time: wherever the end falls (inside a word, on a word's edge, at the
// part's end without a terminator), what follows it is not read, and a
// unit with one zero byte or its high bit set is no end.
TEST(BTreeKeyTest, WideTextEndsAtItsFirstZeroUnit) {
  constexpr int32_t Units = 9;
  const std::u16string text = u"a\u0100b\u8001c\u00ffd\u0100e";
  const TADLBTreeKeyRef keyRef = Layout({Part(bftWideVarchar, Units * 2)});
  // The text's first n units, the terminator, then units other than zero.
  const auto cut = [&](std::size_t n, char16_t filler) {
    std::u16string units = text.substr(0, n);
    if (n < Units) units += u'\0';
    while (units.size() < Units) units += filler;
    return WideKey(Units * 2, units);
  };
  for (std::size_t n = 0; n <= Units; ++n) {
    EXPECT_EQ(keyRef.CompareKeys(cut(n, u'z'), cut(n, u'\u8000')), 0) << n;
    if (n < Units) {
      EXPECT_EQ(keyRef.CompareKeys(cut(n, u'z'), cut(n + 1, u'z')), -1) << n;
    }
  }
}

TEST(BTreeKeyTest, CompareFieldCountLimitsThePartsCompared) {
  TADLBTreeKeyRef keyRef = Layout({Part(bftSignedInt32, 4), Part(bftSignedInt32, 4)});
  std::vector<uint8_t> a = KeyOf<int32_t>(1), b = KeyOf<int32_t>(1);
  std::vector<uint8_t> a2 = KeyOf<int32_t>(5), b2 = KeyOf<int32_t>(6);
  a.insert(a.end(), a2.begin(), a2.end());
  b.insert(b.end(), b2.begin(), b2.end());
  EXPECT_EQ(keyRef.KeySize(), 10);
  EXPECT_EQ(keyRef.CompareKeys(a, b), -1);
  keyRef.SetCompareFieldCount(1);
  EXPECT_EQ(keyRef.CompareKeys(a, b), 0);
  keyRef.SetCompareFieldCount(0);
  EXPECT_EQ(keyRef.CompareKeys(a, b), 0);
}

// Sorting many keys that lead with text takes another way than comparing
// two: the order (equal keys in their run order) must be CompareKeys' all
// the same, for wide and 8-bit text, alone or followed by another part,
// with NULLs, equal texts, texts that differ only in case or accents or
// past a long common beginning, and texts only the collator can order.
TEST(BTreeKeyTest, StableOrderOfTextKeysIsCompareKeysOrder) {
  const std::vector<std::u16string_view> texts = {
      u"Garten", u"garten",  u"Gärten", u"Garten 2",    u"Garten 10",   u"",        u"Zoo",     u"Äpfel",
      u"apfel",  u"Apfel",   u"a-b",    u"ab",          u"a b",         u"Straße",  u"Strasse", u"Ωmega",
      u"日本",   u"Garten",  u"Kalo",   u"Kalo mi 12",  u"Kalomi",      u"l·l",     u"ll",      u"lm",
      u"Abcdefghijklmn", u"Abcdefghijklmo", u"ABCDEFGHIJKLMN", u"Abcdefghijk", u"Abcdefghijkl 1"};
  const std::string_view ansiTexts[] = {"Garten", "garten", "G\xe4rten", "Garten 2", "", "Zoo", "\xc4pfel", "apfel",
                                        "a-b",    "ab",     "a b",        "Stra\xdf" "e", "Strasse", "Kalo", "Kalomi"};
  constexpr int32_t TextSize = 40;
  for (const bool ansi : {false, true})
    for (const bool withNumber : {false, true})
      for (const bool descending : {false, true})
        for (const bool caseInsensitive : {false, true})
          for (const std::size_t rows : {std::size_t{9}, std::size_t{300}}) {
            const TADLKeyPart text = Part(ansi ? bftVarchar : bftWideVarchar, TextSize, descending, caseInsensitive);
            const TADLBTreeKeyRef keyRef =
                withNumber ? Layout({text, Part(bftSignedInt32, 4, !descending)}) : Layout({text});
            std::vector<uint8_t> keys;
            for (std::size_t i = 0; i < rows; ++i) {
              // Every seventh row NULL; the texts repeat, so equal keys are many.
              std::vector<uint8_t> key = i % 7 == 3 ? NullKey(TextSize)
                                         : ansi     ? TextKey(TextSize, ansiTexts[(i * 5) % std::size(ansiTexts)])
                                                    : WideKey(TextSize, texts[(i * 5) % texts.size()]);
              if (withNumber) {
                const std::vector<uint8_t> number = i % 11 == 5 ? NullKey(4) : KeyOf<int32_t>(static_cast<int32_t>(i % 3));
                key.insert(key.end(), number.begin(), number.end());
              }
              keys.insert(keys.end(), key.begin(), key.end());
            }
            std::vector<uint32_t> expected(rows);
            for (uint32_t i = 0; i < rows; ++i) expected[i] = i;
            const auto keySize = static_cast<std::size_t>(keyRef.KeySize());
            const auto keyAt = [&](uint32_t i) { return std::span<const uint8_t>(keys).subspan(i * keySize, keySize); };
            std::stable_sort(expected.begin(), expected.end(),
                             [&](uint32_t a, uint32_t b) { return keyRef.CompareKeys(keyAt(a), keyAt(b)) < 0; });
            EXPECT_EQ(keyRef.StableOrder(keys), expected) << ansi << withNumber << descending << caseInsensitive << rows;
          }
}

// A list's names: many share their first ten letters, or begin as a
// shorter one does, or end their prefix early (an accent followed by a
// combining mark, punctuation, a letter outside Latin), so that the keys
// the prefixes leave open nest in each other. The order is CompareKeys',
// stable.
TEST(BTreeKeyTest, StableOrderOfNamesSharingBeginningsIsCompareKeysOrder) {
  const std::u16string_view syllables[] = {u"ka", u"lo", u"mi", u"Tan", u"ber", u"gu", u"sa", u" ", u"é", u"e\u0301",
                                           u"-",  u"1",  u"Ω",  u"ä",   u"A"};
  constexpr int32_t TextSize = 40;
  std::vector<std::u16string> names;
  uint32_t seed = 7;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < 1500; ++i) {
    std::u16string name;
    for (int n = 0; n < 3; ++n) name += syllables[next() % 4];
    for (uint32_t n = next() % 6; n > 0; --n) name += syllables[next() % (next() % 3 == 0 ? std::size(syllables) : 4)];
    names.push_back(name.substr(0, TextSize / 2));
  }
  for (const bool withNumber : {false, true})
    for (const bool descending : {false, true})
      for (const bool caseInsensitive : {false, true}) {
        const TADLKeyPart text = Part(bftWideVarchar, TextSize, descending, caseInsensitive);
        const TADLBTreeKeyRef keyRef = withNumber ? Layout({text, Part(bftSignedInt32, 4)}) : Layout({text});
        std::vector<uint8_t> keys;
        for (std::size_t i = 0; i < names.size(); ++i) {
          std::vector<uint8_t> key = i % 97 == 5 ? NullKey(TextSize) : WideKey(TextSize, names[i]);
          if (withNumber) {
            const std::vector<uint8_t> number = KeyOf<int32_t>(static_cast<int32_t>(i % 5));
            key.insert(key.end(), number.begin(), number.end());
          }
          keys.insert(keys.end(), key.begin(), key.end());
        }
        std::vector<uint32_t> expected(names.size());
        for (uint32_t i = 0; i < expected.size(); ++i) expected[i] = i;
        const auto keySize = static_cast<std::size_t>(keyRef.KeySize());
        const auto keyAt = [&](uint32_t i) { return std::span<const uint8_t>(keys).subspan(i * keySize, keySize); };
        std::stable_sort(expected.begin(), expected.end(),
                         [&](uint32_t a, uint32_t b) { return keyRef.CompareKeys(keyAt(a), keyAt(b)) < 0; });
        EXPECT_EQ(keyRef.StableOrder(keys), expected) << withNumber << descending << caseInsensitive;
      }
}

// A descent prepares its search key once and compares it with entries a
// word at a time up to their first difference: its order against every
// entry must be CompareKeys', wherever the collation orders otherwise than
// the bytes (case, accents, umlauts, ß, digits, punctuation, a contraction,
// long common beginnings), for empty texts, NULLs, texts filling their part,
// bytes left behind a terminator, wide and 8-bit text, descending and
// case-insensitive parts, and a second part behind the text.
TEST(BTreeKeyTest, KeyProbeOrdersAsCompareKeys) {
  constexpr int32_t TextSize = 24;  // 12 wide units, 24 8-bit ones
  const std::vector<std::u16string_view> wideTexts = {
      u"",         u"a",         u"A",          u"ab",         u"Ab",          u"a b",       u"a-b",
      u"a_b",      u"ab1",       u"ab10",       u"ab2",        u"ä",           u"Ä",         u"ae",
      u"Garten",   u"garten",    u"Gärten",     u"Garten 2",   u"Garten 10",   u"Straße",    u"Strasse",
      u"Strass",   u"Ωmega",     u"omega",      u"l·l",        u"ll",          u"lm",        u"CA_000042",
      u"CA_000051", u"CA_00004",  u"CA_0000420", u"ca_000042", u"abcdefghijkl", u"abcdefghijkm", u"abcdefghijk",
      u"ABCDEFGHIJKL", u"é", u"é", u"9", u"10"};
  const std::vector<std::string_view> ansiTexts = {
      "",         "a",        "A",        "ab",       "a b",        "a-b",       "ab10",      "ab2",
      "\xe4",    "\xc4",    "ae",       "Garten",   "G\xe4rten", "Stra\xdf" "e", "Strasse", "\x80x",
      "CA_000042", "CA_000051", "CA_00004", "abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwy",
      "abcdefghijklmnopqrstuvw", "ABCDEFGHIJKLMNOPQRSTUVWX"};
  for (const bool ansi : {false, true}) {
    // Each text as a key, and again with the bytes behind its terminator
    // not zero.
    std::vector<std::vector<uint8_t>> texts = {NullKey(TextSize)};
    const auto add = [&](std::vector<uint8_t> key) {
      texts.push_back(key);
      std::size_t end = 1;
      while (end < key.size() && (key[end] != 0 || (!ansi && key[end + 1] != 0))) end += ansi ? 1 : 2;
      if (end + (ansi ? 1 : 2) >= key.size()) return;
      for (std::size_t i = end + (ansi ? 1 : 2); i < key.size(); ++i) key[i] = static_cast<uint8_t>(0x41 + i);
      texts.push_back(key);
    };
    if (ansi)
      for (const std::string_view text : ansiTexts) add(TextKey(TextSize, text));
    else
      for (const std::u16string_view text : wideTexts) add(WideKey(TextSize, text));
    const std::vector<uint8_t> numbers[] = {NullKey(4), KeyOf<int32_t>(-3), KeyOf<int32_t>(7)};
    for (const bool descending : {false, true})
      for (const bool caseInsensitive : {false, true})
        for (const int32_t parts : {1, 2}) {
          const TADLKeyPart text = Part(ansi ? bftVarchar : bftWideVarchar, TextSize, descending, caseInsensitive);
          TADLBTreeKeyRef keyRef = parts == 1 ? Layout({text}) : Layout({text, Part(bftSignedInt32, 4, true)});
          std::vector<std::vector<uint8_t>> keys;
          for (const std::vector<uint8_t>& key : texts) {
            if (parts == 1) {
              keys.push_back(key);
              continue;
            }
            for (const std::vector<uint8_t>& number : numbers) {
              keys.push_back(key);
              keys.back().insert(keys.back().end(), number.begin(), number.end());
            }
          }
          // Two parts compared, then the text alone as a partial key.
          for (const int32_t compared : {parts, 1}) {
            keyRef.SetCompareFieldCount(compared);
            for (const std::vector<uint8_t>& key : keys) {
              const TADLBTreeKeyProbe probe(keyRef, key);
              for (const std::vector<uint8_t>& entry : keys)
                ASSERT_EQ(probe.CompareEntry(entry), keyRef.CompareKeys(entry, key))
                    << ansi << descending << caseInsensitive << parts << compared;
            }
          }
        }
  }
}

// Leading parts other than text are compared as CompareKeys does.
TEST(BTreeKeyTest, KeyProbeOfOtherLeadingParts) {
  const TADLBTreeKeyRef doubles = Layout({Part(bftDouble, 8, true)});
  const std::vector<uint8_t> keys[] = {NullKey(8), KeyOf<double>(-1.5), KeyOf<double>(0), KeyOf<double>(2.25)};
  for (const std::vector<uint8_t>& key : keys)
    for (const std::vector<uint8_t>& entry : keys)
      EXPECT_EQ(TADLBTreeKeyProbe(doubles, key).CompareEntry(entry), doubles.CompareKeys(entry, key));
  TADLBTreeKeyRef none = Layout({Part(bftSignedInt32, 4)});
  none.SetCompareFieldCount(0);
  EXPECT_EQ(TADLBTreeKeyProbe(none, KeyOf<int32_t>(1)).CompareEntry(KeyOf<int32_t>(2)), 0);
}

TEST(BTreeKeyTest, KeysFromRecordBuffersOfTheIndexedFields) {
  TADLFieldDefs fields;
  for (auto [name, type, size] : {std::tuple{u"ID", aftInteger, 0}, std::tuple{u"NAME", aftString, 10}}) {
    TADLFieldDef* field = fields.AddCreated();
    field->SetName(name);
    field->SetFieldDefDataType(type, size);
  }
  fields.RecalcFieldOffsets();
  TADLIndexDef index;
  index.SetColumnCount(2);
  index.GetIndexColumn(0).SetFieldName(u"name");
  index.GetIndexColumn(0).SetCaseInsensitive(true);
  index.GetIndexColumn(1).SetFieldName(u"ID");
  index.GetIndexColumn(1).SetDescending(true);
  TADLBTreeKeyRef keyRef;
  keyRef.Assign(index, &fields);
  ASSERT_EQ(keyRef.PartCount(), 2);
  EXPECT_EQ(keyRef.Parts[0].FieldNo, 1);
  EXPECT_EQ(keyRef.Parts[0].OffsetInKeyBuffer, 0);
  EXPECT_EQ(keyRef.Parts[1].OffsetInKeyBuffer, fields.GetDef(1)->MemoryDataSize() + 1);
  EXPECT_EQ(keyRef.KeySize(), fields.GetDef(1)->MemoryDataSize() + 1 + 5);
  EXPECT_EQ(keyRef.CompareFieldCount(), 2);

  std::vector<uint8_t> record(static_cast<std::size_t>(fields.GetMemoryRecordBufferSize()), 0);
  rtl::PutLE<int32_t>(record.data() + fields.GetDef(0)->MemoryOffset(), 42);
  std::memcpy(record.data() + fields.GetDef(1)->MemoryOffset(), "Bob", 3);
  TADLRecordView view(record, fields);
  view.SetFieldNull(1, true);
  std::vector<uint8_t> key = keyRef.AllocKeyBuffer();
  keyRef.MakeKeyFromRecordBuffer(view, key);
  EXPECT_EQ(key[0], 1);  // NAME is NULL
  EXPECT_EQ(key[keyRef.Parts[1].OffsetInKeyBuffer], 0);
  EXPECT_EQ(rtl::GetLE<int32_t>(key.data() + keyRef.Parts[1].OffsetInKeyBuffer + 1), 42);
  view.SetFieldNull(1, false);
  std::vector<uint8_t> named = keyRef.AllocKeyBuffer();
  keyRef.MakeKeyFromRecordBuffer(view, named);
  EXPECT_EQ(named[0], 0);
  EXPECT_EQ(keyRef.CompareKeys(key, named), -1);

  EXPECT_EQ(CodeOf([&] { keyRef.Assign(index, nullptr); }), 20045);
  index.GetIndexColumn(1).SetFieldName(u"MISSING");
  auto missing = test::RaisedBy([&] { keyRef.Assign(index, &fields); });
  EXPECT_EQ(missing.NativeError(), 20043);
  EXPECT_NE(missing.Message().find(u"'MISSING'"), std::u16string::npos);
  EXPECT_EQ(keyRef.PartCount(), 2);  // a failed Assign keeps the layout
}

TEST(KeyPathTest, ItemsLevelsAndDepthLimit) {
  TADLKeyPath path;
  for (int32_t level = 0; level < TADLKeyPath::MaxLevels; ++level) path.AddItem(level + 100, 0, 1);
  EXPECT_EQ(path.Count(), 32);
  EXPECT_TRUE(path.PageExists(131));
  EXPECT_FALSE(path.PageExists(132));
  EXPECT_EQ(CodeOf([&] { path.AddItem(1, 2, 3); }), 11660);
  path.DecLevel();
  EXPECT_EQ(path.CurrentPageNo(), 131);
  path.DeleteLastItem();
  EXPECT_EQ(path.Count(), 31);
  EXPECT_FALSE(path.PageExists(131));
}

TEST(KeyPathTest, CompareAndApproximatePosition) {
  TADLKeyPath a, b, shallow;
  a.AddItem(0, 1, 4);
  a.AddItem(7, 5, 10);
  b.AddItem(0, 1, 4);
  b.AddItem(7, 6, 10);
  shallow.AddItem(9, 3, 10);
  EXPECT_EQ(a.Compare(b), -1);
  EXPECT_EQ(b.Compare(a), 1);
  EXPECT_EQ(a.Compare(a), 0);
  EXPECT_EQ(CodeOf([&] { a.Compare(shallow); }), 20051);
  TADLKeyPath other;
  other.AddItem(0, 1, 4);
  other.AddItem(8, 5, 10);
  EXPECT_EQ(CodeOf([&] { a.Compare(other); }), 20052);
  EXPECT_DOUBLE_EQ(shallow.GetApproxRecNoInPercents(), 0.3);
  EXPECT_DOUBLE_EQ(a.GetApproxRecNoInPercents(), 0.375);
  // 32 full levels: the product of the counts leaves 64 bits.
  TADLKeyPath deep;
  for (int32_t level = 0; level < TADLKeyPath::MaxLevels; ++level) deep.AddItem(level, 65534, 65535);
  double position = deep.GetApproxRecNoInPercents();
  EXPECT_GT(position, 0.9999);
  EXPECT_LE(position, 1.0);
  TADLKeyPath copy;
  copy.Assign(a);
  EXPECT_EQ(copy.Compare(a), 0);
}

}  // namespace
}  // namespace adl
