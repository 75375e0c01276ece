#include "engine/expr/node/logical_node.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/core/collections/pointer_list.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/record/search_condition.h"
#include "engine/core/value/block.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/node/field_node.h"
#include "engine/expr/node/string_function_node.h"
#include "rtl/base/assert.h"
#include "rtl/text/stored_text.h"

namespace adl {

bool InItemMatches(const TADLVariant* tested, const TADLVariant* item) {
  return !IsNullValue(item) && tested->Compare(*item, false, false, false) == cmprEqual;
}

bool BetweenHolds(const TADLVariant* value, const TADLVariant* lower, const TADLVariant* upper,
                  bool caseInsensitive) {
  if (IsNullValue(value) || IsNullValue(lower) || IsNullValue(upper)) return false;
  const TADLCompareResult low = value->Compare(*lower, false, caseInsensitive, false);
  const TADLCompareResult high = value->Compare(*upper, false, caseInsensitive, false);
  return (low == cmprEqual || low == cmprGreater) && (high == cmprEqual || high == cmprLower);
}

TADLExprNodeBoolean::~TADLExprNodeBoolean() = default;

void TADLExprNodeBoolean::SetIgnoreNodes(std::unique_ptr<TADLList> nodes) {
  FIgnoreNodes = std::move(nodes);
  // A compiled AND does not look at the list.
  if (LParentExpr != nullptr) LParentExpr->TreeChanged();
}

TADLVariant* TADLExprNodeBoolean::GetDataValue() {
  switch (FOperator) {
    case doNOT: {
      const TADLVariant* operand = Children.at(0)->GetDataValue();
      if (IsNullValue(operand))
        FValue.SetNull(bftLogical);
      else
        FValue.SetAsBoolean(!operand->AsBoolean());
      return &FValue;
    }
    case doAND:
    case doOR: {
      // AND starts true and stops at a false; OR starts false and stops at a
      // true; a NULL on the way makes the result NULL unless it stops.
      const bool stopAt = FOperator == doOR;
      bool sawNull = false;
      for (auto& child : Children) {
        if (!child) continue;
        const TADLVariant* operand = child->GetDataValue();
        if (IsNullValue(operand)) {
          sawNull = true;
        } else if (operand->AsBoolean() == stopAt) {
          FValue.SetAsBoolean(stopAt);
          return &FValue;
        }
      }
      if (sawNull)
        FValue.SetNull(bftLogical);
      else
        FValue.SetAsBoolean(!stopAt);
      return &FValue;
    }
    default:
      FValue.SetAsBoolean(EvaluatePredicate());
      return &FValue;
  }
}

bool TADLExprNodeBoolean::GetBooleanValue() {
  switch (FOperator) {
    case doNOT:
      return !Children.at(0)->GetBooleanValue();
    case doAND:
      for (auto& child : Children) {
        if (!child || (FIgnoreNodes && FIgnoreNodes->IndexOf(child.get()) >= 0)) continue;
        if (!child->GetBooleanValue()) return false;
      }
      return true;
    case doOR:
      for (auto& child : Children)
        if (child && child->GetBooleanValue()) return true;
      return false;
    default:
      return EvaluatePredicate();
  }
}

bool TADLExprNodeBoolean::EvaluatePredicate() {
  switch (FOperator) {
    case doIN: return EvaluateIn();
    case doNOTIN: return !EvaluateIn();
    case doBETWEEN: return EvaluateBetween();
    case doNOTBETWEEN: return !EvaluateBetween();
    case doLIKE: return EvaluateLike();
    case doNOTLIKE: return !EvaluateLike();
    case doISNULL: return IsNullValue(Children.at(0)->GetDataValue());
    case doISNOTNULL: return !IsNullValue(Children.at(0)->GetDataValue());
    case doTRUE: case doFALSE: {
      const TADLVariant* operand = Children.at(0)->GetDataValue();
      return !IsNullValue(operand) && operand->AsBoolean() == (FOperator == doTRUE);
    }
    default:
      throw EADLException(30116, msg::SUnknownOperator, {std::string(DataOperatorToStr(FOperator))});
  }
}

// Items compare case-sensitively whatever the node's flag; a NULL item
// never matches.
bool TADLExprNodeBoolean::EvaluateIn() {
  const TADLVariant* tested = Children.at(0)->GetDataValue();
  if (IsNullValue(tested)) return false;
  for (std::size_t i = 1; i < Children.size(); ++i) {
    if (!Children[i]) continue;
    if (InItemMatches(tested, Children[i]->GetDataValue())) return true;
  }
  return false;
}

bool TADLExprNodeBoolean::EvaluateBetween() {
  const TADLVariant* value = Children.at(0)->GetDataValue();
  const TADLVariant* lower = Children.at(1)->GetDataValue();
  const TADLVariant* upper = Children.at(2)->GetDataValue();
  return BetweenHolds(value, lower, upper, FCaseInsensitive);
}

namespace {

// A text value's characters where they lie (8-bit) or copied into buffer
// (UTF-16, since blocks carry no alignment), read as AsString /
// AsWideString read them; any other value is converted into `converted`.
// A plain (not BLOB) text's room of `size` bytes holds its characters up to
// the first zero one; an 8-bit text's last byte is its terminator's.
std::string_view PlainNarrowText(const void* p, int32_t size) { return AnsiTextView(p, std::max(size - 1, 0)); }

std::u16string_view PlainWideText(const void* p, int32_t size, rtl::TWideTextBuffer& buffer) {
  return LoadWideText(p, size, buffer);
}

std::string_view NarrowText(const TADLVariant& value, std::string& converted) {
  if (IsStringFieldType(value.DataType()) && !IsWideStringFieldType(value.DataType())) {
    if (value.IsBlob()) return {static_cast<const char*>(value.PData()), static_cast<std::size_t>(value.DataSize())};
    return PlainNarrowText(value.PData(), value.DataSize());
  }
  converted = value.AsString();
  return converted;
}

std::u16string_view WideText(const TADLVariant& value, rtl::TWideTextBuffer& buffer, std::u16string& converted) {
  if (IsWideStringFieldType(value.DataType())) {
    if (!value.IsBlob()) return PlainWideText(value.PData(), value.DataSize(), buffer);
    const rtl::TStoredText stored{value.PData(), static_cast<std::size_t>(value.DataSize() / 2), true};
    rtl::CopyStoredText(stored, buffer.Reserve(stored.Length));
    return buffer.View();
  }
  // An 8-bit text (a pattern constant, mostly) is widened into buffer.
  if (IsStringFieldType(value.DataType()) && !value.IsBlob()) {
    std::string unused;
    return buffer.AssignAnsi(NarrowText(value, unused));
  }
  converted = value.AsWideString();
  return converted;
}

// The case a LIKE's tested operand changes when it is LOWER(x) or UPPER(x)
// of this language, whose value the match can then read from x itself.
TLikeTextCase CaseChangeOf(const TADLExprNode& tested) {
  if (typeid(tested) != typeid(TADLExprNodeStringFunction) || tested.ChildrenCount() < 1 || tested.Child(0) == nullptr)
    return TLikeTextCase::Same;
  if (tested.Operator() == doLOWER) return TLikeTextCase::Lower;
  if (tested.Operator() == doUPPER) return TLikeTextCase::Upper;
  return TLikeTextCase::Same;
}

// The value the LOWER or UPPER node `tested` gives for operand, made in its
// own value.
const TADLVariant* ChangedCaseValue(TADLExprNode& tested, const TADLVariant& operand) {
  TADLVariant& value = tested.Value();
  if (LoadStringOperand(value, operand)) ChangeTextCase(value, tested.Operator() == doUPPER);
  return &value;
}

}  // namespace

// LIKE over LOWER(x) or UPPER(x) evaluates x once and, when x is text of the
// comparison's width, maps its characters while matching, as the function
// would map them one by one; otherwise the function's value is made from x
// as the function makes it.
const TADLVariant* TADLExprNodeBoolean::LikeOperand(TLikeTextCase& textCase) {
  TADLExprNode& tested = *Children.at(0);
  textCase = CaseChangeOf(tested);
  if (textCase == TLikeTextCase::Same) return tested.GetDataValue();
  const TADLVariant* operand = tested.Child(0)->GetDataValue();
  if (operand == nullptr) throw EADLException(12384, msg::SNilPointer);
  if (operand->IsNull() || IsStringFieldType(operand->DataType())) return operand;
  textCase = TLikeTextCase::Same;
  return ChangedCaseValue(tested, *operand);
}

TADLExprNodeField* TADLExprNodeBoolean::TextColumnOperand(TLikeTextCase& textCase) {
  TADLExprNode& tested = *Children.at(0);
  textCase = CaseChangeOf(tested);
  TADLExprNode* operand = textCase == TLikeTextCase::Same ? &tested : tested.Child(0);
  if (operand == nullptr || operand->Kind() != nkField) return nullptr;
  auto* field = static_cast<TADLExprNodeField*>(operand);
  if (!IsStringFieldType(field->BaseFieldType()) || field->Cursor() == nullptr) return nullptr;
  return field;
}

namespace {

// A constant kept for a memo of its meaning, and compared with it.
template <typename TKept>
void KeepValue(const TADLVariant* value, TKept& kept) {
  kept.Type = IsNullValue(value) ? bftUnknown : value->DataType();
  kept.Blob = kept.Type != bftUnknown && value->IsBlob();
  if (kept.Type == bftUnknown) {
    kept.Bytes.clear();
    return;
  }
  kept.Bytes.assign(static_cast<const char*>(value->PData()), static_cast<std::size_t>(value->DataSize()));
}

template <typename TKept>
bool SameValue(const TADLVariant* value, const TKept& kept) {
  if (IsNullValue(value)) return kept.Type == bftUnknown;
  return value->DataType() == kept.Type && value->IsBlob() == kept.Blob &&
         static_cast<std::size_t>(value->DataSize()) == kept.Bytes.size() &&
         std::memcmp(value->PData(), kept.Bytes.data(), kept.Bytes.size()) == 0;
}

// Takes the pattern and ESCAPE operand apart for text of the given width;
// the escape's first character, when given, makes the pattern character
// after it literal. The matcher does so again only when the pattern's text
// changed.
void PrepareLike(TADLLikeMatcher& matcher, const TADLVariant& pattern, const TADLVariant* escape, bool wide,
                 bool caseInsensitive) {
  if (wide) {
    rtl::TWideTextBuffer escapeBuffer, patternBuffer;
    std::u16string escapeCopy, patternCopy;
    std::optional<char16_t> escapeChar;
    if (!IsNullValue(escape)) {
      const std::u16string_view text = WideText(*escape, escapeBuffer, escapeCopy);
      if (!text.empty()) escapeChar = text.front();
    }
    matcher.Prepare(WideText(pattern, patternBuffer, patternCopy), escapeChar, caseInsensitive);
    return;
  }
  std::string escapeCopy, patternCopy;
  std::optional<char> escapeChar;
  if (!IsNullValue(escape)) {
    const std::string_view text = NarrowText(*escape, escapeCopy);
    if (!text.empty()) escapeChar = text.front();
  }
  matcher.Prepare(NarrowText(pattern, patternCopy), escapeChar, caseInsensitive);
}

}  // namespace

// Taking the pattern apart converts its text, which costs more than most
// matches: it is done again only when the pattern, the escape, the width or
// the case setting changed since the last row.
void TADLExprNodeBoolean::PrepareMatcher(const TADLVariant& pattern, const TADLVariant* escape, bool wide) {
  TLikeState& like = *FLike;
  if (like.Prepared && like.Wide == wide && like.CaseInsensitive == FCaseInsensitive &&
      SameValue(&pattern, like.Pattern) && SameValue(escape, like.Escape))
    return;
  like.Prepared = false;
  PrepareLike(like.Matcher, pattern, escape, wide, FCaseInsensitive);
  KeepValue(&pattern, like.Pattern);
  KeepValue(escape, like.Escape);
  like.Wide = wide;
  like.CaseInsensitive = FCaseInsensitive;
  like.Prepared = true;
}

// A text column of the comparison's width is matched on the bytes its table
// stores, read where they lie (8-bit) or into the kept buffer (UTF-16, since
// neither a page nor a record buffer gives alignment): a value per row would
// copy each text once more. Any other operand is evaluated and read as its
// value.
bool TADLExprNodeBoolean::EvaluateLike() {
  TLikeTextCase textCase = TLikeTextCase::Same;
  TADLExprNodeField* column = TextColumnOperand(textCase);
  const TADLVariant* value = column == nullptr ? LikeOperand(textCase) : nullptr;
  const TADLVariant* pattern = Children.at(1)->GetDataValue();
  if (IsNullValue(pattern)) return false;
  const TADLVariant* escape = Children.size() > 2 && Children[2] ? Children[2]->GetDataValue() : nullptr;
  if (!FLike) FLike = std::make_unique<TLikeState>();
  TADLLikeMatcher& matcher = FLike->Matcher;
  if (column != nullptr) {
    const TADLBaseFieldType common = GetCompatibleBaseFieldType(column->BaseFieldType(), pattern->DataType());
    const bool wide = IsWideStringFieldType(common);
    if (IsStringFieldType(common) && wide == IsWideStringFieldType(column->BaseFieldType())) {
      if (!column->IsBlob()) {
        if (const std::optional<std::span<const uint8_t>> bytes = column->StoredBytes()) {
          if (bytes->empty()) return false;  // NULL
          PrepareMatcher(*pattern, escape, wide);
          const auto size = static_cast<int32_t>(bytes->size());
          if (wide) return matcher.Matches(PlainWideText(bytes->data(), size, FLike->Text), textCase);
          return matcher.Matches(PlainNarrowText(bytes->data(), size), textCase);
        }
      } else {
        PrepareMatcher(*pattern, escape, wide);
        std::optional<bool> matched;
        const bool read = column->ReadStoredBLOB([&](std::span<const uint8_t> bytes) {
          if (!wide) {
            matched = matcher.Matches(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                      textCase);
            return;
          }
          const rtl::TStoredText text{bytes.data(), bytes.size() / 2, true};
          rtl::CopyStoredText(text, FLike->Text.Reserve(text.Length));
          matched = matcher.Matches(FLike->Text.View(), textCase);
        });
        // Nothing handed over: NULL or empty, which reads as NULL.
        if (read) return matched.value_or(false);
      }
    }
    value = LikeOperand(textCase);
  }
  if (IsNullValue(value)) return false;
  const TADLBaseFieldType common = GetCompatibleBaseFieldType(value->DataType(), pattern->DataType());
  if (!IsStringFieldType(common)) throw EADLException(30120, msg::SNotStringArgument, {u"LIKE"});
  const bool wide = IsWideStringFieldType(common);
  // Text of the other width is converted before it is mapped: the function
  // maps it first.
  if (textCase != TLikeTextCase::Same && IsWideStringFieldType(value->DataType()) != wide) {
    value = ChangedCaseValue(*Children[0], *value);
    textCase = TLikeTextCase::Same;
  }
  PrepareMatcher(*pattern, escape, wide);
  if (wide) {
    std::u16string textCopy;
    return matcher.Matches(WideText(*value, FLike->Text, textCopy), textCase);
  }
  std::string textCopy;
  return matcher.Matches(NarrowText(*value, textCopy), textCase);
}

bool TADLExprNodeBoolean::IsMemoLikeOfConstant() {
  if ((FOperator != doLIKE && FOperator != doNOTLIKE) || Children.size() < 2 || !Children[0] || !Children[1])
    return false;
  TLikeTextCase textCase = TLikeTextCase::Same;
  TADLExprNodeField* column = TextColumnOperand(textCase);
  if (column == nullptr || !column->IsBlob()) return false;
  // NULL, or text whose common type with the column's is text (30120
  // otherwise).
  auto textConstant = [&](TADLExprNode& node) {
    if (node.Kind() != nkConst) return false;
    const TADLVariant* value = node.GetDataValue();
    return IsNullValue(value) ||
           IsStringFieldType(GetCompatibleBaseFieldType(column->BaseFieldType(), value->DataType()));
  };
  return textConstant(*Children[1]) && (Children.size() < 3 || !Children[2] || textConstant(*Children[2]));
}

TADLExprNodeField* TADLExprNodeBoolean::KeyRangeColumn(TLikeTextCase& textCase) {
  textCase = TLikeTextCase::Same;
  // A case-insensitive LIKE compares characters by a collation of their
  // own, which the range does not follow.
  if (FOperator != doLIKE || FCaseInsensitive || Children.size() < 2 || !Children[0] || !Children[1]) return nullptr;
  TADLExprNode* tested = Children[0].get();
  textCase = CaseChangeOf(*tested);
  if (textCase != TLikeTextCase::Same) tested = tested->Child(0);
  if (tested->Kind() != nkField || Children[1]->Kind() != nkConst) return nullptr;
  auto* column = static_cast<TADLExprNodeField*>(tested);
  const TADLBaseFieldType type = column->BaseFieldType();
  if (!IsStringFieldType(type) || IsBLOBFieldType(type) || column->Cursor() == nullptr) return nullptr;
  return column;
}

std::optional<TLikeKeyRange> TADLExprNodeBoolean::KeyRange(TADLExprNodeField*& field) {
  field = nullptr;
  TLikeTextCase textCase = TLikeTextCase::Same;
  TADLExprNodeField* column = KeyRangeColumn(textCase);
  if (column == nullptr) return {};
  const TADLVariant* patternValue = Children[1]->GetDataValue();
  if (IsNullValue(patternValue) || !IsStringFieldType(patternValue->DataType())) return {};
  TADLExprNode* escapeNode = Children.size() > 2 ? Children[2].get() : nullptr;
  if (escapeNode != nullptr && escapeNode->Kind() != nkConst) return {};
  const TADLVariant* escapeValue = escapeNode != nullptr ? escapeNode->GetDataValue() : nullptr;
  // No longer text than the column's size is stored: a longer start is cut.
  const TADLFieldDefs* fieldDefs = column->Cursor()->FieldDefs();
  if (fieldDefs == nullptr || column->FieldNo() < 0 || column->FieldNo() >= fieldDefs->Count()) return {};
  const int32_t size = fieldDefs->GetDef(column->FieldNo())->FieldSize();
  if (size <= 0) return {};
  // A key search through a filtered table asks at every lookup: the range
  // is worked out again only when the pattern, the escape or the column's
  // size changed.
  if (!FRangeMemo) FRangeMemo = std::make_unique<TKeyRangeMemo>();
  TKeyRangeMemo& memo = *FRangeMemo;
  if (!memo.Valid || memo.Size != size || memo.TextCase != textCase ||
      !SameValue(patternValue, memo.Pattern) || !SameValue(escapeValue, memo.Escape)) {
    // The escape character as EvaluateLike takes it: a constant's first
    // character, none for NULL or an empty text.
    std::optional<char16_t> escape;
    if (!IsNullValue(escapeValue)) {
      const std::u16string text = escapeValue->AsWideString();
      if (!text.empty()) escape = text.front();
    }
    memo.Valid = false;
    memo.Range = LikeKeyRange(patternValue->AsWideString(), escape, textCase, static_cast<std::size_t>(size));
    KeepValue(patternValue, memo.Pattern);
    KeepValue(escapeValue, memo.Escape);
    memo.Size = size;
    memo.TextCase = textCase;
    memo.Valid = true;
  }
  if (memo.Range) field = column;
  return memo.Range;
}

TADLExprNodeField* TADLExprNodeBoolean::NullTestedColumn() const {
  if (FOperator != doISNULL || Children.size() != 1 || !Children[0] || Children[0]->Kind() != nkField) return nullptr;
  auto* column = static_cast<TADLExprNodeField*>(Children[0].get());
  return column->Cursor() != nullptr ? column : nullptr;
}

bool TADLExprNodeBoolean::CanBoundIndex(const TADLIndexDef& indexDef) {
  if (indexDef.ColumnCount() == 0) return false;
  const TADLIndexColumn& column = indexDef.GetIndexColumn(0);
  if (FOperator == doISNULL) {
    const TADLExprNodeField* tested = NullTestedColumn();
    return tested != nullptr && column.NameCRC() == tested->FieldNameCRC();
  }
  // The column is tested before the pattern is read.
  TLikeTextCase textCase = TLikeTextCase::Same;
  if (FOperator != doLIKE || column.CaseInsensitive()) return false;
  TADLExprNodeField* tested = KeyRangeColumn(textCase);
  if (tested == nullptr || column.NameCRC() != tested->FieldNameCRC()) return false;
  TADLExprNodeField* field = nullptr;
  return KeyRange(field).has_value();
}

void TADLExprNodeBoolean::AddAsIndexRange(TADLScanSearchConditionArray& scanConditions, const TADLIndexDef& indexDef,
                                          TADLExtractedConditions& extractedConditionsInfo,
                                          TADLExpression* expression) {
  if (TADLExprNodeField* column = NullTestedColumn()) {
    // The key buffer as initialised holds NULL in every column.
    TADLExtractedCondition extracted(column->Cursor()->AllocateRecordBuffer(), this, expression);
    column->Cursor()->InternalInitKeyBuffer(extracted.KeyRecordBuffer);
    TADLScanSearchCondition condition;
    condition.Condition = scEqual;
    condition.FindsNullKeys = true;
    AppendExtractedCondition(scanConditions, condition, indexDef.ObjectID(), std::move(extracted),
                             extractedConditionsInfo);
    return;
  }
  TADLExprNodeField* field = nullptr;
  const std::optional<TLikeKeyRange> range = KeyRange(field);
  if (!range) return;
  TADLCursor* cursor = field->Cursor();
  if (cursor == nullptr) throw EADLException(20054, msg::SPointerIsNil);
  const bool descending = indexDef.GetIndexColumn(0).Descending();
  const bool wide = IsWideStringFieldType(field->BaseFieldType());
  auto addBound = [&](const std::u16string& key, TADLSearchCondition ascending, TADLSearchCondition descendingForm) {
    TADLVariant keyValue;
    // The bounds are ASCII: the same text in either width.
    if (wide)
      keyValue.SetAsWideString(key);
    else
      keyValue.SetAsString(std::string(key.begin(), key.end()));
    TADLExtractedCondition extracted(cursor->AllocateRecordBuffer(), this, expression);
    extracted.StaysInTree = true;
    cursor->InternalInitKeyBuffer(extracted.KeyRecordBuffer);
    cursor->SetFieldValue(keyValue, field->FieldNo(), true, extracted.KeyRecordBuffer);
    TADLScanSearchCondition condition;
    condition.Condition = descending ? descendingForm : ascending;
    condition.SkipsNullKeys = true;  // LIKE holds for no NULL
    AppendExtractedCondition(scanConditions, condition, indexDef.ObjectID(), std::move(extracted),
                             extractedConditionsInfo);
  };
  addBound(range->Lower, scGreaterEqual, scLowerEqual);
  if (!range->Upper.empty()) addBound(range->Upper, scLower, scGreater);
}

TADLExprNode::TNodePtr TADLExprNodeBoolean::CreateEmptyCopy(TADLExpression* parentExpr) const {
  return std::make_unique<TADLExprNodeBoolean>(parentExpr, FCaseInsensitive, FPartialKey);
}

void TADLExprNodeBoolean::CheckOwnInvariants() const {
  switch (FOperator) {
    case doNOT: case doISNULL: case doISNOTNULL: case doTRUE: case doFALSE:
      ADL_ASSERT(Children.size() == 1);
      break;
    case doBETWEEN: case doNOTBETWEEN:
      ADL_ASSERT(Children.size() == 3);
      break;
    case doLIKE: case doNOTLIKE:
      ADL_ASSERT(Children.size() == 2 || Children.size() == 3);
      break;
    case doIN: case doNOTIN:
      ADL_ASSERT(!Children.empty());
      break;
    default:
      break;
  }
}

bool IsAndNode(const TADLExprNode* node) {
  return node != nullptr && node->Operator() == doAND && dynamic_cast<const TADLExprNodeBoolean*>(node) != nullptr;
}

}  // namespace adl
