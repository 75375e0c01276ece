/*
 * Finds the reserved word that a name spells, in any letter case, and gives the text of a word
 * back from its ordinal. One word list is the source of all the tables, which are computed at
 * compile time: the CRC hashes, the slot table for look-ups and the longest length. A word's index
 * in the list is its TReservedWord value and also its index in the hashes, so the three stay in
 * step. A look-up upper-cases the name, hashes it to a slot and compares words from there until
 * one matches or an empty slot is met.
 */
#include "engine/core/text/reserved_words.h"

#include <algorithm>

#include "engine/core/text/name_hash.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

// The order is significant and not alphabetical throughout (HEX stands before HAVING): an index is
// cast directly to TReservedWord, so ABSOLUTE is 0 and ACTION is 1, and moving an entry changes
// the meaning of every ordinal after it. Entries must be upper case, because look-ups compare them
// exactly with upper-cased text. The array size is fixed by ReservedWordCount: a surplus word does
// not compile, but a shortage leaves empty entries at the end.
constexpr std::array<std::u16string_view, ReservedWordCount> Words = {
    u"ABSOLUTE", u"ACTION", u"ADD", u"ALL", u"ALLOCATE", u"ALTER", u"AND", u"ANY", u"ARE", u"AS",
    u"ASC", u"ASSERTION", u"AT", u"AUTHORIZATION", u"AVG", u"BEGIN", u"BETWEEN", u"BIT",
    u"BIT_LENGTH", u"BOTH", u"BY", u"CASCADE", u"CASCADED", u"CASE", u"CAST", u"CATALOG", u"CHAR",
    u"CHARACTER", u"CHAR_LENGTH", u"CHARACTER_LENGTH", u"CHECK", u"CLOSE", u"COALESCE", u"COLLATE",
    u"COLLATION", u"COLUMN", u"COMMIT", u"CONNECT", u"CONNECTION", u"CONSTRAINT", u"CONSTRAINTS",
    u"CONTINUE", u"CONVERT", u"CORRESPONDING", u"COUNT", u"CREATE", u"CROSS", u"CURRENT",
    u"CURRENT_DATE", u"CURRENT_TIME", u"CURRENT_TIMESTAMP", u"CURRENT_USER", u"CURSOR", u"DATE",
    u"DAY", u"DEALLOCATE", u"DEC", u"DECIMAL", u"DECLARE", u"DEFAULT", u"DEFERRABLE", u"DEFERRED",
    u"DELETE", u"DESC", u"DESCRIBE", u"DESCRIPTOR", u"DIAGNOSTICS", u"DISCONNECT", u"DISTINCT",
    u"DOMAIN", u"DOUBLE", u"DROP", u"ELSE", u"END", u"END-EXEC", u"ESCAPE", u"EXCEPT",
    u"EXCEPTION", u"EXEC", u"EXECUTE", u"EXISTS", u"EXTERNAL", u"EXTRACT", u"FALSE", u"FETCH",
    u"FIRST", u"FLOAT", u"FOR", u"FOREIGN", u"FOUND", u"FROM", u"FULL", u"GET", u"GLOBAL", u"GO",
    u"GOTO", u"GRANT", u"GROUP", u"HEX", u"HAVING", u"HOUR", u"IDENTITY", u"IF", u"IMMEDIATE",
    u"IN", u"INDICATOR", u"INITIALLY", u"INNER", u"INPUT", u"INSENSITIVE", u"INSERT", u"INT",
    u"INTEGER", u"INTERSECT", u"INTERVAL", u"INTO", u"IS", u"ISNULL", u"ISOLATION", u"JOIN",
    u"KEY", u"LANGUAGE", u"LAST", u"LEADING", u"LEFT", u"LEVEL", u"LIKE", u"LOCAL", u"LOWER",
    u"MATCH", u"MAX", u"MEMORY", u"MIME64", u"MIN", u"MINUS", u"MINUTE", u"MODULE", u"MONTH",
    u"NAMES", u"NATIONAL", u"NATURAL", u"NCHAR", u"NEXT", u"NO", u"NOFLUSH", u"NOT", u"NULL",
    u"NULLIF", u"NUMERIC", u"OCTET_LENGTH", u"OF", u"ON", u"ONLY", u"OPEN", u"OPTION", u"OR",
    u"ORDER", u"OUTER", u"OUTPUT", u"OVERLAPS", u"PAD", u"PARTIAL", u"POSITION", u"PRECISION",
    u"PREPARE", u"PRESERVE", u"PRIMARY", u"PRIOR", u"PRIVILEGES", u"PROCEDURE", u"PUBLIC", u"READ",
    u"REAL", u"REFERENCES", u"RELATIVE", u"RESTRICT", u"REVOKE", u"RIGHT", u"ROLLBACK", u"ROWS",
    u"SCHEMA", u"SCROLL", u"SECOND", u"SECTION", u"SELECT", u"SESSION", u"SESSION_USER", u"SET",
    u"SIZE", u"SMALLINT", u"SOME", u"SPACE", u"SQL", u"SQLCODE", u"SQLERROR", u"SQLSTATE",
    u"START", u"SUBSTRING", u"SUM", u"SYSTEM_USER", u"TABLE", u"TEMPORARY", u"THEN", u"TIME",
    u"TIMESTAMP", u"TIMEZONE_HOUR", u"TIMEZONE_MINUTE", u"TO", u"TOP", u"TRAILING", u"TRANSACTION",
    u"TRANSLATE", u"TRANSLATION", u"TRIM", u"TRUE", u"UNION", u"UNIQUE", u"UNKNOWN", u"UPDATE",
    u"UPPER", u"USAGE", u"USER", u"USING", u"VALUE", u"VALUES", u"VARCHAR", u"VARYING", u"VIEW",
    u"WHEN", u"WHENEVER", u"WHERE", u"WITH", u"WORK", u"WRITE", u"YEAR", u"ZONE", u"PASSWORD",
    u"BLOBBLOCKSIZE", u"BLOBCOMPRESSIONMODE", u"BLOBCOMPRESSIONALGORITHM", u"LASTAUTOINC",
    u"MODIFY", u"NEW", u"INDEX", u"NOCASE", u"LTRIM", u"RTRIM", u"POS", u"LENGTH", u"SYSDATE",
    u"NOW", u"TOBLOB", u"TODATE", u"TOSTRING", u"AUTOINDEXES", u"NOAUTOINDEXES", u"INCREMENT",
    u"LASTVALUE", u"MAXVALUE", u"MINVALUE", u"CYCLED", u"NOMAXVALUE", u"NOMINVALUE", u"NOCYCLED",
    u"INITIALVALUE", u"RENAME", u"QUARTER", u"WEEKDAY", u"DAYOFWEEK", u"DAYNAME", u"MONTHNAME",
    u"MSECOND", u"ABS", u"CEILING", u"CEIL", u"FLOOR", u"MOD", u"POWER", u"POW", u"RANDOM",
    u"RAND", u"ROUND", u"SIGN", u"TRUNCATE", u"TRUNC", u"SHL", u"SHR", u"XOR", u"DATABASE",
    u"FILE", u"PAGESIZE", u"MAXSESSIONSCOUNT", u"CUMSUM", u"CUMPROD", u"GROUP_CONCAT", u"COMMENT",
    u"TABLES", u"FUNCTION", u"VAR", u"RESULT", u"FIXEDCHAR", u"VARCHAR2", u"STRING", u"WIDECHAR",
    u"FIXEDWIDECHAR", u"WIDESTRING", u"WIDEVARCHAR", u"SIGNEDINT16", u"SIGNEDINT32",
    u"SIGNEDINT64", u"LARGEINT", u"INT64", u"UNSIGNEDINT16", u"WORD", u"SIGNEDINT8", u"SHORTINT",
    u"UNSIGNEDINT8", u"BYTE", u"UNSIGNEDINT32", u"CARDINAL", u"AUTOINC", u"AUTOINCSHORTINT",
    u"AUTOINCSMALLINT", u"AUTOINCINTEGER", u"AUTOINCLARGEINT", u"AUTOINCBYTE", u"AUTOINCWORD",
    u"AUTOINCCARDINAL", u"SINGLE", u"EXTENDED", u"LOGICAL", u"BOOLEAN", u"BOOL", u"CURRENCY",
    u"MONEY", u"DATETIME", u"BYTES", u"VARBYTES", u"GRAPHIC", u"MEMO", u"CLOB", u"FORMATTEDMEMO",
    u"WIDEMEMO", u"WIDECLOB", u"DATEADD", u"DATEDIFF", u"WEEK", u"MILLISECOND", u"FLUSH", u"EMPTY",
    u"IFNULL", u"DAYOFYEAR", u"ISOWEEK", u"STDDEV", u"STDEV", u"CONCAT", u"ASCII", u"CHR",
    u"REPEAT", u"REPLACE", u"EXP", u"LOG", u"LN", u"LOG10", u"COS", u"SIN", u"ACOS", u"ASIN",
    u"ATAN", u"ATAN2", u"COT", u"TAN", u"SQR", u"SQRT", u"SQUARE", u"DEGREES", u"RADIANS", u"PI",
    u"DIV",
};

