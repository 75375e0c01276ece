// Text files as the runtime reads them: any bytes decoded by their byte-order
// mark, and an ini file of any bytes read, changed and written back. A text
// decoded and encoded again in its encoding must decode to the same text.
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"
#include "rtl/collections/string_list.h"
#include "rtl/file/file_text.h"
#include "rtl/file/ini_file.h"
#include "rtl/text/code_page.h"

namespace fuzz {
namespace {

// One file of this process's own for the ini bytes, removed at exit.
const std::string& IniFileName() {
  static const std::string name = [] {
    const char* dir = getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/adl-fuzz-ini-XXXXXX";
    const int fd = mkstemp(pattern.data());
    FuzzCheck(fd >= 0, "a temporary file for the ini text");
    close(fd);
    static const std::string removed = pattern;
    atexit([] { unlink(removed.c_str()); });
    return pattern;
  }();
  return name;
}

void WriteFile(const std::string& name, std::span<const uint8_t> bytes) {
  FILE* file = fopen(name.c_str(), "wb");
  FuzzCheck(file != nullptr, "the ini file opens for writing");
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

}  // namespace

int FuzzIniText(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const uint8_t options = input.Byte();
  std::span<const uint8_t> bytes = input.Rest();

  const rtl::TDecodedText decoded = rtl::DecodeText(TFuzzInput::AsText(bytes));
  const std::string encoded = rtl::EncodeText(decoded.Text, decoded.Encoding);
  const rtl::TDecodedText again = rtl::DecodeText(encoded);
  // ANSI text cannot hold every character, and text without a mark that
  // starts like one reads back in that mark's encoding.
  if (decoded.Encoding != rtl::teAnsi) {
    FuzzCheck(again.Encoding == decoded.Encoding, "encoded text keeps its encoding");
    FuzzCheck(again.Text == decoded.Text, "decoded text encodes and decodes to itself");
  }

  try {
    const std::string& name = IniFileName();
    WriteFile(name, bytes);
    rtl::TMemIniFile ini(rtl::Utf8ToWide(name));
    rtl::TStringList sections;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count() && i < 16; ++i) {
      rtl::TStringList values;
      ini.ReadSectionValues(sections.Strings(i), values);
      rtl::TStringList keys;
      ini.ReadSection(sections.Strings(i), keys);
      for (int k = 0; k < keys.Count() && k < 16; ++k) {
        (void)ini.ReadInteger(sections.Strings(i), keys.Strings(k), 0);
        (void)ini.ReadString(sections.Strings(i), keys.Strings(k), u"");
      }
    }
    if ((options & 1) != 0) {
      const std::u16string section = sections.Count() > 0 ? sections.Strings(0) : u"S";
      ini.WriteString(section, u"Key", u"value");
      ini.WriteInteger(u"New", u"Number", options);
      ini.UpdateFile();
      rtl::TMemIniFile written(rtl::Utf8ToWide(name));
      FuzzCheck(written.ReadString(section, u"Key", u"") == u"value", "a written key reads back");
      FuzzCheck(written.ReadInteger(u"New", u"Number", -1) == options, "a written number reads back");
    }
  } catch (const rtl::Exception&) {
  }
  return 0;
}

}  // namespace fuzz
