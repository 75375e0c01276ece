/*
 * Evaluates the text functions of an expression tree and declares the type and size of their
 * results. GetDataValue picks a branch by operator, brings operand values into the node's own
 * FValue, and returns a pointer to it, so the next evaluation overwrites the result. The templates
 * do the character work once for both 8-bit and UTF-16 text. GetDataType and GetDataSize answer
 * from the children without evaluating them, but for a concatenation they may first wrap children
 * in casts.
 */
#include "engine/expr/node/string_function_node.h"

#include <algorithm>
#include <limits>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/strings.h"
#include "engine/expr/node/cast_node.h"
#include "rtl/text/code_page.h"
#include "rtl/text/text_case.h"

namespace adl {

namespace {

template <typename Text>
bool IsBlankOrControl(typename Text::value_type c) {
  // The unsigned cast comes first because char may be signed: byte 0xE9 would widen to -23 and
  // pass as a control character, while unsigned it is 233 and stays.
  return static_cast<uint32_t>(static_cast<std::make_unsigned_t<typename Text::value_type>>(c)) <= 32;
}

// Removes characters of code 32 and below at the chosen ends.
template <typename Text>
Text TrimBlanks(const Text& text, bool leading, bool trailing) {
  // The kept text is [from, to). Testing from < to in both loops stops a text of blanks from being
  // overrun: for two blanks from reaches 2, the second loop does not start, and substr(2, 0) is
  // empty.
  std::size_t from = 0, to = text.size();
  if (leading)
    while (from < to && IsBlankOrControl<Text>(text[from])) ++from;
  if (trailing)
    while (to > from && IsBlankOrControl<Text>(text[to - 1])) --to;
  return text.substr(from, to - from);
}

// Removes the character c at the chosen ends.
template <typename Text>
Text TrimCharacter(const Text& text, typename Text::value_type c, TADLTrimType trimType) {
  std::size_t from = 0, to = text.size();
  // Each side is excluded by the opposite type, so attBoth runs both loops. "xxaxx" with 'x' and
  // attLeading gives "axx".
  if (trimType != attTrailing)
    while (from < to && text[from] == c) ++from;
  if (trimType != attLeading)
    while (to > from && text[to - 1] == c) --to;
  return text.substr(from, to - from);
}

// Start counted from 1 (below 1 counts as 1), at most `length` characters;
// empty beyond the text or for a length below 1.
template <typename Text>
Text Substring(const Text& text, int32_t start, int32_t length) {
  // Raising start to 1 before subtracting avoids overflow for the smallest int32_t. The length is
  // not shortened for it: "abcdef" with start -5 and length 2 gives "ab".
  const std::size_t from = static_cast<std::size_t>(std::max(start, 1) - 1);
  // Both tests protect substr, which throws for a position beyond the end and would take a
  // negative length, cast to size_t, as the whole rest.
  if (from >= text.size() || length < 1) return Text();
  return text.substr(from, static_cast<std::size_t>(length));
}

// Replaces exact matches from left to right. The search goes on behind the match in the source, so
// inserted text is not searched again: "aaa" with "aa" replaced by "b" gives "ba".
template <typename Text>
Text ReplaceAll(const Text& text, const Text& oldText, const Text& newText) {
  // An empty oldText is found at every position and would not move `at` forward, so the loop below
  // would not end.
  if (oldText.empty()) return text;
  Text result;
  std::size_t at = 0;
  for (std::size_t found; (found = text.find(oldText, at)) != Text::npos; at = found + oldText.size()) {
    result.append(text, at, found - at);
    result += newText;
  }
  result.append(text, at, Text::npos);
  return result;
}

// count must not be negative, as the cast in reserve would turn it into a huge size;
// EvaluateRepeat returns before the call for counts below 1.
template <typename Text>
Text Repeat(const Text& text, int32_t count) {
  Text result;
  result.reserve(text.size() * static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) result += text;
  return result;
}

}  // namespace

bool LoadStringOperand(TADLVariant& value, const TADLVariant& operand) {
  value.SetMaxStrLen(0);
  value.Assign(&operand, false);
  // NULL skips the cast and is reported through the result; text keeps its own type, so UTF-16 is
  // not narrowed here.
  if (!value.IsNull() && !value.IsStringDataType()) value.Cast(bftVarchar);
  return !value.IsNull();
}

void ChangeTextCase(TADLVariant& value, bool upper) {
  if (value.IsWideStringDataType()) {
    // Mapped in place, and stored again only when a character changed: a
    // filter lowers the same column on every row.
    std::u16string text = value.AsWideString();
    bool changed = false;
    // One code unit maps to one code unit, so the text keeps its length and can be changed in
    // place.
    for (char16_t& c : text) {
      const char16_t mapped = upper ? rtl::WideUpperChar(c) : rtl::WideLowerChar(c);
      changed = changed || mapped != c;
      c = mapped;
    }
    if (changed) value.SetAsWideString(text);
  } else {
    const std::string text = value.AsString();
    const std::string mapped = upper ? rtl::AnsiUpperCase(text) : rtl::AnsiLowerCase(text);
    // Text that keeps its case stays linked to the operand (a BLOB or an
    // empty text is stored, which gives it its type or makes it NULL).
    if (mapped != text || mapped.empty() || value.IsBlob()) value.SetAsString(mapped);
  }
}

// Carries the side for the long form of TRIM, which is not a child node. Nodes built by the
// inherited constructors keep attBoth.
TADLExprNodeStringFunction::TADLExprNodeStringFunction(TADLExpression* parentExpr, TADLDataOperator op,
                                                       TNodePtr node1, TNodePtr node2, TADLTrimType trimType,
                                                       bool caseInsensitive, bool partialKey)
    : TADLExprNode(parentExpr, op, std::move(node1), std::move(node2), caseInsensitive, partialKey),
      FTrimType(trimType) {}

// Raises 12384 for a child that returns nullptr, so callers use the result unchecked. The pointer
// is the child's own, not a copy.
TADLVariant* TADLExprNodeStringFunction::Operand(std::size_t index) {
  TADLVariant* value = Children.at(index)->GetDataValue();
  if (value == nullptr) throw EADLException(12384, msg::SNilPointer);
  return value;
}

// On false FValue already holds the NULL result, so callers can simply leave.
bool TADLExprNodeStringFunction::LoadStringArgument(std::size_t index) {
  return LoadStringOperand(FValue, *Operand(index));
}

void TADLExprNodeStringFunction::SetInteger(int32_t value) {
  // Clearing drops a text type or a link to operand data left by an earlier step, as after LENGTH
  // of a number. A node that stored its own integer last time skips it.
  if (FValue.DataType() != bftSignedInt32 || FValue.IsDataLinked()) FValue.Clear(bftSignedInt32);
  FValue.SetAsInteger(value);
}

void TADLExprNodeStringFunction::SetText(const std::u16string& wide, const std::string& ansi, bool isWide) {
  if (isWide)
    FValue.SetAsWideString(wide);
  else
    FValue.SetAsString(ansi);
}

TADLVariant* TADLExprNodeStringFunction::GetDataValue() {
  switch (FOperator) {
    case doCONCAT: {
      // Text becomes UTF-16 as soon as one part is.
      LoadStringArgument(0);
      for (std::size_t i = 1; i < Children.size(); ++i) {
        TADLVariant* part = Operand(i);
        // The cast precedes Add so that the text gathered so far is UTF-16 when the wide part
        // joins it. With parts 8-bit, 8-bit, UTF-16 it happens at i = 2, and later parts find
        // FValue wide already.
        if (part->IsWideStringDataType() && !FValue.IsWideStringDataType())
          FValue.Cast(IsBLOBFieldType(FValue.DataType()) ? bftWideClob : bftWideVarchar);
        FValue.Add(*part);
      }
      break;
    }
    case doUPPER:
    case doLOWER:
      if (LoadStringArgument(0)) ChangeTextCase(FValue, FOperator == doUPPER);
      break;
    case doTRIM:
      EvaluateTrim();
      break;
    case doLTRIM:
    case doRTRIM: {
      if (!LoadStringArgument(0)) break;
      // One flag sets both ends: LTRIM passes true and false to TrimBlanks, RTRIM false and true.
      const bool leading = FOperator == doLTRIM;
      const bool wide = FValue.IsWideStringDataType();
      SetText(wide ? TrimBlanks(FValue.AsWideString(), leading, !leading) : std::u16string(),
              wide ? std::string() : TrimBlanks(FValue.AsString(), leading, !leading), wide);
      break;
    }
    case doLENGTH: {
      TADLVariant* operand = Operand(0);
      // LENGTH of NULL is 0, not NULL. Text is measured in the operand without loading it; another
      // type is measured as its text, so the integer 1234 gives 4.
      int32_t length = 0;
      if (!operand->IsNull()) {
        if (operand->IsStringDataType()) {
          length = operand->StrLen();
        } else {
          LoadStringArgument(0);
          length = FValue.StrLen();
        }
      }
      SetInteger(length);
      break;
    }
    case doPOS:
      EvaluatePos();
      break;
    case doSUBString:
      EvaluateSubstring();
      break;
    case doASCII: {
      // The result is the UTF-16 code of the first character, not its ANSI byte: under code page
      // 1252 the euro sign, byte 0x80, gives 8364. An empty text gives NULL.
      const std::u16string text = rtl::AnsiToWide(Operand(0)->AsString());
      if (text.empty()) {
        FValue.Clear(bftSignedInt32);
      } else {
        SetInteger(text.front());
      }
      break;
    }
    case doCHR: {
      // Keeps the low 8 bits, so 321 gives 65, "A". The code is then read as a UTF-16 character
      // and converted to the ANSI code page.
      const auto code = static_cast<char16_t>(Operand(0)->AsInteger() & 0xFF);
      FValue.Clear(bftVarchar);
      FValue.SetAsString(std::string(1, rtl::WideCharToAnsi(code)));
      break;
    }
    case doREPEAT:
      EvaluateRepeat();
      break;
    case doREPLACE:
      EvaluateReplace();
      break;
    default:
      throw EADLException(30131, msg::SUnknownOperator, {std::string(DataOperatorToStr(FOperator))});
  }
  return &FValue;
}

void TADLExprNodeStringFunction::EvaluateTrim() {
  if (Children.size() < 2) {
    if (!LoadStringArgument(0)) return;
    const bool wide = FValue.IsWideStringDataType();
    SetText(wide ? TrimBlanks(FValue.AsWideString(), true, true) : std::u16string(),
            wide ? std::string() : TrimBlanks(FValue.AsString(), true, true), wide);
    return;
  }
  TADLVariant* character = Operand(0);
  // A NULL trim character makes the result NULL, and the text is not evaluated.
  if (character->IsNull()) {
    FValue.Assign(character, false);
    return;
  }
  // Read in both widths, because the width needed is known once the text is loaded.
  const std::u16string wideCharacter = character->AsWideString();
  const std::string ansiCharacter = character->AsString();
  if (!LoadStringArgument(1)) return;
  const bool wide = FValue.IsWideStringDataType();
  if (wide) {
    const std::u16string text = FValue.AsWideString();
    // Just the first character of the operand counts: "ab" trims 'a'. An empty one leaves the text
    // as it is.
    SetText(wideCharacter.empty() ? text : TrimCharacter(text, wideCharacter.front(), FTrimType), {}, true);
  } else {
    const std::string text = FValue.AsString();
    SetText({}, ansiCharacter.empty() ? text : TrimCharacter(text, ansiCharacter.front(), FTrimType), false);
  }
}

void TADLExprNodeStringFunction::EvaluatePos() {
  TADLVariant* searched = Operand(0);
  TADLVariant* text = Operand(1);
  if (searched->IsNull() || text->IsNull()) {
    SetInteger(0);
    return;
  }
  std::size_t found;
  // The 8-bit search needs both operands to be 8-bit text; otherwise both are read as UTF-16 and
  // the position counts UTF-16 units.
  if (!searched->IsWideStringDataType() && !text->IsWideStringDataType() && searched->IsStringDataType() &&
      text->IsStringDataType()) {
    found = text->AsString().find(searched->AsString());
  } else {
    found = text->AsWideString().find(searched->AsWideString());
  }
  // Positions count from 1, which leaves 0 for "not found": "cd" in "abcd" is found at 2 and gives
  // 3.
  SetInteger(found == std::string::npos ? 0 : static_cast<int32_t>(found) + 1);
}

void TADLExprNodeStringFunction::EvaluateSubstring() {
  const int32_t start = Operand(1)->AsInteger();
  // Without a length the rest of the text.
  const int32_t length = Children.size() > 2 ? Operand(2)->AsInteger() : std::numeric_limits<int32_t>::max();
  if (!LoadStringArgument(0)) return;
  const bool wide = FValue.IsWideStringDataType();
  SetText(wide ? Substring(FValue.AsWideString(), start, length) : std::u16string(),
          wide ? std::string() : Substring(FValue.AsString(), start, length), wide);
}

void TADLExprNodeStringFunction::EvaluateRepeat() {
  TADLVariant* operand = Operand(0);
  const int32_t count = Operand(1)->AsInteger();
  const bool wide = operand->IsWideStringDataType();
  FValue.Clear(wide ? bftWideVarchar : bftVarchar);
  // FValue was just cleared to the operand's width, so a count of 0 or less gives a NULL of that
  // type.
  if (count <= 0) return;
  if (wide)
    FValue.SetAsWideString(Repeat(operand->AsWideString(), count));
  else
    FValue.SetAsString(Repeat(operand->AsString(), count));
}

void TADLExprNodeStringFunction::EvaluateReplace() {
  TADLVariant* text = Operand(0);
  const bool wide = text->IsWideStringDataType();
  FValue.Clear(wide ? bftWideVarchar : bftVarchar);
  if (wide)
    FValue.SetAsWideString(ReplaceAll(text->AsWideString(), Operand(1)->AsWideString(), Operand(2)->AsWideString()));
  else
    FValue.SetAsString(ReplaceAll(text->AsString(), Operand(1)->AsString(), Operand(2)->AsString()));
}

TADLAdvancedFieldType TADLExprNodeStringFunction::GetDataType() {
  switch (FOperator) {
    case doLENGTH: case doPOS: case doASCII:
      return aftInteger;
    case doCONCAT:
      DetectConcatResultType(false);
      return FConcatDataType;
    case doCHR:
      return aftWideChar;
    case doREPEAT:
    case doREPLACE:
      return !Children.empty() && IsWideStringAdvancedFieldType(Children[0]->GetDataType()) ? aftWideMemo : aftMemo;
    case doTRIM:
      // In the long form child 0 is the trim character, so the type comes from child 1.
      if (Children.size() > 1) return Children[1]->GetDataType();
      [[fallthrough]];
    default:
      return Children.empty() ? aftUnknown : Children[0]->GetDataType();
  }
}

int32_t TADLExprNodeStringFunction::GetDataSize() {
  switch (FOperator) {
    case doCONCAT:
      DetectConcatResultType(false);
      return FConcatDataSize;
    case doTRIM:
      if (Children.size() > 1) return Children[1]->GetDataSize();
      [[fallthrough]];
    case doUPPER: case doLOWER: case doLTRIM: case doRTRIM: case doSUBString:
      // Trimming and SUBSTRING return no more characters than the operand has, so its size is
      // enough.
      return Children.empty() ? 0 : Children[0]->GetDataSize();
    case doCHR:
      return 1;
    default:
      return 0;
  }
}

void TADLExprNodeStringFunction::DetectConcatResultType(bool forceDetect) {
  // The type doubles as the "already detected" mark. While no part is text it stays aftUnknown,
  // and the next call detects again.
  if (!forceDetect && (FConcatDataType != aftUnknown || Children.empty())) return;
  FConcatDataSize = 0;
  std::vector<std::size_t> notText;
  for (std::size_t i = 0; i < Children.size(); ++i) {
    if (!Children[i]) continue;
    // A part counts as text by its own type: folded with the text before
    // it, a number would pass for text of no size and be cut.
    const TADLAdvancedFieldType a = Children[i]->GetDataType();
    if (IsCharacterFieldType(a)) {
      FConcatDataType =
          FConcatDataType == aftUnknown ? a : GetCompatibleAdvancedFieldType(a, FConcatDataType);
      FConcatDataSize += Children[i]->GetDataSize();
    } else {
      notText.push_back(i);
    }
  }
  if (notText.empty()) return;
  // One part that is not text replaces the sum: sizes 10 and 5 with an integer between them add up
  // to 15, then become 1024.
  FConcatDataSize = 1024;
  if (FConcatDataType == aftUnknown) return;
  // The cast takes over the old child and stands in its slot, so the order of the parts is kept.
  for (std::size_t i : notText)
    Children[i] = std::make_unique<TADLExprNodeCast>(LParentExpr, std::move(Children[i]), FConcatDataType, nullptr);
}

TADLExprNode::TNodePtr TADLExprNodeStringFunction::CreateEmptyCopy(TADLExpression* parentExpr) const {
  return std::make_unique<TADLExprNodeStringFunction>(parentExpr, FCaseInsensitive, FPartialKey);
}

void TADLExprNodeStringFunction::Assign(const TADLExprNode* source) {
  TADLExprNode::Assign(source);
  // The cast is unchecked: source must be a TADLExprNodeStringFunction.
  FTrimType = static_cast<const TADLExprNodeStringFunction&>(*source).FTrimType;
  FConcatDataType = aftUnknown;
}

}  // namespace adl