// The words are hashed as they stand. As they are upper-case ASCII already, each value equals what
// GetNameHashW gives for the same word with upperCase set, so the two can be compared.
constexpr std::array<uint32_t, ReservedWordCount> Hashes = [] {
  std::array<uint32_t, ReservedWordCount> hashes{};
  for (std::size_t i = 0; i < Words.size(); ++i) hashes[i] = WideNameCRC(Words[i]);
  return hashes;
}();

// FNV-1a over the characters: cheaper than the name hash, and enough to
// spread the words over the table below.
constexpr uint32_t SlotHash(std::u16string_view word) {
  // The multiplication is meant to wrap at 32 bits. The same function places the words at compile
  // time and finds them at run time, so a change to it moves both sides together.
  uint32_t hash = 2166136261u;
  for (const char16_t c : word) hash = (hash ^ c) * 16777619u;
  return hash;
}

// The words' ordinals in an open-addressed table, more than twice as large
// as the word list: a look-up mostly compares one word.
constexpr std::size_t SlotCount = 1024;
// Cannot be mistaken for an ordinal, since the assertion below keeps every ordinal under 512.
constexpr uint16_t EmptySlot = 0xFFFF;
// Free slots are also what ends the probing: in a full table, the search for a name that is not a
// word would never stop.
static_assert(ReservedWordCount * 2 < SlotCount);

