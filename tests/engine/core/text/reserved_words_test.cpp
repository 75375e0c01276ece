#include "engine/core/text/reserved_words.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/text/name_hash.h"

namespace {

using namespace adl;

TEST(ReservedWords, TableHasItsWordsInOrderWithDistinctHashes) {
  static_assert(rwNone == ReservedWordCount && ReservedWordCount == 379);
  EXPECT_EQ(ReservedWords[rwABSOLUTE], u"ABSOLUTE");
  EXPECT_EQ(ReservedWords[rwEND_EXEC], u"END-EXEC");
  EXPECT_EQ(ReservedWords[rwNAnsiChar], u"NCHAR");
  EXPECT_EQ(ReservedWords[rwLAST_AUTOINC], u"LASTAUTOINC");
  EXPECT_EQ(ReservedWords[rwDIV], u"DIV");
  EXPECT_EQ(int(rwEND_EXEC), 74);
  EXPECT_EQ(int(rwNAnsiChar), 141);
  EXPECT_EQ(int(rwSELECT), 184);
  EXPECT_EQ(int(rwLAST_AUTOINC), 240);
  EXPECT_EQ(ReservedWordHashes[0], 0xEF85EDB5u);
  std::set<uint32_t> hashes;
  for (int i = 0; i < ReservedWordCount; ++i) {
    EXPECT_EQ(ReservedWordHashes[i], GetNameHashW(ReservedWords[i], false)) << i;
    hashes.insert(ReservedWordHashes[i]);
  }
  EXPECT_EQ(hashes.size(), 379u);
}

TEST(ReservedWords, FoundInAnyCase) {
  EXPECT_EQ(FindReservedWord(u"select"), rwSELECT);
  EXPECT_EQ(FindReservedWord(u"SeLeCt"), rwSELECT);
  EXPECT_EQ(FindReservedWord(u"absolute"), rwABSOLUTE);
  EXPECT_EQ(FindReservedWord(u"end-exec"), rwEND_EXEC);
  EXPECT_EQ(FindReservedWord(u"END_EXEC"), rwNone);
  EXPECT_EQ(FindReservedWord(u"nchar"), rwNAnsiChar);
  EXPECT_EQ(FindReservedWord(u"LastAutoInc"), rwLAST_AUTOINC);
  EXPECT_EQ(FindReservedWord(u"Knowledge"), rwNone);
  EXPECT_EQ(FindReservedWord(u""), rwNone);
  // Longer than any word, ASCII or not; a word with a non-ASCII letter.
  EXPECT_EQ(FindReservedWord(u"BLOBCOMPRESSIONALGORITHMS"), rwNone);
  EXPECT_EQ(FindReservedWord(u"BLOBCOMPRESSIONALGORITHM\u00e9"), rwNone);
  EXPECT_EQ(FindReservedWord(u"s\u00e9lect"), rwNone);
  for (int i = 0; i < ReservedWordCount; ++i)
    EXPECT_EQ(FindReservedWord(ReservedWords[i]), static_cast<TReservedWord>(i)) << i;
}

TEST(ReservedWords, TextOfAWord) {
  EXPECT_EQ(ReservedWordToStr(rwSELECT), u"SELECT");
  EXPECT_EQ(ReservedWordToStr(rwEND_EXEC), u"END-EXEC");
  EXPECT_EQ(ReservedWordToStr(rwNAnsiChar), u"NCHAR");
  EXPECT_EQ(ReservedWordToStr(rwNone), u"");
}

TEST(ReservedWords, ANameSharingAWordsHashIsNotThatWord) {
  // Crafted: its last two code units bring the CRC to SELECT's.
  const std::u16string collider = u"COLLIDES\u1808\uE697";
  ASSERT_EQ(GetNameHashW(collider, true), ReservedWordHashes[rwSELECT]);
  EXPECT_EQ(FindReservedWord(collider), rwNone);
}

}  // namespace
