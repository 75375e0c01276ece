// The stream forms of values, parameters and parameter lists.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/value/variant.h"
#include "engine/core/value/sql_params.h"
#include "support/raised_error.h"
#include "rtl/stream/memory_stream.h"

namespace {

using namespace adl;
using test::CodeOf;
using Bytes = std::vector<uint8_t>;

// Returns what SaveToStream wrote. The size is taken before ReleaseBuffer gives the storage away,
// and the resize then trims the buffer to the bytes that belong to the stream.
template <typename T>
Bytes SavedForm(const T& item) {
  rtl::TMemoryStream stream;
  item.SaveToStream(stream);
  const auto size = static_cast<std::size_t>(stream.Size());
  Bytes bytes = stream.ReleaseBuffer();
  bytes.resize(size);
  return bytes;
}

rtl::TMemoryStream StreamOfForm(Bytes bytes) {
  rtl::TMemoryStream stream;
  stream.AdoptBuffer(std::move(bytes));
  return stream;
}

// The layout is a type byte, a null flag (0xFF for null, 0x00 otherwise), a four-byte
// little-endian size and the data. A null value ends after the flag, so its form is two bytes
// long.
TEST(ValueStream, ExactBytes) {
  TADLVariant null(bftSignedInt32);
  EXPECT_EQ(SavedForm(null), (Bytes{0x07, 0xFF}));
  TADLVariant one;
  one.SetAsInteger(1);
  EXPECT_EQ(SavedForm(one), (Bytes{0x07, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}));
  TADLVariant text;
  text.SetAsString("ab");
  // The size of a varchar counts its terminator, hence 3 for "ab". The CLOB below is stored with
  // size 2 and no terminator.
  EXPECT_EQ(SavedForm(text), (Bytes{0x03, 0x00, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 0x00}));
  TADLVariant memo;
  char memoText[] = "ab";
  memo.SetData(memoText, 2, bftClob, true, false);
  EXPECT_EQ(SavedForm(memo), (Bytes{0x13, 0x00, 0x02, 0x00, 0x00, 0x00, 'a', 'b'}));
}

TEST(ValueStream, ValuesReadBack) {
  for (TADLBaseFieldType t : {bftSignedInt32, bftClob}) {
    TADLVariant source;
    if (t == bftClob) {
      char text[] = "memo text";
      source.SetData(text, 9, bftClob, true, false);
    } else {
      source.SetAsInteger(-5);
    }
    rtl::TMemoryStream stream = StreamOfForm(SavedForm(source));
    TADLVariant loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.DataType(), t);
    EXPECT_EQ(loaded.DataSize(), source.DataSize());
    EXPECT_EQ(loaded.AsString(), source.AsString());
    EXPECT_EQ(loaded.GetBinaryHash(), source.GetBinaryHash());
  }
  // The target starts as a string, so this shows that loading a null replaces both the old value
  // and its type.
  rtl::TMemoryStream null = StreamOfForm({0x07, 0xFF});
  TADLVariant v;
  v.SetAsString("old");
  v.LoadFromStream(null);
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.DataType(), bftSignedInt32);
  // The flag says not null but the size is 0; such a value loads as null with no data.
  rtl::TMemoryStream empty = StreamOfForm({0x07, 0x00, 0x00, 0x00, 0x00, 0x00});
  v.LoadFromStream(empty);
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.DataSize(), 0);
}

