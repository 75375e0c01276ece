#include "rtl/text/text_case.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>

#include <memory>

#include "rtl/text/code_page.h"
#include "rtl/text/wide_text_buffer.h"
#include "rtl/base/exceptions.h"

namespace rtl {
namespace {

struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

CollatorPtr OpenRootCollator(UColAttributeValue strength) {
  UErrorCode status = U_ZERO_ERROR;
  CollatorPtr c(ucol_open("", &status));
  if (U_FAILURE(status)) throw Exception(u"Cannot open the collator");
  ucol_setStrength(c.get(), strength);
  return c;
}

// One collator per strength for the whole process. Once set up they are
// only passed to ucol_strcoll, which takes a const collator: ICU makes its
// services safe for concurrent use through const APIs, so no clone per
// thread and no lock are needed.
const UCollator* Collator(bool caseSensitive) {
  static const CollatorPtr exact = OpenRootCollator(UCOL_TERTIARY);
  static const CollatorPtr ignoringCase = OpenRootCollator(UCOL_SECONDARY);
  return caseSensitive ? exact.get() : ignoringCase.get();
}

int Collate(std::u16string_view a, std::u16string_view b, bool caseSensitive) {
  UCollationResult r = ucol_strcoll(Collator(caseSensitive), a.data(), static_cast<int32_t>(a.size()),
                                    b.data(), static_cast<int32_t>(b.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

}  // namespace

char16_t WideUpperChar(char16_t c) {
  UChar32 u = u_toupper(c);
  return u > 0xFFFF ? c : static_cast<char16_t>(u);
}

char16_t WideLowerChar(char16_t c) {
  UChar32 u = u_tolower(c);
  return u > 0xFFFF ? c : static_cast<char16_t>(u);
}

std::u16string WideUpperCase(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r) c = WideUpperChar(c);
  return r;
}

std::u16string WideLowerCase(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r) c = WideLowerChar(c);
  return r;
}

// An ANSI character keeps its byte when its case partner is not in the code page.
std::string AnsiUpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    char16_t u = WideUpperChar(AnsiCharToWide(c));
    if (FitsAnsiCodePage(std::u16string_view(&u, 1))) c = WideCharToAnsi(u);
  }
  return r;
}

std::string AnsiLowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    char16_t l = WideLowerChar(AnsiCharToWide(c));
    if (FitsAnsiCodePage(std::u16string_view(&l, 1))) c = WideCharToAnsi(l);
  }
  return r;
}

int WideCompareStr(std::u16string_view a, std::u16string_view b) { return Collate(a, b, true); }
int WideCompareText(std::u16string_view a, std::u16string_view b) { return Collate(a, b, false); }
int AnsiCompareStr(std::string_view a, std::string_view b) {
  TWideTextBuffer wideA, wideB;
  return Collate(wideA.AssignAnsi(a), wideB.AssignAnsi(b), true);
}
int AnsiCompareText(std::string_view a, std::string_view b) {
  TWideTextBuffer wideA, wideB;
  return Collate(wideA.AssignAnsi(a), wideB.AssignAnsi(b), false);
}

bool SameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && WideUpperChar(a[i]) != WideUpperChar(b[i])) return false;
  return true;
}

}  // namespace rtl
