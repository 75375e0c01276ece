/*
 * Turns a field type into a field object and answers questions about types: their names, whether
 * they carry a length, and which ones may be bound together. The sizing and binding checks both
 * rest on TypeGroup, while CreateFieldOfType makes its own choice of class in a separate switch. A
 * new type therefore has to be placed in the name table, the factory and, where it shares a class,
 * the groups. Nothing here keeps state between calls.
 */
#include "rtl/db/field/field_class.h"

#include <array>

#include "rtl/db/field/binary_fields.h"
#include "rtl/db/field/blob_fields.h"
#include "rtl/db/field/boolean_field.h"
#include "rtl/db/field/date_time_fields.h"
#include "rtl/db/field/numeric_fields.h"
#include "rtl/db/field/string_fields.h"

namespace rtl {

namespace {

// Indexed by the ordinal of TFieldType, so the entries must stay in enum order: ftBoolean is 5 and
// picks the sixth entry. Too few names would still compile and leave null pointers at the end.
constexpr std::array<const char16_t*, ftSingle + 1> kTypeNames = {
    u"Unknown",      u"String",     u"SmallInt",     u"Integer",       u"Word",         u"Boolean",
    u"Float",        u"Currency",   u"BCD",          u"Date",          u"Time",         u"DateTime",
    u"Bytes",        u"VarBytes",   u"AutoInc",      u"Blob",          u"Memo",         u"Graphic",
    u"FmtMemo",      u"ParadoxOle", u"dBaseOle",     u"TypedBinary",   u"Cursor",       u"FixedChar",
    u"WideString",   u"Largeint",   u"ADT",          u"Array",         u"Reference",    u"DataSet",
    u"OraBlob",      u"OraClob",    u"Variant",      u"Interface",     u"IDispatch",    u"Guid",
    u"TimeStamp",    u"FMTBcd",     u"FixedWideChar", u"WideMemo",     u"OraTimeStamp", u"OraInterval",
    u"LongWord",     u"Shortint",   u"Byte",         u"Extended",      u"Connection",   u"Params",
    u"Stream",       u"TimeStampOffset", u"Object",  u"Single"};

// Types one field class serves; a persistent field binds to a definition of
// its own type or of the same group.
int TypeGroup(TFieldType type) {
  // The groups can be wider than one class: memo, wide memo and graphic fields have classes of
  // their own in CreateFieldOfType, yet share group 3 with the plain BLOB kinds.
  switch (type) {
    case ftString:
    case ftFixedChar:
      return 1;
    case ftWideString:
    case ftFixedWideChar:
      return 2;
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftWideMemo:
      return 3;
    default:
      // Zero means no group at all, so two types that both give 0 are not related by it.
      return 0;
  }
}

}  // namespace

std::unique_ptr<TField> CreateFieldOfType(TFieldType type) {
  switch (type) {
    case ftString:
      return std::make_unique<TStringField>();
    case ftFixedChar: {
      // One class serves variable and fixed strings; the flag is what tells them apart here.
      auto field = std::make_unique<TStringField>();
      field->SetFixedChar(true);
      return field;
    }
    case ftGuid:
      return std::make_unique<TGuidField>();
    case ftWideString:
      return std::make_unique<TWideStringField>();
    case ftFixedWideChar: {
      auto field = std::make_unique<TWideStringField>();
      field->SetFixedChar(true);
      return field;
    }
    case ftShortint:
      return std::make_unique<TShortintField>();
    case ftByte:
      return std::make_unique<TByteField>();
    case ftSmallint:
      return std::make_unique<TSmallintField>();
    case ftWord:
      return std::make_unique<TWordField>();
    case ftInteger:
      return std::make_unique<TIntegerField>();
    case ftAutoInc:
      return std::make_unique<TAutoIncField>();
    case ftLongWord:
      return std::make_unique<TLongWordField>();
    case ftLargeint:
      return std::make_unique<TLargeintField>();
    case ftFloat:
      return std::make_unique<TFloatField>();
    case ftCurrency:
      return std::make_unique<TCurrencyField>();
    case ftBoolean:
      return std::make_unique<TBooleanField>();
    case ftDate:
      return std::make_unique<TDateField>();
    case ftTime:
      return std::make_unique<TTimeField>();
    case ftDateTime:
      return std::make_unique<TDateTimeField>();
    case ftTimeStamp:
      return std::make_unique<TSQLTimeStampField>();
    case ftBytes:
      return std::make_unique<TBytesField>();
    case ftVarBytes:
      return std::make_unique<TVarBytesField>();
    case ftMemo:
      return std::make_unique<TMemoField>();
    case ftWideMemo:
      return std::make_unique<TWideMemoField>();
    case ftGraphic:
      return std::make_unique<TGraphicField>();
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
      // Five kinds share this class, so the type is passed on to the constructor.
      return std::make_unique<TBlobField>(type);
    default:
      return nullptr;
  }
}

// The ordinal indexes the table directly, so type must be one of the enumerators.
std::u16string FieldTypeName(TFieldType type) { return kTypeNames[static_cast<std::size_t>(type)]; }

// Group 3 is left out: a BLOB kind does not count as sized.
bool HasSizedValue(TFieldType type) {
  return TypeGroup(type) == 1 || TypeGroup(type) == 2 || type == ftGuid || type == ftBytes ||
         type == ftVarBytes;
}

bool CompatibleTypes(TFieldType fieldType, TFieldType defType) {
  // The test against 0 keeps ungrouped types apart: ftInteger and ftWord both give 0 and are
  // refused, while ftMemo and ftGraphic both give 3 and are accepted.
  return fieldType == defType || (TypeGroup(fieldType) != 0 && TypeGroup(fieldType) == TypeGroup(defType));
}

}  // namespace rtl
