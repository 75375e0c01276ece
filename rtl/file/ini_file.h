// Ini files: sections of "key=value" lines.
//
// Sections and keys match without regard to case; the first definition of a
// section or of a key in it is the one that counts. Lines are trimmed, blanks
// around "=" are ignored, and lines starting with ";" are comments. Writing
// changes only the lines concerned: comments, blank lines and other entries
// stay as they were. The encoding comes from the file's byte-order mark
// (UTF-8, UTF-16 LE, UTF-16 BE, else the ANSI code page) and the file is
// written back in the encoding it was read in; a new file gets the encoding
// passed to the constructor.
//
// TMemIniFile reads the file once and writes it on UpdateFile. TIniFile
// reads the file for every call and writes every change through at once.
// A write puts a whole new file in the old one's place (safe_replace.h), so
// that an end by force leaves one or the other. File failures raise
// EOSError. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/file/file_text.h"
#include "rtl/collections/string_list.h"

namespace rtl {

class TCustomIniFile {
public:
  virtual ~TCustomIniFile();
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;

  const std::u16string& FileName() const { return FFileName; }
  TTextEncoding Encoding() const { return FEncoding; }

  std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                            std::u16string_view defaultValue);
  // Decimal, or hexadecimal after "0x" or "$"; anything else gives the default.
  int32_t ReadInteger(std::u16string_view section, std::u16string_view key, int32_t defaultValue);
  // An integer value other than 0 is true.
  bool ReadBool(std::u16string_view section, std::u16string_view key, bool defaultValue);
  void WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  void WriteInteger(std::u16string_view section, std::u16string_view key, int32_t value);
  void WriteBool(std::u16string_view section, std::u16string_view key, bool value);

  bool SectionExists(std::u16string_view section);
  bool ValueExists(std::u16string_view section, std::u16string_view key);
  // These replace the list's lines: section names, the section's keys, or
  // its "key=value" lines, in file order.
  void ReadSections(TStrings& sections);
  void ReadSection(std::u16string_view section, TStrings& keys);
  void ReadSectionValues(std::u16string_view section, TStrings& values);
  void EraseSection(std::u16string_view section);
  void DeleteKey(std::u16string_view section, std::u16string_view key);

  virtual void UpdateFile() = 0;

protected:
  TCustomIniFile(std::u16string_view fileName, TTextEncoding newFileEncoding);
  void Load();
  void Save();
  // Run before every access and after every change.
  virtual void Refresh() {}
  virtual void Changed() {}

private:
  class Content;

  std::u16string FFileName;
  TTextEncoding FNewFileEncoding;
  TTextEncoding FEncoding;
  std::unique_ptr<Content> FContent;
};

class TMemIniFile : public TCustomIniFile {
public:
  explicit TMemIniFile(std::u16string_view fileName, TTextEncoding newFileEncoding = teAnsi);
  void UpdateFile() override { Save(); }
};

class TIniFile : public TCustomIniFile {
public:
  explicit TIniFile(std::u16string_view fileName, TTextEncoding newFileEncoding = teAnsi);
  // Every change is already in the file.
  void UpdateFile() override {}

protected:
  void Refresh() override { Load(); }
  void Changed() override { Save(); }
};

}  // namespace rtl
