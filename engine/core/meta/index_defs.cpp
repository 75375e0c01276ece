/*
 * Describes a table's indexes in memory, moves them to and from a stream, and finds the one that
 * fits a wanted list of columns. A list load clears the list and reads a count; each definition
 * then reads its head, its flags, its column count and root page, and lastly its columns. Saving
 * writes the same fields in the same order, since only their position in the stream tells them
 * apart. Name searches hash the wanted name once and compare it with the hash each column keeps
 * beside its name.
 */
#include "engine/core/meta/index_defs.h"

#include <algorithm>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/stream_form.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/text/wide_string_list.h"
#include "rtl/base/exceptions.h"
#include "rtl/collections/string_list.h"

namespace adl {
namespace {

// Bytes a stored index column takes at least: an empty name and two flags.
constexpr int32_t MinStoredIndexColumnSize = 6;

// The caller's error code tells which of the lists is at fault; the message shows both counts, the
// field names' first.
void CheckSameLength(int32_t count1, int32_t count2, int32_t nativeErrorCode) {
  if (count1 != count2) throw EADLException(nativeErrorCode, msg::SDifferentListsLength, {count1, count2});
}

// An entry that names one of the two values demands it; any other accepts both.
bool Accepts(const std::u16string& entry, std::u16string_view whenTrue, std::u16string_view whenFalse, bool value) {
  if (entry == whenTrue) return value;
  if (entry == whenFalse) return !value;
  return true;
}

}  // namespace

void TADLIndexColumn::SetFieldName(std::u16string_view value) {
  FFieldName = value;
  // Hashed with the same flag as in FindField and FindIndex; with another, equal names would stop
  // matching there.
  FNameCRC = GetNameHashW(value, true);
}

void TADLIndexColumn::LoadFromStream(rtl::TStream& stream) {
  std::u16string name;
  LoadWideStringFromStream(name, stream, 10358);
  // The hash is not stored, so the name goes through SetFieldName, which works it out again.
  SetFieldName(name);
  LoadBooleanFromStream(FDescending, stream, 10360);
  LoadBooleanFromStream(FCaseInsensitive, stream, 10361);
}

void TADLIndexColumn::SaveToStream(rtl::TStream& stream) const {
  SaveWideStringToStream(FFieldName, stream, 10354);
  SaveBooleanToStream(FDescending, stream, 10356);
  SaveBooleanToStream(FCaseInsensitive, stream, 10357);
}

void TADLIndexDef::SetColumnCount(int32_t value) {
  // Checked before the cast, which would turn -1 into a huge unsigned size.
  if (value < 0) rtl::RaiseRangeError();
  FIndexColumns.resize(static_cast<std::size_t>(value));
}

TADLIndexColumn& TADLIndexDef::GetIndexColumn(int32_t index) {
  if (index < 0 || index >= ColumnCount()) rtl::RaiseRangeError();
  return FIndexColumns[static_cast<std::size_t>(index)];
}

const TADLIndexColumn& TADLIndexDef::GetIndexColumn(int32_t index) const {
  // The cast only shares the range check; the other overload changes nothing.
  return const_cast<TADLIndexDef*>(this)->GetIndexColumn(index);
}

void TADLIndexDef::AssignByNames(const rtl::TStrings& fieldNames, const rtl::TStrings& ascDescList,
                                 const rtl::TStrings& caseSensitivityList) {
  // Both checks come before SetColumnCount, so a mismatch leaves the index as it was.
  CheckSameLength(fieldNames.Count(), ascDescList.Count(), 10278);
  CheckSameLength(fieldNames.Count(), caseSensitivityList.Count(), 10279);
  // Columns that survive the resize carry nothing over: the loop sets the name, direction and case
  // flag of each one.
  SetColumnCount(fieldNames.Count());
  for (int32_t i = 0; i < fieldNames.Count(); ++i) {
    TADLIndexColumn& column = FIndexColumns[static_cast<std::size_t>(i)];
    column.SetFieldName(fieldNames.Strings(i));
    column.SetDescending(ascDescList.Strings(i) == u"DESC");
    column.SetCaseInsensitive(caseSensitivityList.Strings(i) == u"NO_CASE");
  }
}

int32_t TADLIndexDef::FindField(std::u16string_view fieldName) const {
  const uint32_t crc = GetNameHashW(fieldName, true);
  auto it = std::find_if(FIndexColumns.begin(), FIndexColumns.end(),
                         [&](const TADLIndexColumn& column) {
                           return IsSameName(crc, fieldName, column.NameCRC(), column.FieldName());
                         });
  return it == FIndexColumns.end() ? -1 : static_cast<int32_t>(it - FIndexColumns.begin());
}

void TADLIndexDef::Assign(const TADLMetaObjectDef& source) {
  TADLMetaObjectDef::Assign(source);
  // A source of another kind gives a null pointer here, and then only the name and ObjectID are
  // copied.
  const auto* index = dynamic_cast<const TADLIndexDef*>(&source);
  if (index == nullptr) return;
  FIndexType = index->FIndexType;
  FUnique = index->FUnique;
  FPrimary = index->FPrimary;
  FRootPageNo = index->FRootPageNo;
  FTemporary = index->FTemporary;
  FIndexColumns = index->FIndexColumns;
}

bool TADLIndexDef::SameAs(const TADLIndexDef& other) const {
  // Column names must match in their exact text, so indexes on "Id" and "ID" are not the same
  // here.
  return SameHeadAs(other) && FIndexType == other.FIndexType && FUnique == other.FUnique &&
         FPrimary == other.FPrimary && FRootPageNo == other.FRootPageNo && FTemporary == other.FTemporary &&
         FIndexColumns == other.FIndexColumns;
}

void TADLIndexDef::LoadFromStream(rtl::TStream& stream) {
  TADLMetaObjectDef::LoadFromStream(stream);
  uint8_t indexType = 0;
  LoadScalarFromStream(indexType, stream, 10349);
  FIndexType = static_cast<TADLIndexType>(indexType);
  LoadBooleanFromStream(FUnique, stream, 10350);
  LoadBooleanFromStream(FPrimary, stream, 10351);
  // The count is held back because the root page lies between it and the columns in the stream.
  const int32_t columnCount = LoadCountFromStream(stream, MinStoredIndexColumnSize, 10352);
  LoadScalarFromStream(FRootPageNo, stream, 10353);
  // The flag has no place in the stored form, so an object that is loaded again must not keep its
  // old one.
  FTemporary = false;
  SetColumnCount(columnCount);
  for (TADLIndexColumn& column : FIndexColumns) column.LoadFromStream(stream);
}

void TADLIndexDef::SaveToStream(rtl::TStream& stream) const {
  TADLMetaObjectDef::SaveToStream(stream);
  SaveScalarToStream<uint8_t>(FIndexType, stream, 10344);
  SaveBooleanToStream(FUnique, stream, 10345);
  SaveBooleanToStream(FPrimary, stream, 10346);
  SaveScalarToStream(ColumnCount(), stream, 10347);
  SaveScalarToStream(FRootPageNo, stream, 10348);
  for (const TADLIndexColumn& column : FIndexColumns) column.SaveToStream(stream);
}

// Assign and LoadDefinitions create their items through this override; the base version raises
// 30339.
TADLIndexDef* TADLIndexDefs::InternalAddCreated() { return AddNew(); }

TADLIndexDef* TADLIndexDefs::FindPrimaryIndex() const {
  for (TADLIndexDef* def : *this) {
    if (def->Primary()) return def;
  }
  return nullptr;
}

int32_t TADLIndexDefs::FindIndex(const TADLWideStringList* fieldNames, const TADLWideStringList* ascDescList,
                                 const TADLWideStringList* caseSensitivityList) const {
  if (fieldNames == nullptr) throw EADLException(10389, msg::SNilPointer);
  if (ascDescList == nullptr) throw EADLException(10390, msg::SNilPointer);
  if (caseSensitivityList == nullptr) throw EADLException(10391, msg::SNilPointer);
  const int32_t n = fieldNames->Count();
  CheckSameLength(n, ascDescList->Count(), 10276);
  CheckSameLength(n, caseSensitivityList->Count(), 10277);
  // Each wanted column read and hashed once, not once per index: a name's
  // upper-cased hash equals the column's exactly when their upper-cased
  // texts may be equal.
  struct TWanted {
    std::u16string Name;
    uint32_t NameCRC;
    std::u16string AscDesc;
    std::u16string CaseSensitivity;
  };
  std::vector<TWanted> wanted;
  wanted.reserve(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    std::u16string name = fieldNames->Strings(i);
    const uint32_t crc = GetNameHashW(name, true);
    // The hash is taken before this line because the move empties the local name.
    wanted.push_back({std::move(name), crc, ascDescList->Strings(i), caseSensitivityList->Strings(i)});
  }
  for (const TADLIndexDef* def : *this) {
    // A longer index still qualifies: wanted A, B fits an index on A, B, C, but not one on A alone
    // or on B, A.
    if (def->ColumnCount() < n) continue;
    // With no wanted columns the inner loop never runs and this stays true, so the first index is
    // returned.
    bool matches = true;
    for (int32_t i = 0; i < n && matches; ++i) {
      const TADLIndexColumn& column = def->GetIndexColumn(i);
      const TWanted& part = wanted[static_cast<std::size_t>(i)];
      matches = IsSameName(part.NameCRC, part.Name, column.NameCRC(), column.FieldName()) &&
                Accepts(part.AscDesc, u"DESC", u"ASC", column.Descending()) &&
                Accepts(part.CaseSensitivity, u"NO_CASE", u"CASE", column.CaseInsensitive());
    }
    if (matches) return def->ObjectID();
  }
  return -1;
}

void TADLIndexDefs::LoadFromStream(rtl::TStream& stream) {
  // The base call must come first: it clears the list and sets the count that LoadDefinitions runs
  // to.
  TADLMetaObjectDefs::LoadFromStream(stream);
  LoadDefinitions(stream);
}

void TADLIndexDefs::SaveToStream(rtl::TStream& stream) const {
  int32_t stored = 0;
  // The count precedes the definitions, so it takes a pass of its own. The base SaveToStream would
  // count temporary indexes too: with three indexes, one of them temporary, this writes 2 and then
  // two definitions.
  for (const TADLIndexDef* def : *this) stored += def->Temporary() ? 0 : 1;
  SaveScalarToStream(stored, stream, 10343);
  for (const TADLIndexDef* def : *this) {
    if (!def->Temporary()) def->SaveToStream(stream);
  }
}

}  // namespace adl
