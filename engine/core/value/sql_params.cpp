/*
 * Extends a typed value with a name and its hash, and keeps such values in an ordered list that
 * owns them. SetName sets the name and its hash together, and lookups hash the wanted name once,
 * then scan from the front, so the first match wins. A stream holds the count, then each parameter
 * with its name before its value, and loading reads in that same order. Pointers handed out stay
 * owned by the list and end with Clear, Assign, LoadFromStream or a SetValue at their index.
 */
#include "engine/core/value/sql_params.h"

#include "engine/core/error/exception.h"
#include "engine/core/stream/stream_helpers.h"
#include "engine/core/system/constants.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/name_hash.h"
#include "rtl/base/little_endian.h"

namespace adl {

TADLSQLParam::~TADLSQLParam() { rtl::WipeWideString(FName); }

void TADLSQLParam::LoadFromStream(rtl::TStream& stream) {
  // The old name and hash go before the read, so a name that cannot be read leaves the parameter
  // unnamed with hash 0, its old value still in place.
  rtl::WipeWideString(FName);
  FNameCRC = 0;
  std::u16string name;
  LoadWideStringFromStream(name, stream, 11191);
  SetName(name);
  rtl::WipeWideString(name);
  TADLVariant::LoadFromStream(stream);
}

void TADLSQLParam::SaveToStream(rtl::TStream& stream) const {
  SaveWideStringToStream(FName, stream, 11193);
  TADLVariant::SaveToStream(stream);
}

void TADLSQLParam::Assign(const TADLVariant* source, bool copyDataFlag, bool assignName) {
  TADLVariant::Assign(source, copyDataFlag);
  if (!assignName) return;
  // The cast gives nullptr for a source that is a plain value; this parameter then keeps its own
  // name and takes only the value.
  if (auto param = dynamic_cast<const TADLSQLParam*>(source)) SetName(param->Name());
}

void TADLSQLParam::SetName(std::u16string_view name) {
  // Copied before the wipe, because `name` may be a view of FName itself.
  std::u16string newName(name);
  rtl::WipeWideString(FName);
  FName = std::move(newName);
  FNameCRC = GetNameHashW(FName, true);
}

TADLSQLParam* TADLSQLParams::GetValue(int32_t index) const {
  if (index < 0 || index >= Count())
    throw EADLException(11611, msg::SInvalidIndexCount, {index, Count()});
  return FParamList[index].get();
}

void TADLSQLParams::SetValue(int32_t index, std::unique_ptr<TADLSQLParam> value) {
  if (index < 0 || index >= Count())
    throw EADLException(11610, msg::SInvalidIndexCount, {index, Count()});
  FParamList[index] = std::move(value);
}

void TADLSQLParams::Clear() { FParamList.clear(); }

TADLSQLParam* TADLSQLParams::AddCreated() {
  // The list holds pointers, so a parameter stays at its address when the vector grows.
  FParamList.push_back(std::make_unique<TADLSQLParam>());
  return FParamList.back().get();
}

void TADLSQLParams::Assign(const TADLSQLParams* source) {
  if (source == nullptr) throw EADLException(12092, msg::SNilPointer);
  // Without this test Clear would destroy the parameters about to be copied.
  if (source == this) return;
  Clear();
  for (const auto& param : source->FParamList) AddCreated()->Assign(param.get(), true, true);
}

TADLSQLParam* TADLSQLParams::GetParamByName(std::u16string_view name) const {
  const int32_t index = GetParamIndexByName(name);
  return index < 0 ? nullptr : FParamList[index].get();
}

int32_t TADLSQLParams::GetParamIndexByName(std::u16string_view name) const {
  const uint32_t crc = GetNameHashW(name, true);
  for (int32_t i = 0; i < Count(); ++i)
    if (IsSameName(crc, name, FParamList[i]->NameCRC(), FParamList[i]->Name())) return i;
  return -1;
}

int32_t TADLSQLParams::FindByNameCRC(uint32_t nameCRC) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (FParamList[i]->NameCRC() == nameCRC) return i;
  return -1;
}

void TADLSQLParams::LoadFromStream(rtl::TStream& stream) {
  uint8_t countBytes[4];
  StreamReadBuffer(countBytes, 4, stream, 11188);
  const int32_t count = rtl::ReadLE<int32_t>(countBytes, 0);
  // Runs only after the count was read, so a stream too short for the count leaves the list as it
  // was. A count of zero or less leaves it empty.
  Clear();
  for (int32_t i = 0; i < count; ++i) AddCreated()->LoadFromStream(stream);
}

void TADLSQLParams::SaveToStream(rtl::TStream& stream) const {
  uint8_t countBytes[4];
  rtl::WriteLE<int32_t>(countBytes, 0, Count());
  StreamWriteBuffer(countBytes, 4, stream, 11189);
  for (const auto& param : FParamList) param->SaveToStream(stream);
}

uint32_t TADLSQLParams::GetHashValue() const {
  uint32_t hash = SQLParamsHashSeed;
  // The position only picks a byte permutation; beyond 255 it wraps.
  for (int32_t i = 0; i < Count(); ++i)
    hash = CombineHashValues(hash, FParamList[i]->GetBinaryHash(), static_cast<uint8_t>(i % 256));
  return hash;
}

rtl::Variant TADLSQLParams::AsVariant() const {
  if (FParamList.empty()) return rtl::Variant::Null();
  if (FParamList.size() == 1) return FParamList[0]->AsVariant();
  std::vector<rtl::Variant> elements;
  elements.reserve(FParamList.size());
  for (const auto& param : FParamList) elements.push_back(param->AsVariant());
  return rtl::Variant::FromArray(std::move(elements));
}

void TADLSQLParams::SetAsVariant(const rtl::Variant& value) {
  if (value.IsNull()) {
    Clear();
  } else if (value.IsArray()) {
    const std::size_t count = value.ArrayCount();
    while (FParamList.size() < count) AddCreated();
    // With two parameters and three elements one parameter is added first; with five parameters
    // and three elements the last two keep their values.
    for (std::size_t k = 0; k < count; ++k) FParamList[k]->SetAsVariant(value.Element(k));
  } else {
    if (FParamList.empty()) AddCreated();
    FParamList[0]->SetAsVariant(value);
  }
}

}  // namespace adl