constexpr std::array<uint16_t, SlotCount> Slots = [] {
  std::array<uint16_t, SlotCount> slots{};
  slots.fill(EmptySlot);
  for (std::size_t i = 0; i < Words.size(); ++i) {
    // A word whose slot is taken moves on to the next free one, wrapping from 1023 to 0. If three
    // words hashed to slot 1023, they would land in 1023, 0 and 1, provided those were free.
    // FindUpperCased must step in the same way to reach them.
    std::size_t slot = SlotHash(Words[i]) % SlotCount;
    while (slots[slot] != EmptySlot) slot = (slot + 1) % SlotCount;
    slots[slot] = static_cast<uint16_t>(i);
  }
  return slots;
}();

// Currently 24, the length of BLOBCOMPRESSIONALGORITHM. It sizes the buffer in FindReservedWord,
// which therefore grows by itself when a longer word is added.
constexpr std::size_t LongestWord = [] {
  std::size_t longest = 0;
  for (const std::u16string_view word : Words) longest = std::max(longest, word.size());
  return longest;
}();

// Expects text that is upper-cased already: "select" would give rwNone. The whole word is compared
// at each step, because different words can share a slot or be pushed into a neighbouring one.
// Nothing is ever removed from the table, so an empty slot proves the word absent.
TReservedWord FindUpperCased(std::u16string_view upper) {
  for (std::size_t slot = SlotHash(upper) % SlotCount; Slots[slot] != EmptySlot; slot = (slot + 1) % SlotCount)
    if (Words[Slots[slot]] == upper) return static_cast<TReservedWord>(Slots[slot]);
  return rwNone;
}

}  // namespace

// Constant initialisation makes both public tables usable from the static initialisers of other
// units, whatever order those run in.
constinit const std::array<std::u16string_view, ReservedWordCount> ReservedWords = Words;
constinit const std::array<uint32_t, ReservedWordCount> ReservedWordHashes = Hashes;

TReservedWord FindReservedWord(std::u16string_view word) {
  if (word.empty()) return rwNone;
  // Every name of a statement comes here: an ASCII one is raised in place,
  // and one longer than any word is none. Others take the full case map,
  // under which a letter outside ASCII may raise to an ASCII one.
  if (std::all_of(word.begin(), word.end(), [](char16_t c) { return c < 0x80; })) {
    // Has to come before the copy below, which writes word.size() characters into a buffer of
    // exactly LongestWord.
    if (word.size() > LongestWord) return rwNone;
    std::array<char16_t, LongestWord> upper{};
    std::transform(word.begin(), word.end(), upper.begin(), RaiseAscii);
    // The view covers only the characters written, leaving out the zeros behind them: "Select" is
    // looked up as the six characters SELECT.
    return FindUpperCased(std::u16string_view(upper.data(), word.size()));
  }
  // No length test is needed on this path, as no fixed buffer is filled; an overlong name simply
  // matches nothing.
  return FindUpperCased(rtl::WideUpperCase(word));
}

std::u16string_view ReservedWordToStr(TReservedWord word) {
  // A value at or beyond the count gives an empty view instead of reading past the table.
  return word < ReservedWordCount ? Words[word] : std::u16string_view();
}

}  // namespace adl
