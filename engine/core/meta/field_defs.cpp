#include "engine/core/meta/field_defs.h"

#include <cstring>
#include <limits>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/stream_form.h"
#include "engine/core/record/record_buffer.h"

namespace adl {
namespace {

// Varchar values are stored compressed from this format version on.
constexpr double VarcharCompressionEngineVersion = 2.099;
// A stored record holds this reference to a value kept outside it.
constexpr int32_t OutOfRecordReferenceSize = 6;

// Two values of one type, both null or holding the same bytes.
bool SameValue(const TADLVariant& a, const TADLVariant& b) {
  if (a.DataType() != b.DataType() || a.IsNull() != b.IsNull()) return false;
  if (a.IsNull()) return true;
  return a.IsBlob() == b.IsBlob() && a.DataSize() == b.DataSize() &&
         std::memcmp(a.PData(), b.PData(), static_cast<std::size_t>(a.DataSize())) == 0;
}

}  // namespace

void TADLFieldDef::SetFieldDefDataType(TADLAdvancedFieldType advancedFieldType, int32_t fieldSize) {
  FAdvancedFieldType = advancedFieldType;
  FBaseFieldType = AdvancedFieldTypeToBaseFieldType(advancedFieldType);
  if (FBaseFieldType == bftUnknown)
    throw EADLException(30007, msg::SUnsupportedFieldDataType, {AdvancedFieldTypeToSQLName(advancedFieldType)});
  FFieldSize = fieldSize;
  UpdateDataSizes();
}

void TADLFieldDef::SetFieldDefDataType(TADLBaseFieldType baseFieldType, int32_t fieldSize) {
  FBaseFieldType = baseFieldType;
  FFieldSize = fieldSize;
  FAdvancedFieldType = BaseFieldTypeToAdvancedFieldType(baseFieldType);
  if (FAdvancedFieldType == aftUnknown)
    throw EADLException(30008, msg::SUnsupportedFieldDataType, {BaseFieldTypeToSQLName(baseFieldType)});
  UpdateDataSizes();
}

void TADLFieldDef::UpdateDataSizes() {
  FMemoryDataSize = FDiskDataSize = GetValueBufferSize(FBaseFieldType, FFieldSize);
  if (IsBLOBFieldType(FBaseFieldType) || IsVarcharFieldType(FBaseFieldType))
    FDiskDataSize = OutOfRecordReferenceSize;
}

void TADLFieldDef::Assign(const TADLMetaObjectDef& source) {
  TADLMetaObjectDef::Assign(source);
  const auto* field = dynamic_cast<const TADLFieldDef*>(&source);
  if (field == nullptr) return;
  FBaseFieldType = field->FBaseFieldType;
  FAdvancedFieldType = field->FAdvancedFieldType;
  FFieldSize = field->FFieldSize;
  FDiskDataSize = field->FDiskDataSize;
  FMemoryDataSize = field->FMemoryDataSize;
  FDiskOffset = field->FDiskOffset;
  FMemoryOffset = field->FMemoryOffset;
  FSequenceDefObjectId = field->FSequenceDefObjectId;
  FDefaultValue.Assign(&field->FDefaultValue, true);
  FBLOBCompressionAlgorithm = field->FBLOBCompressionAlgorithm;
  FBLOBCompressionMode = field->FBLOBCompressionMode;
  FBLOBBlockSize = field->FBLOBBlockSize;
  FAutoincIncrement = field->FAutoincIncrement;
  FAutoincInitialValue = field->FAutoincInitialValue;
  FAutoincMinValue = field->FAutoincMinValue;
  FAutoincMaxValue = field->FAutoincMaxValue;
  FAutoincCycled = field->FAutoincCycled;
}

bool TADLFieldDef::SameAs(const TADLFieldDef& other) const {
  return SameHeadAs(other) && FBaseFieldType == other.FBaseFieldType &&
         FAdvancedFieldType == other.FAdvancedFieldType && FFieldSize == other.FFieldSize &&
         FDiskDataSize == other.FDiskDataSize && FMemoryDataSize == other.FMemoryDataSize &&
         FDiskOffset == other.FDiskOffset && FMemoryOffset == other.FMemoryOffset &&
         FSequenceDefObjectId == other.FSequenceDefObjectId &&
         SameValue(FDefaultValue, other.FDefaultValue) &&
         FBLOBCompressionAlgorithm == other.FBLOBCompressionAlgorithm &&
         FBLOBCompressionMode == other.FBLOBCompressionMode && FBLOBBlockSize == other.FBLOBBlockSize &&
         FAutoincIncrement == other.FAutoincIncrement && FAutoincInitialValue == other.FAutoincInitialValue &&
         FAutoincMinValue == other.FAutoincMinValue && FAutoincMaxValue == other.FAutoincMaxValue &&
         FAutoincCycled == other.FAutoincCycled;
}

bool TADLFieldDef::HasCompressionInStream() const {
  return IsBLOBFieldType(FBaseFieldType) ||
         (IsVarcharFieldType(FBaseFieldType) && FEngineVersion >= VarcharCompressionEngineVersion);
}

void TADLFieldDef::LoadFromStream(rtl::TStream& stream) {
  TADLMetaObjectDef::LoadFromStream(stream);
  uint8_t type = 0;
  LoadScalarFromStream(type, stream, 10187);
  FBaseFieldType = static_cast<TADLBaseFieldType>(type);
  LoadScalarFromStream(type, stream, 10188);
  FAdvancedFieldType = static_cast<TADLAdvancedFieldType>(type);
  LoadScalarFromStream(FFieldSize, stream, 10189);
  CheckLoadedDataType();
  FDefaultValue.Clear(FBaseFieldType);
  if (HasCompressionInStream()) {
    LoadScalarFromStream(type, stream, 10192);
    FBLOBCompressionAlgorithm = static_cast<TADLCompressionAlgorithm>(type);
    LoadScalarFromStream(FBLOBCompressionMode, stream, 10193);
    LoadScalarFromStream(FBLOBBlockSize, stream, 10194);
  }
  if (IsAutoIncAdvancedFieldType(FAdvancedFieldType)) {
    LoadScalarFromStream(FSequenceDefObjectId, stream, 10195);
    LoadScalarFromStream(FAutoincIncrement, stream, 10690);
    LoadScalarFromStream(FAutoincInitialValue, stream, 10691);
    LoadScalarFromStream(FAutoincMinValue, stream, 10692);
    LoadScalarFromStream(FAutoincMaxValue, stream, 10693);
    LoadBooleanFromStream(FAutoincCycled, stream, 10694);
  } else {
    FDefaultValue.LoadFromStream(stream);
  }
  UpdateDataSizes();
}

void TADLFieldDef::CheckLoadedDataType() const {
  if (!IsCataloguedFieldTypePair(FBaseFieldType, FAdvancedFieldType))
    throw EADLException(10188, msg::SUnsupportedFieldDataType, {AdvancedFieldTypeToSQLName(FAdvancedFieldType)});
  // The sized types: characters or bytes, whose buffer must fit 32 bits.
  if (IsCharacterFieldType(FBaseFieldType) || FBaseFieldType == bftBytes || FBaseFieldType == bftVarBytes) {
    const int64_t width = IsWideStringFieldType(FBaseFieldType) ? 2 : 1;
    const int64_t terminated = IsCharacterFieldType(FBaseFieldType) ? 1 : 0;
    if (FFieldSize < 0 || (FFieldSize + terminated) * width > std::numeric_limits<int32_t>::max())
      throw EADLException(10189, msg::SInvalidDataSize, {FFieldSize});
  }
}

void TADLFieldDef::SaveToStream(rtl::TStream& stream) const {
  TADLMetaObjectDef::SaveToStream(stream);
  SaveScalarToStream<uint8_t>(FBaseFieldType, stream, 10170);
  SaveScalarToStream<uint8_t>(FAdvancedFieldType, stream, 10171);
  SaveScalarToStream(FFieldSize, stream, 10172);
  if (HasCompressionInStream()) {
    SaveScalarToStream<uint8_t>(FBLOBCompressionAlgorithm, stream, 10175);
    SaveScalarToStream(FBLOBCompressionMode, stream, 10176);
    SaveScalarToStream(FBLOBBlockSize, stream, 10177);
  }
  if (IsAutoIncAdvancedFieldType(FAdvancedFieldType)) {
    SaveScalarToStream(FSequenceDefObjectId, stream, 10178);
    SaveScalarToStream(FAutoincIncrement, stream, 10685);
    SaveScalarToStream(FAutoincInitialValue, stream, 10686);
    SaveScalarToStream(FAutoincMinValue, stream, 10687);
    SaveScalarToStream(FAutoincMaxValue, stream, 10688);
    SaveBooleanToStream(FAutoincCycled, stream, 10689);
  } else {
    FDefaultValue.SaveToStream(stream);
  }
}

TADLFieldDef* TADLFieldDefs::InternalAddCreated() { return AddNew(); }

void TADLFieldDefs::LoadFromStream(rtl::TStream& stream) {
  TADLMetaObjectDefs::LoadFromStream(stream);
  for (int32_t i = 0; i < FLoadedItemCount; ++i) {
    TADLFieldDef* def = AddCreated();
    def->SetEngineVersion(FEngineVersion);
    def->LoadFromStream(stream);
  }
  // Every offset of the record layout must fit 32 bits too.
  int64_t recordSize = NullBitmapSize(Count()) + int64_t{TADLRecordID::StoredSize} + 1;
  for (const TADLFieldDef* def : *this) recordSize += def->MemoryDataSize();
  if (recordSize > std::numeric_limits<int32_t>::max())
    throw EADLException(10189, msg::SInvalidDataSize, {recordSize});
}

void TADLFieldDefs::SaveToStream(rtl::TStream& stream) const {
  TADLMetaObjectDefs::SaveToStream(stream);
  for (TADLFieldDef* def : *this) {
    def->SetEngineVersion(FEngineVersion);
    def->SaveToStream(stream);
  }
}

void TADLFieldDefs::RecalcFieldOffsets() {
  FVarcharOrBLOBFieldsExists = FAutoIncFieldsExists = FDefaultValuesExists = false;
  int32_t memoryOffset = NullBitmapSize(Count());
  int32_t diskOffset = memoryOffset;
  for (TADLFieldDef* def : *this) {
    if (IsBLOBFieldType(def->BaseFieldType()) || IsVarcharFieldType(def->BaseFieldType()))
      FVarcharOrBLOBFieldsExists = true;
    if (IsAutoIncAdvancedFieldType(def->AdvancedFieldType())) FAutoIncFieldsExists = true;
    if (!def->DefaultValue().IsNull()) FDefaultValuesExists = true;
    def->SetMemoryOffset(memoryOffset);
    def->SetDiskOffset(diskOffset);
    memoryOffset += def->MemoryDataSize();
    diskOffset += def->DiskDataSize();
  }
  TADLRecordBufferLayout& layout = FRecordBufferLayout;
  layout.FieldValuesOffset = NullBitmapSize(Count());
  layout.BookmarkOffset = layout.KeyOffset = memoryOffset;
  layout.KeyBufferSize = memoryOffset + static_cast<int32_t>(TADLRecordID::StoredSize);
  layout.RecordSize = layout.RecordBufferSize = layout.CalculatedFieldsOffset = layout.KeyBufferSize + 1;
}

void TADLFieldDefs::ApplyDefaultValuesToRecordBuffer(const TADLRecordView& record) const {
  if (!FDefaultValuesExists) return;
  for (int32_t fieldNo = 0; fieldNo < Count(); ++fieldNo) {
    const TADLFieldDef* def = GetDef(fieldNo);
    const TADLVariant& value = def->DefaultValue();
    if (value.IsNull()) continue;
    record.WriteValue(*def, value.PData(), value.DataSize());
    record.SetFieldNull(fieldNo, false);
  }
}

}  // namespace adl
