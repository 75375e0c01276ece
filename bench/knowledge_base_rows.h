// The rows of a generated knowledge base, the same for the engine and for
// SQLite: categories in a three-level tree, keywords, entries with titles of
// two to five words and contents of 30 to 120 words, three keywords each, a
// few without category and a few whose category key names no category, and
// documents: a quarter of the entries have one or two, as their KL_DocCount
// says. Every row is made from its number alone (no state carried from row
// to row), so a benchmark can make any row again, or rows past the last one
// for its inserts and updates.
//
// Texts are ASCII. Names begin with one capital letter followed by lower
// case letters, blanks and digits, so that the engine's collation and
// SQLite's byte order sort them alike; entry names end in the entry's
// number and are unique. About one entry name in a hundred begins with
// "Reise" and about one in two hundred holds a word ending in "garten",
// which no other word of the vocabulary begins with or holds. Content words
// are partly capitalised, so a case-sensitive LIKE differs from a
// case-insensitive one. An empty key stands for "none".
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace adl::bench {

struct TKnowledgeBaseSize {
  int32_t Categories = 200;
  int32_t Keywords = 1000;
  int64_t Entries = 100000;

  // The default size with the entries from ADL_KB_ENTRIES when it is set.
  static TKnowledgeBaseSize FromEnvironment() {
    TKnowledgeBaseSize size;
    if (const char* entries = std::getenv("ADL_KB_ENTRIES"); entries != nullptr && std::atoll(entries) > 0)
      size.Entries = std::atoll(entries);
    return size;
  }
};

struct TKnowledgeCategory {
  std::string Key, Name, Parent1, Parent2;
};

struct TKnowledgeKeyword {
  std::string Key, Name;
};

struct TKnowledgeDocument {
  std::string Key, EntryKey, Name, Path, Description;
  double Date = 0;  // days since 1899-12-30
};

struct TKnowledgeEntry {
  std::string Key, Name, Content, Source, Address, EMail, Web;
  // Days since 1899-12-30, and the same instant as "yyyy-mm-dd hh:nn:ss".
  double Captured = 0, Changed = 0;
  std::string CapturedText, ChangedText;
  int32_t DocCount = 0;
  std::string CategoryKey;
  std::string KeywordKeys[3];
};

class TKnowledgeBaseRows {
public:
  explicit TKnowledgeBaseRows(TKnowledgeBaseSize size = {}) : FSize(size) {}
  const TKnowledgeBaseSize& Size() const { return FSize; }

  static std::string CategoryKey(int64_t i) { return Numbered("CA_", i, 6); }
  static std::string KeywordKey(int64_t i) { return Numbered("SU_", i, 6); }
  static std::string EntryKey(int64_t i) { return Numbered("KL_", i, 9); }
  static std::string DocumentKey(int64_t d) { return Numbered("DO_", d, 9); }

  // Entries 0, 4, 8, ... have documents: one, two, one, ... of them.
  static int32_t DocumentCount(int64_t entry) {
    return entry % 4 == 0 ? static_cast<int32_t>(entry / 4 % 2) + 1 : 0;
  }
  // All entries' documents together; numbered in entry order from 0.
  int64_t Documents() const {
    int64_t count = FSize.Entries / DocumentCycle * DocumentsPerCycle;
    for (int64_t i = FSize.Entries - FSize.Entries % DocumentCycle; i < FSize.Entries; ++i) count += DocumentCount(i);
    return count;
  }
  // Document d: its entry follows from its number, since every eight
  // entries hold three documents (one and two).
  TKnowledgeDocument Document(int64_t d) const {
    const int64_t cycle = d / DocumentsPerCycle, place = d % DocumentsPerCycle;
    const int64_t entry = cycle * DocumentCycle + (place == 0 ? 0 : 4);
    TKnowledgeDocument row;
    row.Key = DocumentKey(d);
    row.EntryKey = EntryKey(entry);
    row.Name = Capitalised(Word(Mix(100, d))) + " " + std::to_string(d) + ".pdf";
    row.Path = "/home/user/Documents/" + row.Name;
    row.Date = 38353 + static_cast<double>(Mix(99, d) % 7300);
    for (uint64_t w = 0, words = 5 + Mix(101, d) % 6; w < words; ++w) {
      if (w > 0) row.Description += ' ';
      row.Description += Word(Mix(102 + w, d));
    }
    return row;
  }

  // A tenth of the categories are top-level, three tenths second-level and
  // the rest third-level, each under a parent of the level above.
  TKnowledgeCategory Category(int32_t i) const {
    TKnowledgeCategory row;
    row.Key = CategoryKey(i);
    row.Name = Capitalised(Word(Mix(1, i)) + " " + Word(Mix(2, i))) + " " + std::to_string(i);
    const int32_t tops = FSize.Categories / 10, seconds = FSize.Categories * 4 / 10;
    if (i >= seconds) {
      const int32_t parent = tops + static_cast<int32_t>(Mix(3, i) % static_cast<uint64_t>(seconds - tops));
      row.Parent1 = CategoryKey(TopOf(parent));
      row.Parent2 = CategoryKey(parent);
    } else if (i >= tops) {
      row.Parent1 = CategoryKey(TopOf(i));
    }
    return row;
  }

  TKnowledgeKeyword Keyword(int32_t i) const {
    return {KeywordKey(i), Capitalised(Word(Mix(4, i))) + " " + Word(Mix(5, i)) + " " + std::to_string(i)};
  }

  // Fills entry i, reusing the entry's buffers.
  void Entry(int64_t i, TKnowledgeEntry& row) const {
    row.Key = EntryKey(i);
    row.Name.clear();
    row.Name += Mix(6, i) % 100 == 0 ? "Reise" : Capitalised(Word(Mix(7, i)));
    for (uint64_t w = 0, words = Mix(8, i) % 4; w < words; ++w) row.Name += " " + Word(Mix(9 + w, i));
    if (Mix(79, i) % 200 == 0) row.Name += "garten";
    row.Name += " " + std::to_string(i);
    row.Content.clear();
    for (uint64_t w = 0, words = 30 + Mix(12, i) % 91; w < words; ++w) {
      const uint64_t h = Mix(200 + w, i);
      if (w > 0) row.Content += ' ';
      row.Content += h % 5 == 0 ? Capitalised(Word(h >> 8)) : Word(h >> 8);
    }
    row.Source = Capitalised(Word(Mix(80, i))) + " " + std::to_string(1950 + Mix(81, i) % 70);
    row.Address = Capitalised(Word(Mix(82, i))) + "weg " + std::to_string(Mix(83, i) % 200 + 1) + "\r\n" +
                  std::to_string(10000 + Mix(84, i) % 89999) + " " + Capitalised(Word(Mix(85, i)));
    row.EMail = Word(Mix(86, i)) + "@" + Word(Mix(87, i)) + ".example";
    row.Web = "www." + Word(Mix(88, i)) + ".example";
    // Captured in 2005 to 2024, changed up to a year later.
    row.Captured = 38353 + static_cast<double>(Mix(89, i) % 7300) + static_cast<double>(Mix(90, i) % 86400) / 86400;
    row.Changed = row.Captured + static_cast<double>(Mix(91, i) % 365);
    row.CapturedText = DateTimeText(row.Captured);
    row.ChangedText = DateTimeText(row.Changed);
    row.DocCount = DocumentCount(i);
    const uint64_t category = Mix(93, i) % 100;
    row.CategoryKey = category < 5 ? std::string() : category < 6 ? CategoryKey(FSize.Categories + 7)
                                                  : CategoryKey(static_cast<int64_t>(Mix(94, i) % FSize.Categories));
    for (uint64_t k = 0; k < 3; ++k)
      row.KeywordKeys[k] = KeywordKey(static_cast<int64_t>(Mix(96 + k, i) % FSize.Keywords));
  }

  // A word of the vocabulary: 2 or 3 syllables, none beginning with "r".
  static std::string Word(uint64_t h) {
    static constexpr const char* Syllables[] = {"ka", "lo", "mi", "tan", "ber", "gu", "sa", "fen", "do", "wal",
                                                "ur", "pi", "nes", "ho", "ti", "mar", "el", "ost", "vin", "da"};
    constexpr uint64_t Count = sizeof Syllables / sizeof Syllables[0];
    std::string word = Syllables[h % Count];
    word += Syllables[(h / Count) % Count];
    if ((h >> 20) % 2 == 0) word += Syllables[(h >> 24) % Count];
    return word;
  }

private:
  static constexpr int64_t DocumentCycle = 8, DocumentsPerCycle = 3;

  static std::string Numbered(const char* prefix, int64_t i, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%0*lld", prefix, digits, static_cast<long long>(i));
    return text;
  }
  static std::string Capitalised(std::string word) {
    if (!word.empty()) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
  }
  // splitmix64 of the row number and the purpose of the value.
  static uint64_t Mix(uint64_t purpose, int64_t row) {
    uint64_t z = static_cast<uint64_t>(row) * 0x9E3779B97F4A7C15ull + purpose * 0xD1B54A32D192ED03ull + 1;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int32_t TopOf(int32_t second) const { return second % (FSize.Categories / 10); }
  static std::string DateTimeText(double days) {
    // The civil date of a day count since 1899-12-30.
    const int64_t z = static_cast<int64_t>(days) - 25569 + 719468;  // to days since 0000-03-01
    const int64_t era = z / 146097, doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    const int64_t seconds = static_cast<int64_t>((days - static_cast<double>(static_cast<int64_t>(days))) * 86400) % 86400;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(year), static_cast<int>(month),
                  static_cast<int>(day), static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
    return text;
  }

  TKnowledgeBaseSize FSize;
};

}  // namespace adl::bench
