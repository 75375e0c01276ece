#include "rtl/db/defs/params.h"

#include "rtl/db/dataset/db_error.h"
#include "rtl/db/dataset/db_messages.h"
#include "rtl/db/field/field.h"
#include "rtl/text/text_case.h"

namespace rtl {

namespace {

// The parameter type a value gives an untyped parameter.
TFieldType TypeOfValue(const Variant& value) {
  switch (value.VarType()) {
    case varSmallint:
    case varShortInt:
    case varByte:
      return ftSmallint;
    case varWord:
    case varInteger:
      return ftInteger;
    case varLongWord:
      return ftLongWord;
    case varInt64:
    case varUInt64:
      return ftLargeint;
    case varSingle:
    case varDouble:
      return ftFloat;
    case varCurrency:
      return ftCurrency;
    case varDate:
      return ftDateTime;
    case varBoolean:
      return ftBoolean;
    case varString:
      return ftString;
    case varUString:
      return ftWideString;
    case varArray | varByte:
      return ftBlob;
    default:
      return ftUnknown;
  }
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c >= 0x80;
}

bool IsQuote(char16_t c) { return c == u'\'' || c == u'"' || c == u'`'; }

// Position after a literal that opens at `pos` and closes with `close`
// (a doubled `close` stands for itself); the text's end when unterminated.
// The literal's content goes to `content` when given.
std::size_t SkipLiteral(std::u16string_view sql, std::size_t pos, char16_t close, std::u16string* content) {
  std::size_t i = pos + 1;
  while (i < sql.size()) {
    if (sql[i] == close) {
      if (i + 1 < sql.size() && sql[i + 1] == close) {
        if (content != nullptr) content->push_back(close);
        i += 2;
        continue;
      }
      return i + 1;
    }
    if (content != nullptr) content->push_back(sql[i]);
    ++i;
  }
  return i;
}

// Position after a comment that opens at `pos`, or `pos` when none does.
std::size_t SkipComment(std::u16string_view sql, std::size_t pos) {
  if (pos + 1 >= sql.size()) return pos;
  char16_t c = sql[pos];
  char16_t next = sql[pos + 1];
  if ((c == u'-' && next == u'-') || (c == u'/' && next == u'/')) {
    std::size_t end = sql.find(u'\n', pos + 2);
    return end == std::u16string_view::npos ? sql.size() : end + 1;
  }
  if (c == u'/' && next == u'*') {
    std::size_t end = sql.find(u"*/", pos + 2);
    return end == std::u16string_view::npos ? sql.size() : end + 2;
  }
  return pos;
}

}  // namespace

// --- TParam -------------------------------------------------------------------------

TParam::TParam(const std::u16string& name, TFieldType dataType, TParamType paramType)
    : FName(name), FDataType(dataType), FParamType(paramType) {}

void TParam::SetValue(const Variant& value) {
  FBound = !value.IsEmpty();
  if (FDataType == ftUnknown && !value.IsNull() && !value.IsEmpty()) FDataType = TypeOfValue(value);
  FData = value;
}

void TParam::SetTyped(TFieldType dataType, const Variant& value) {
  FDataType = dataType;
  SetValue(value);
}

std::u16string TParam::AsString() const { return IsNull() ? std::u16string() : FData.AsString(); }

int32_t TParam::AsInteger() const { return IsNull() ? 0 : FData.AsInteger(); }

int64_t TParam::AsLargeInt() const { return IsNull() ? 0 : FData.AsInt64(); }

double TParam::AsFloat() const { return IsNull() ? 0 : FData.AsDouble(); }

rtl::Currency TParam::AsCurrency() const { return IsNull() ? rtl::Currency{} : FData.AsCurrency(); }

bool TParam::AsBoolean() const { return !IsNull() && FData.AsBoolean(); }

TDateTime TParam::AsDateTime() const { return IsNull() ? 0 : FData.AsDate(); }

std::vector<uint8_t> TParam::AsBlob() const {
  if (IsNull()) return {};
  if (FData.VarType() == (varArray | varByte)) return FData.Bytes();
  AnsiString text = FData.AsAnsiString();
  return std::vector<uint8_t>(text.begin(), text.end());
}

void TParam::Assign(const TPersistent& source) {
  if (const auto* param = dynamic_cast<const TParam*>(&source)) {
    FName = param->FName;
    FDataType = param->FDataType;
    if (FParamType == ptUnknown) FParamType = param->FParamType;
    FBound = param->FBound;
    FData = param->FData;
    return;
  }
  if (const auto* field = dynamic_cast<const TField*>(&source)) {
    // Reading a field does not change it; the platform's accessors are not const.
    AssignField(const_cast<TField*>(field));
    return;
  }
  TPersistent::Assign(source);
}

void TParam::AssignField(TField* field) {
  AssignFieldValue(field, field->Value());
  FName = field->FieldName();
}

void TParam::AssignFieldValue(TField* field, const Variant& value) {
  FDataType = field->DataType();
  if (value.IsNull()) {
    Clear();
  } else {
    FData = value;
  }
  FBound = true;
}

// --- TParams ------------------------------------------------------------------------

TParams::TParams() = default;

TParams::~TParams() = default;

TParam* TParams::Items(int index) const {
  if (index < 0 || index >= Count()) DatabaseErrorFmt(dbmsg::SListIndexError, {index});
  return FItems[static_cast<std::size_t>(index)].get();
}

TParam* TParams::AddParameter() {
  FItems.push_back(std::make_unique<TParam>());
  return FItems.back().get();
}

TParam* TParams::CreateParam(TFieldType dataType, const std::u16string& name, TParamType paramType) {
  FItems.push_back(std::make_unique<TParam>(name, dataType, paramType));
  return FItems.back().get();
}

void TParams::AddParam(std::unique_ptr<TParam> param) { FItems.push_back(std::move(param)); }

void TParams::RemoveParam(TParam* param) {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == param) {
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void TParams::Delete(int index) {
  Items(index);  // range check
  FItems.erase(FItems.begin() + index);
}

void TParams::Clear() { FItems.clear(); }

TParam* TParams::FindParam(std::u16string_view name) const {
  for (const auto& param : FItems)
    if (SameText(param->Name(), name)) return param.get();
  return nullptr;
}

TParam* TParams::ParamByName(std::u16string_view name) const {
  TParam* param = FindParam(name);
  if (param == nullptr) DatabaseErrorFmt(dbmsg::SParameterNotFound, {name});
  return param;
}

void TParams::AssignValues(const TParams& source) {
  for (const auto& from : source.FItems)
    if (TParam* param = FindParam(from->Name())) param->Assign(*from);
}

void TParams::Assign(const TPersistent& source) {
  const auto* params = dynamic_cast<const TParams*>(&source);
  if (params == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  if (params == this) return;
  Clear();
  for (const auto& from : params->FItems) AddParameter()->Assign(*from);
}

std::u16string TParams::ParseSQL(std::u16string_view sql, bool doCreate) {
  if (doCreate) Clear();
  std::u16string result;
  std::size_t i = 0;
  while (i < sql.size()) {
    char16_t c = sql[i];
    std::size_t next = i + 1;
    if (IsQuote(c) || c == u'[') {
      next = SkipLiteral(sql, i, c == u'[' ? u']' : c, nullptr);
    } else if (std::size_t end = SkipComment(sql, i); end != i) {
      next = end;
    } else if (c == u':' && i + 1 < sql.size() && sql[i + 1] == u':') {
      next = i + 2;
    } else if (c == u':') {
      std::size_t start = i + 1;
      while (start < sql.size() && IsBlank(sql[start])) ++start;
      std::u16string name;
      std::size_t end = start;
      if (start < sql.size() && IsQuote(sql[start])) {
        end = SkipLiteral(sql, start, sql[start], &name);
      } else {
        while (end < sql.size() && IsNameChar(sql[end])) ++end;
        name = sql.substr(start, end - start);
      }
      // ":=" and a ":" without a name are left as they are.
      if (end > start && !name.empty()) {
        if (doCreate && FindParam(name) == nullptr) CreateParam(ftUnknown, name, ptUnknown);
        result += u'?';
        i = end;
        continue;
      }
    }
    result.append(sql.substr(i, next - i));
    i = next;
  }
  return result;
}

}  // namespace rtl
