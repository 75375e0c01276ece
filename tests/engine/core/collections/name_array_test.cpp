#include "engine/core/collections/name_array.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "support/raised_error.h"
#include "support/test_streams.h"

namespace {

using namespace adl;
using test::CodeOf;

std::vector<uint8_t> Block(const TADLObjectNameArray& names) {
  std::vector<uint8_t> bytes;
  names.SaveToBytes(bytes, false);
  return bytes;
}

TEST(ObjectNameArray, BlockBytes) {
  TADLObjectNameArray names;
  EXPECT_EQ(Block(names), (std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0}));
  std::vector<uint8_t> unused;
  EXPECT_EQ(names.SaveToBytes(unused, true), 8);
  EXPECT_TRUE(unused.empty());

  names.Add(u"ab");
  names.Add(u"c");
  EXPECT_EQ(Block(names), (std::vector<uint8_t>{22, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 'a', 0, 'b', 0,
                                                2, 0, 0, 0, 'c', 0}));
  EXPECT_EQ(names.AllocatedSize(), 8 + 128);
  names.Delete(0);
  EXPECT_EQ(Block(names), (std::vector<uint8_t>{14, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'c', 0}));
  EXPECT_EQ(names.GetString(0), u"c");
}

TEST(ObjectNameArray, ReplacingMovesTheFollowingNames) {
  TADLObjectNameArray names;
  for (const char16_t* name : {u"Knowledge", u"Category", u"Suchbegriffe"}) names.Add(name);
  names.SetString(1, u"Kategorie\u00e4\u4e2d");
  EXPECT_EQ(names.GetString(0), u"Knowledge");
  EXPECT_EQ(names.GetString(1), u"Kategorie\u00e4\u4e2d");
  EXPECT_EQ(names.GetString(2), u"Suchbegriffe");
  names.SetString(1, u"");
  EXPECT_EQ(names.GetString(1), u"");
  EXPECT_EQ(names.GetString(2), u"Suchbegriffe");
  EXPECT_EQ(names.TotalSize(), 8 + 4 + 18 + 4 + 4 + 24);
  names.SetString(3, u"ignored");
  names.SetString(-1, u"ignored");
  names.Delete(7);
  EXPECT_EQ(names.Count(), 3);
  EXPECT_EQ(names.GetString(3), u"");
  names.Delete(2);
  names.Delete(0);
  names.Delete(0);
  EXPECT_EQ(Block(names), (std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0}));
  names.Delete(0);
  EXPECT_EQ(names.Count(), 0);
}

TEST(ObjectNameArray, BlockGrowsByStepsAndTrims) {
  TADLObjectNameArray names;
  std::u16string name(100, u'x');  // 204 bytes a name
  names.Add(name);
  EXPECT_EQ(names.AllocatedSize(), 8 + 256);  // to 212: step 256
  names.Add(name);
  EXPECT_EQ(names.AllocatedSize(), 264 + 256);  // to 416: step 256
  for (int i = 0; i < 8; ++i) names.Add(name);
  EXPECT_EQ(names.TotalSize(), 2048);
  EXPECT_EQ(names.AllocatedSize(), 2056);  // 520 +512 (to 620), +1024 (to 1232)
  names.SetString(0, std::u16string(101, u'y'));  // 2 more bytes: still fits
  EXPECT_EQ(names.AllocatedSize(), 2056);
  names.SetString(0, name);  // 2 bytes fewer: 8 spare, under a tenth
  EXPECT_EQ(names.AllocatedSize(), 2056);
  names.Delete(0);  // 212 spare: more than a tenth, trimmed to what is used
  EXPECT_EQ(names.AllocatedSize(), 1844);
  EXPECT_EQ(names.GetString(8), name);
}

TEST(ObjectNameArray, AssignAndLoad) {
  TADLObjectNameArray names;
  names.Add(u"First");
  names.Add(u"Second");
  TADLObjectNameArray copy;
  copy.Assign(&names);
  EXPECT_EQ(Block(copy), Block(names));
  EXPECT_EQ(copy.AllocatedSize(), names.AllocatedSize());
  EXPECT_EQ(copy.GetString(1), u"Second");
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 2);
  TADLObjectNameArray empty;
  copy.Assign(&empty);
  EXPECT_EQ(copy.Count(), 0);

  std::vector<uint8_t> form = Block(names);
  form.push_back(0xEE);  // whatever follows is not taken
  TADLObjectNameArray loaded;
  EXPECT_EQ(loaded.LoadFromBytes(form), form.size() - 1);
  EXPECT_EQ(loaded.GetString(0), u"First");
  EXPECT_EQ(loaded.GetString(1), u"Second");
  loaded.Add(u"Third");
  EXPECT_EQ(loaded.GetString(2), u"Third");

  const std::vector<uint8_t> zero = {0, 0, 0, 0};
  EXPECT_EQ(loaded.LoadFromBytes(zero), 4u);
  EXPECT_EQ(loaded.Count(), 0);
}

TEST(ObjectNameArray, DamagedFormsAreRefused) {
  TADLObjectNameArray names;
  names.Add(u"ab");
  const std::vector<uint8_t> good = Block(names);
  TADLObjectNameArray loaded;
  loaded.Add(u"kept");
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromBytes(std::span(good).first(2)); }), 11955);
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromBytes(std::span(good).first(10)); }), 11956);
  std::vector<uint8_t> bad = good;
  bad[8] = 40;  // a name running past the block
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromBytes(bad); }), 11956);
  bad = good;
  bad[4] = 2;  // more names than the block holds
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromBytes(bad); }), 11956);
  bad = good;
  bad[8] = 0xFE, bad[9] = 0xFF, bad[10] = 0xFF, bad[11] = 0xFF;  // a negative byte count
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromBytes(bad); }), 11956);
  const std::vector<uint8_t> tooShort = {5, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromBytes(tooShort); }), 11956);
  EXPECT_EQ(loaded.GetString(0), u"kept");
}

TEST(ObjectNameArray, StreamForm) {
  TADLObjectNameArray names;
  names.Add(u"ab");
  TADLMemoryStream stream;
  EXPECT_EQ(names.SaveToStream(stream, true), 16);
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(names.SaveToStream(stream, false), 16);
  EXPECT_EQ(test::Content(stream), Block(names));
  stream.SetPosition(0);
  TADLObjectNameArray loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.GetString(0), u"ab");
  EXPECT_EQ(stream.Position(), 16);

  const std::vector<uint8_t> huge = {0xF0, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0};
  const std::vector<uint8_t> empty = {0, 0, 0, 0};
  TADLMemoryStream source;
  source.WriteBuffer(huge.data(), 8);
  source.SetPosition(0);
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromStream(source); }), 11956);
  source.SetPosition(6);
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromStream(source); }), 11955);
  EXPECT_EQ(loaded.GetString(0), u"ab");
  TADLMemoryStream zero;
  zero.WriteBuffer(empty.data(), 4);
  zero.SetPosition(0);
  loaded.LoadFromStream(zero);
  EXPECT_EQ(loaded.Count(), 0);
  test::TCappedStream full(10);
  EXPECT_EQ(CodeOf([&] { names.SaveToStream(full, false); }), 11954);
}

}  // namespace
