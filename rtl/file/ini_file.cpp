#include "rtl/file/ini_file.h"

#include <string>
#include <vector>

#include "rtl/file/safe_replace.h"
#include "rtl/text/code_page.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/number_text.h"
#include "rtl/text/text_case.h"

namespace rtl {
namespace {

bool IsIniBlank(char16_t c) { return c <= u' '; }

std::u16string_view TrimIniLeft(std::u16string_view s) {
  while (!s.empty() && IsIniBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::u16string_view TrimIniRight(std::u16string_view s) {
  while (!s.empty() && IsIniBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::u16string_view TrimIniText(std::u16string_view s) { return TrimIniRight(TrimIniLeft(s)); }

}  // namespace

// The file as lines. Every line keeps its original text, so writing the file
// back changes only the entries that were written or deleted.
class TCustomIniFile::Content {
public:
  struct Line {
    std::u16string Raw;
    bool IsEntry = false;
    std::u16string Key;
    std::u16string Value;
  };
  struct Section {
    std::u16string Name;
    std::u16string Header;  // empty for the lines before the first section
    std::vector<Line> Lines;
  };

  explicit Content(std::u16string_view text);
  std::u16string Render() const;

  // The first section of that name, or nullptr.
  Section* Find(std::u16string_view name);
  // The first definition of the key in the section, or nullptr.
  static Line* Find(Section& section, std::u16string_view key);
  Section& Add(std::u16string_view name);
  void Erase(std::u16string_view name);
  // The first section of each name, in file order.
  std::vector<const Section*> Visible() const;
  // The first definition of each key of the section, in file order.
  std::vector<const Line*> Entries(std::u16string_view name);

private:
  // Index of the first section of that name, 0 when there is none.
  std::size_t IndexOf(std::u16string_view name) const;

  // Sections[0] holds the lines before the first section header.
  std::vector<Section> FSections;
};

TCustomIniFile::Content::Content(std::u16string_view text) {
  FSections.emplace_back();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", pos);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view raw = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size() && text[pos] == u'\r') ++pos;
    if (pos < text.size() && text[pos] == u'\n') ++pos;

    std::u16string_view line = TrimIniText(raw);
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
      FSections.push_back(
          {std::u16string(TrimIniText(line.substr(1, line.size() - 2))), std::u16string(raw), {}});
      continue;
    }
    Line entry;
    entry.Raw = raw;
    std::size_t eq = line.find(u'=');
    if (FSections.size() > 1 && !line.starts_with(u';') && eq != std::u16string_view::npos &&
        eq > 0) {
      entry.IsEntry = true;
      entry.Key = TrimIniRight(line.substr(0, eq));
      entry.Value = TrimIniLeft(line.substr(eq + 1));
    }
    FSections.back().Lines.push_back(std::move(entry));
  }
}

std::u16string TCustomIniFile::Content::Render() const {
  std::u16string text;
  for (std::size_t i = 0; i < FSections.size(); ++i) {
    if (i > 0) text += FSections[i].Header + u"\r\n";
    for (const Line& line : FSections[i].Lines) text += line.Raw + u"\r\n";
  }
  return text;
}

std::size_t TCustomIniFile::Content::IndexOf(std::u16string_view name) const {
  for (std::size_t i = 1; i < FSections.size(); ++i) {
    if (SameText(FSections[i].Name, name)) return i;
  }
  return 0;
}

TCustomIniFile::Content::Section* TCustomIniFile::Content::Find(std::u16string_view name) {
  std::size_t i = IndexOf(name);
  return i == 0 ? nullptr : &FSections[i];
}

TCustomIniFile::Content::Line* TCustomIniFile::Content::Find(Section& section,
                                                             std::u16string_view key) {
  for (Line& line : section.Lines) {
    if (line.IsEntry && SameText(line.Key, key)) return &line;
  }
  return nullptr;
}

TCustomIniFile::Content::Section& TCustomIniFile::Content::Add(std::u16string_view name) {
  // A blank line sets the new section apart from what is above it.
  const Section& last = FSections.back();
  bool endsBlank = last.Lines.empty() ? FSections.size() == 1 : TrimIniText(last.Lines.back().Raw).empty();
  if (!endsBlank) FSections.back().Lines.push_back({});
  return FSections.emplace_back(std::u16string(name), u"[" + std::u16string(name) + u"]");
}

void TCustomIniFile::Content::Erase(std::u16string_view name) {
  for (std::size_t i = FSections.size() - 1; i >= 1; --i) {
    if (SameText(FSections[i].Name, name))
      FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

std::vector<const TCustomIniFile::Content::Section*> TCustomIniFile::Content::Visible() const {
  std::vector<const Section*> result;
  for (std::size_t i = 1; i < FSections.size(); ++i) {
    if (IndexOf(FSections[i].Name) == i) result.push_back(&FSections[i]);
  }
  return result;
}

std::vector<const TCustomIniFile::Content::Line*> TCustomIniFile::Content::Entries(
    std::u16string_view name) {
  std::vector<const Line*> result;
  if (Section* s = Find(name)) {
    for (Line& line : s->Lines) {
      if (line.IsEntry && Find(*s, line.Key) == &line) result.push_back(&line);
    }
  }
  return result;
}

TCustomIniFile::TCustomIniFile(std::u16string_view fileName, TTextEncoding newFileEncoding)
    : FFileName(fileName), FNewFileEncoding(newFileEncoding), FEncoding(newFileEncoding) {
  Load();
}

TCustomIniFile::~TCustomIniFile() = default;

void TCustomIniFile::Load() {
  TDecodedText decoded;
  decoded.Encoding = FNewFileEncoding;
  try {
    decoded = ReadTextFile(FFileName);
  } catch (const EOSError& e) {
    if (e.ErrorCode() != ENOENT) throw;
  }
  FContent = std::make_unique<Content>(decoded.Text);
  FEncoding = decoded.Encoding;
}

// Written whole beside the file and renamed over it: a program ended midway
// leaves the old file or the new one, never a part of either.
void TCustomIniFile::Save() {
  TFileReplacement replacement(FFileName);
  WriteTextFile(replacement.Name(), FContent->Render(), FEncoding);
  replacement.Commit();
}

std::u16string TCustomIniFile::ReadString(std::u16string_view section, std::u16string_view key,
                                          std::u16string_view defaultValue) {
  Refresh();
  Content::Section* s = FContent->Find(section);
  Content::Line* line = s != nullptr ? Content::Find(*s, key) : nullptr;
  return std::u16string(line != nullptr ? std::u16string_view(line->Value) : defaultValue);
}

int32_t TCustomIniFile::ReadInteger(std::u16string_view section, std::u16string_view key,
                                    int32_t defaultValue) {
  return StrToIntDef(ReadString(section, key, u""), defaultValue);
}

bool TCustomIniFile::ReadBool(std::u16string_view section, std::u16string_view key,
                              bool defaultValue) {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteString(std::u16string_view section, std::u16string_view key,
                                 std::u16string_view value) {
  Refresh();
  Content::Section* s = FContent->Find(section);
  if (s == nullptr) s = &FContent->Add(section);
  if (Content::Line* line = Content::Find(*s, key)) {
    line->Value = value;
    line->Raw = line->Key + u"=" + line->Value;
  } else {
    // After the section's last entry, ahead of any blank lines or comments
    // that close it.
    auto at = s->Lines.begin();
    for (auto it = s->Lines.begin(); it != s->Lines.end(); ++it) {
      if (it->IsEntry) at = it + 1;
    }
    std::u16string raw = std::u16string(key) + u"=" + std::u16string(value);
    s->Lines.insert(at, {raw, true, std::u16string(key), std::u16string(value)});
  }
  Changed();
}

void TCustomIniFile::WriteInteger(std::u16string_view section, std::u16string_view key,
                                  int32_t value) {
  WriteString(section, key, Utf8ToWide(std::to_string(value)));
}

void TCustomIniFile::WriteBool(std::u16string_view section, std::u16string_view key, bool value) {
  WriteString(section, key, value ? u"1" : u"0");
}

bool TCustomIniFile::SectionExists(std::u16string_view section) {
  Refresh();
  return FContent->Find(section) != nullptr;
}

bool TCustomIniFile::ValueExists(std::u16string_view section, std::u16string_view key) {
  Refresh();
  Content::Section* s = FContent->Find(section);
  return s != nullptr && Content::Find(*s, key) != nullptr;
}

void TCustomIniFile::ReadSections(TStrings& sections) {
  Refresh();
  sections.Update([&] {
    sections.Clear();
    for (const Content::Section* s : FContent->Visible()) sections.Add(s->Name);
  });
}

void TCustomIniFile::ReadSection(std::u16string_view section, TStrings& keys) {
  Refresh();
  keys.Update([&] {
    keys.Clear();
    for (const Content::Line* line : FContent->Entries(section)) keys.Add(line->Key);
  });
}

void TCustomIniFile::ReadSectionValues(std::u16string_view section, TStrings& values) {
  Refresh();
  values.Update([&] {
    values.Clear();
    for (const Content::Line* line : FContent->Entries(section))
      values.Add(line->Key + u"=" + line->Value);
  });
}

void TCustomIniFile::EraseSection(std::u16string_view section) {
  Refresh();
  FContent->Erase(section);
  Changed();
}

void TCustomIniFile::DeleteKey(std::u16string_view section, std::u16string_view key) {
  Refresh();
  if (Content::Section* s = FContent->Find(section)) {
    std::erase_if(s->Lines, [&](const Content::Line& line) {
      return line.IsEntry && SameText(line.Key, key);
    });
  }
  Changed();
}

TMemIniFile::TMemIniFile(std::u16string_view fileName, TTextEncoding newFileEncoding)
    : TCustomIniFile(fileName, newFileEncoding) {}

TIniFile::TIniFile(std::u16string_view fileName, TTextEncoding newFileEncoding)
    : TCustomIniFile(fileName, newFileEncoding) {}

}  // namespace rtl