TEST(ValueStream, ShortStreamsFailWithTheFieldsCode) {
  const Bytes full = {0x07, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
  // Each length cuts the ten-byte form inside or just before another field: 0 lacks the type, 1
  // the flag, 4 has two of the four size bytes, 6 has the whole size but no data, and 9 has three
  // of the four data bytes. The code names the field that could not be read.
  const struct {
    std::size_t length;
    int32_t code;
  } cases[] = {{0, 10183}, {1, 10184}, {4, 10185}, {6, 10186}, {9, 10186}};
  for (const auto& c : cases) {
    rtl::TMemoryStream stream = StreamOfForm(Bytes(full.begin(), full.begin() + c.length));
    TADLVariant v;
    EXPECT_EQ(CodeOf([&] { v.LoadFromStream(stream); }), c.code) << c.length;
  }
  // A size far past the end fails before a block is allocated for it.
  rtl::TMemoryStream huge = StreamOfForm({0x12, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 'x'});
  TADLVariant v;
  // The size bytes give 0x7FFFFFFF, or 2147483647. Six header bytes are already read when the
  // failure is raised, and one data byte is left, which is what the message reports.
  const EADLException e = test::RaisedBy([&] { v.LoadFromStream(huge); });
  EXPECT_EQ(e.NativeError(), 10186);
  EXPECT_EQ(e.Message(),
            u"Cannot read from stream. Position = 6, Stream size = 7, Block size = 2147483647, "
            u"Bytes Read = 1 - Native error: 10186");
}

// A stored value is outside input: a size that does not fit its type is
// refused, so that no reader passes the block's end.
TEST(ValueStream, SizesThatDoNotFitTheTypeAreRefused) {
  const Bytes refused[] = {
      {0x01, 0x00, 0x03, 0, 0, 0, 'a', 'b', 'c'},                 // characters without their terminator
      {0x03, 0x00, 0x03, 0, 0, 0, 'a', 'b', 'c'},                 //
      {0x02, 0x00, 0x04, 0, 0, 0, 'a', 0, 'b', 0},                // wide ones
      {0x04, 0x00, 0x04, 0, 0, 0, 'a', 0, 'b', 0},                //
      {0x04, 0x00, 0x03, 0, 0, 0, 'a', 0, 0},                     // an odd wide size
      {0x04, 0x00, 0x01, 0, 0, 0, 0},                             // less than a wide terminator
      {0x07, 0x00, 0x02, 0, 0, 0, 1, 0},                          // a 32-bit integer in 2 bytes
      {0x08, 0x00, 0x09, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},     // a 64-bit one in 9
  };
  for (const Bytes& bytes : refused) {
    rtl::TMemoryStream stream = StreamOfForm(bytes);
    TADLVariant v;
    const EADLException e = test::RaisedBy([&] { v.LoadFromStream(stream); });
    EXPECT_EQ(e.NativeError(), 10185) << int(bytes[0]);
    // The expected digit is made from the low size byte, which works while the sizes in the table
    // stay below 10.
    EXPECT_EQ(e.Message(), u"Invalid data size = " + std::u16string(1, char16_t(u'0' + bytes[2])) +
                               u" - Native error: 10185");
  }
  // What fits loads: a terminator inside the size, bytes and BLOBs of any size.
  const struct {
    Bytes Stream;
    // Expected character count, with -1 for a type that has none. It may be below the stored size:
    // 'a', 0, 0 has a size of 3 but counts one character, since the first terminator ends the
    // text.
    int32_t StrLen;
  } accepted[] = {{{0x03, 0x00, 0x03, 0, 0, 0, 'a', 0, 0}, 1},
                  {{0x04, 0x00, 0x02, 0, 0, 0, 0, 0}, 0},
                  {{0x13, 0x00, 0x03, 0, 0, 0, 'a', 'b', 'c'}, 3},
                  {{0x17, 0x00, 0x03, 0, 0, 0, 1, 2, 3}, -1}};
  for (const auto& a : accepted) {
    rtl::TMemoryStream stream = StreamOfForm(a.Stream);
    TADLVariant v;
    v.LoadFromStream(stream);
    EXPECT_EQ(v.DataSize(), a.Stream[2]) << int(a.Stream[0]);
    EXPECT_EQ(v.StrLen(), a.StrLen) << int(a.Stream[0]);
  }
}

TEST(ValueStream, Parameters) {
  TADLSQLParam p;
  p.SetName(u"p1");
  p.SetAsInteger(1);
  const Bytes bytes = SavedForm(p);
  // A parameter is its name followed by its value. The name starts with its length in bytes, not
  // characters: "p1" takes four bytes as UTF-16, so the value begins at offset 8, in the same form
  // that a value saved alone has.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0x04, 0, 0, 0, 0x70, 0, 0x31, 0}));
  TADLVariant one;
  one.SetAsInteger(1);
  EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.end()), SavedForm(one));

  TADLSQLParams list;
  list.AddCreated()->Assign(&p, true, true);
  TADLSQLParam* second = list.AddCreated();
  second->SetName(u"Name");
  second->SetAsWideString(u"\u00C4rger");
  rtl::TMemoryStream stream = StreamOfForm(SavedForm(list));
  TADLSQLParams loaded;
  // This unnamed parameter has to vanish on loading, otherwise the count would be 3.
  loaded.AddCreated();
  loaded.LoadFromStream(stream);
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.GetParamByName(u"P1")->AsInteger(), 1);
  EXPECT_EQ(loaded.GetParamByName(u"name")->AsWideString(), u"\u00C4rger");
  // The list hash covers the values in order, so equality shows that the data came back in the
  // same positions. Names are checked separately by the lookups above.
  EXPECT_EQ(loaded.GetHashValue(), list.GetHashValue());

  // A list starts with a four-byte count, here 1. The name then claims two bytes but the stream
  // ends after one, which gives the code for the name text; the one-byte stream below fails
  // already at the count.
  rtl::TMemoryStream shortName = StreamOfForm({0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x70});
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromStream(shortName); }), 11191);
  rtl::TMemoryStream noCount = StreamOfForm({0x01});
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromStream(noCount); }), 11188);
}

}  // namespace
