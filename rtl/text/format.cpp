/*
 * Expands a format string against typed arguments in one left-to-right pass. Run copies plain text
 * and hands each directive to Directive, which reads its numbers through Number, draws the value
 * with NextArg, has Convert turn it into text and pads the result. These steps share the argument
 * cursor FNext, so their order matters: a starred width is taken first, then a starred precision,
 * then the value.
 */
#include "rtl/text/format.h"

#include <algorithm>
#include <cstdio>

#include "rtl/text/code_page.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/float_text.h"
#include "rtl/text/number_text.h"

namespace rtl {
namespace {

class Formatter {
public:
  Formatter(std::u16string_view format, std::span<const FormatArg> args,
            const FormatSettings& settings)
      : FFormat(format), FArgs(args), FSettings(settings) {}

  std::u16string Run() {
    std::u16string out;
    std::size_t i = 0;
    while (i < FFormat.size()) {
      char16_t c = FFormat[i++];
      if (c != u'%') {
        out += c;
        continue;
      }
      if (i < FFormat.size() && FFormat[i] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      i = Directive(i, out);
    }
    return out;
  }

private:
  [[noreturn]] void Invalid() const {
    throw EConvertError(u"Format '" + std::u16string(FFormat) +
                        u"' invalid or incompatible with argument");
  }

  // The bounds check happens here, at the moment of use, so it also covers an explicit index that
  // set the cursor past the end.
  const FormatArg& NextArg() {
    if (FNext >= FArgs.size())
      throw EConvertError(u"No argument for format '" + std::u16string(FFormat) + u"'");
    return FArgs[FNext++];
  }

  // A number of the directive or "*" (taken from the arguments); -1 if absent.
  int Number(std::size_t& i) {
    if (i < FFormat.size() && FFormat[i] == u'*') {
      ++i;
      const FormatArg& a = NextArg();
      if (a.GetKind() != FormatArg::Kind::Integer) Invalid();
      // A negative starred value acts much like an absent one: as a width it pads nothing, and as
      // a precision it becomes 0.
      return static_cast<int>(a.AsInt());
    }
    if (i >= FFormat.size() || FFormat[i] < u'0' || FFormat[i] > u'9') return -1;
    int n = 0;
    while (i < FFormat.size() && FFormat[i] >= u'0' && FFormat[i] <= u'9') {
      // Saturates one above the limit, so a long run of digits cannot overflow the int and a width
      // or precision still fails the check in Directive.
      n = std::min(n * 10 + (FFormat[i] - u'0'), MaxFormatWidth + 1);
      ++i;
    }
    return n;
  }

  std::size_t Directive(std::size_t i, std::u16string& out) {
    // Whether this number is an index or a width is known only once a colon follows: "%1:5d" reads
    // 1, then 5.
    int first = Number(i);
    if (i < FFormat.size() && FFormat[i] == u':') {
      ++i;
      if (first < 0) Invalid();
      // The cursor stays moved for later directives: "%1:s %s" takes arguments 1 and 2.
      FNext = static_cast<std::size_t>(first);
      first = Number(i);
    }
    bool left = false;
    // The minus stops the first read with -1, so the width after it needs a second one.
    if (first < 0 && i < FFormat.size() && FFormat[i] == u'-') {
      left = true;
      ++i;
      first = Number(i);
    }
    int width = first;
    int precision = -1;
    if (i < FFormat.size() && FFormat[i] == u'.') {
      ++i;
      // A bare point means precision 0, unlike no point at all (-1): "%.s" yields empty text, "%s"
      // the whole string.
      precision = std::max(Number(i), 0);
    }
    if (i >= FFormat.size() || width > MaxFormatWidth || precision > MaxFormatWidth) Invalid();
    char16_t type = FFormat[i++];
    if (type >= u'A' && type <= u'Z') type = static_cast<char16_t>(type - u'A' + u'a');
    std::u16string text = Convert(type, precision, NextArg());
    // The cast keeps the comparison signed; an absent width of -1 would otherwise become a huge
    // unsigned number. Text longer than the width is not cut.
    if (width > static_cast<int>(text.size())) {
      std::u16string pad(width - text.size(), u' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
    return i;
  }

  std::u16string Convert(char16_t type, int precision, const FormatArg& a) {
    using K = FormatArg::Kind;
    const bool isInt = a.GetKind() == K::Integer || a.GetKind() == K::Int64;
    switch (type) {
      case u'd':
      case u'u': {
        if (!isInt) Invalid();
        int64_t v = a.AsInt();
        bool negative = false;
        uint64_t magnitude;
        if (type == u'u' && v < 0) {
          // AsInt is sign-extended to 64 bits, so an Integer is cut back to its own 32: -1 gives
          // 4294967295, and as Int64 18446744073709551615.
          magnitude = a.GetKind() == K::Integer ? static_cast<uint32_t>(v) : static_cast<uint64_t>(v);
        } else {
          negative = v < 0;
          // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude has
          // no signed counterpart.
          magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        }
        std::u16string digits = UIntToDigits(magnitude, 10, precision);
        return negative ? u"-" + digits : digits;
      }
      case u'x': {
        if (!isInt) Invalid();
        uint64_t bits = a.GetKind() == K::Integer ? static_cast<uint32_t>(a.AsInt())
                                                  : static_cast<uint64_t>(a.AsInt());
        return UIntToDigits(bits, 16, precision);
      }
      case u'e':
      case u'f':
      case u'g':
      case u'n': {
        if (a.GetKind() != K::Float) Invalid();
        long double v = a.AsFloat();
        if (type == u'e') return FloatToText(v, ffExponent, precision < 0 ? 15 : precision, 3, FSettings);
        if (type == u'g') return FloatToText(v, ffGeneral, precision < 0 ? 15 : precision, 3, FSettings);
        // Here the precision counts decimals. Values with more than 18 integer digits come back
        // from FloatToText in general form.
        return FloatToText(v, type == u'f' ? ffFixed : ffNumber, 18, precision < 0 ? 2 : precision,
                           FSettings);
      }
      case u's': {
        std::u16string s;
        if (a.GetKind() == K::WideText) s = a.WideText();
        else if (a.GetKind() == K::AnsiText) s = AnsiToWide(a.AnsiText());
        else if (a.GetKind() == K::WideChar) s = std::u16string(1, static_cast<char16_t>(a.AsInt()));
        else Invalid();
        // The limit counts UTF-16 units, after any ANSI text has been widened.
        if (precision >= 0 && precision < static_cast<int>(s.size())) s.resize(precision);
        return s;
      }
      case u'p': {
        if (a.GetKind() != K::Pointer) Invalid();
        // Two hex digits per byte, so 8-byte pointers are padded to 16 digits.
        return UIntToDigits(static_cast<uint64_t>(a.AsInt()), 16, sizeof(void*) * 2);
      }
      default:
        Invalid();
    }
  }

  std::u16string_view FFormat;
  std::span<const FormatArg> FArgs;
  // Held by reference, like the two views above, so a Formatter must not outlive the arguments of
  // the Format call that creates it.
  const FormatSettings& FSettings;
  std::size_t FNext = 0;
};

}  // namespace

std::u16string Format(std::u16string_view format, std::span<const FormatArg> args,
                      const FormatSettings& settings) {
  return Formatter(format, args, settings).Run();
}

std::u16string Format(std::u16string_view format, std::span<const FormatArg> args) {
  return Format(format, args, FormatSettings::English());
}

std::u16string Format(std::u16string_view format, std::initializer_list<FormatArg> args,
                      const FormatSettings& settings) {
  return Format(format, std::span<const FormatArg>(args.begin(), args.size()), settings);
}

std::u16string Format(std::u16string_view format, std::initializer_list<FormatArg> args) {
  return Format(format, std::span<const FormatArg>(args.begin(), args.size()),
                FormatSettings::English());
}

}  // namespace rtl
