// TADLFieldDef, one column of a table, and TADLFieldDefs, a table's columns
// in storage order with the offsets of each in a record buffer and in a
// stored record (the layout itself is record/record_buffer.h's).
//
// Stored form of a column after the definition's head: BaseFieldType 1
// byte (10170 / 10187), AdvancedFieldType 1 (10171 / 10188), FieldSize 4
// (10172 / 10189); for BLOB storage types, and for varchar storage types
// from engine version 2.099 on, the compression algorithm 1 (10175 /
// 10192), mode 1 (10176 / 10193) and block size 4 (10177 / 10194); for an
// autoinc declared type the sequence's ObjectID 4 (10178 / 10195) and the
// autoinc increment, initial, minimum and maximum values 8 each (10685..10688
// / 10690..10693) and the cycled flag 1 (10689 / 10694); for any other
// column the default value in the typed-value form. The owning list sets
// EngineVersion before a column is loaded or saved. Offsets are not stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/value/variant.h"
#include "engine/core/compress/codecs.h"
#include "engine/core/value/field_types.h"
#include "engine/core/meta/object_defs.h"
#include "engine/core/record/record_buffer.h"
#include "rtl/base/assert.h"

namespace adl {

class TADLFieldDef : public TADLMetaObjectDef {
public:
  TADLFieldDef() = default;

  TADLBaseFieldType BaseFieldType() const { return FBaseFieldType; }
  TADLAdvancedFieldType AdvancedFieldType() const { return FAdvancedFieldType; }
  int32_t FieldSize() const { return FFieldSize; }
  // Sets the declared type and derives the storage type from the type
  // catalogue (30007 "Unsuported data type '%s'" with the type's SQL name
  // when it has none), then the size and the data sizes.
  void SetFieldDefDataType(TADLAdvancedFieldType advancedFieldType, int32_t fieldSize);
  // Sets the storage type and size and derives the declared type (30008 with
  // the storage type's SQL name when there is none), then the data sizes.
  void SetFieldDefDataType(TADLBaseFieldType baseFieldType, int32_t fieldSize);
  // Both sizes from the storage type at FieldSize; BLOB and varchar values
  // are kept outside the stored record, which holds a 6-byte reference.
  void UpdateDataSizes();

  int32_t DiskDataSize() const { return FDiskDataSize; }
  int32_t MemoryDataSize() const { return FMemoryDataSize; }
  int32_t DiskOffset() const { return FDiskOffset; }
  void SetDiskOffset(int32_t value) { FDiskOffset = value; }
  int32_t MemoryOffset() const { return FMemoryOffset; }
  void SetMemoryOffset(int32_t value) { FMemoryOffset = value; }
  // In a cursor's visible fields: the position of the stored field.
  int32_t FieldNoReference() const { return FFieldNoReference; }
  void SetFieldNoReference(int32_t value) { FFieldNoReference = value; }
  // The ObjectID of the sequence of an autoinc column, -1 for none.
  int32_t SequenceDefObjectId() const { return FSequenceDefObjectId; }
  void SetSequenceDefObjectId(int32_t value) { FSequenceDefObjectId = value; }

  TADLVariant& DefaultValue() { return FDefaultValue; }
  const TADLVariant& DefaultValue() const { return FDefaultValue; }

  TADLCompressionAlgorithm BLOBCompressionAlgorithm() const { return FBLOBCompressionAlgorithm; }
  void SetBLOBCompressionAlgorithm(TADLCompressionAlgorithm value) { FBLOBCompressionAlgorithm = value; }
  uint8_t BLOBCompressionMode() const { return FBLOBCompressionMode; }  // 0..9
  void SetBLOBCompressionMode(uint8_t value) { FBLOBCompressionMode = value; }
  int32_t BLOBBlockSize() const { return FBLOBBlockSize; }
  void SetBLOBBlockSize(int32_t value) { FBLOBBlockSize = value; }

  int64_t AutoincIncrement() const { return FAutoincIncrement; }
  void SetAutoincIncrement(int64_t value) { FAutoincIncrement = value; }
  int64_t AutoincInitialValue() const { return FAutoincInitialValue; }
  void SetAutoincInitialValue(int64_t value) { FAutoincInitialValue = value; }
  int64_t AutoincMinValue() const { return FAutoincMinValue; }
  void SetAutoincMinValue(int64_t value) { FAutoincMinValue = value; }
  int64_t AutoincMaxValue() const { return FAutoincMaxValue; }
  void SetAutoincMaxValue(int64_t value) { FAutoincMaxValue = value; }
  bool AutoincCycled() const { return FAutoincCycled; }
  void SetAutoincCycled(bool value) { FAutoincCycled = value; }

  // The format version that governs the stored form.
  double EngineVersion() const { return FEngineVersion; }
  void SetEngineVersion(double value) { FEngineVersion = value; }

  // From a field definition: everything but FieldNoReference and
  // EngineVersion, the default value deep.
  void Assign(const TADLMetaObjectDef& source) override;
  // Everything Assign copies equal; default values by type and bytes.
  bool SameAs(const TADLFieldDef& other) const;
  // Sets the default to null of the loaded storage type first and
  // recomputes the data sizes last.
  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;

private:
  bool HasCompressionInStream() const;
  // A loaded column's types must be a pair of the type catalogue (else
  // 10188 "Unsuported data type '%s'") and a character or bytes column's
  // size must be 0 or more with a buffer that fits 32 bits (else 10189
  // "Invalid data size = %d").
  void CheckLoadedDataType() const;

  TADLBaseFieldType FBaseFieldType = bftUnknown;
  TADLAdvancedFieldType FAdvancedFieldType = aftUnknown;
  int32_t FFieldSize = 0;
  int32_t FDiskDataSize = 0;
  int32_t FMemoryDataSize = 0;
  int32_t FDiskOffset = 0;
  int32_t FMemoryOffset = 0;
  int32_t FFieldNoReference = 0;
  int32_t FSequenceDefObjectId = -1;
  TADLVariant FDefaultValue;
  TADLCompressionAlgorithm FBLOBCompressionAlgorithm = acaNone;
  uint8_t FBLOBCompressionMode = 0;
  int32_t FBLOBBlockSize = 102400;
  int64_t FAutoincIncrement = 1;
  int64_t FAutoincInitialValue = 0;
  int64_t FAutoincMinValue = 0;
  int64_t FAutoincMaxValue = 9223372036854775807;
  bool FAutoincCycled = false;
  double FEngineVersion = 0;
};

// The MemoryDataSize bytes of def in a record buffer of bufferSize bytes
// whose layout holds every field: for paths that touch each value of each
// row, without a record view's checks (asserted in the sanitizer build).
inline std::span<uint8_t> FieldPlace(uint8_t* buffer, int32_t bufferSize, const TADLFieldDef& def) {
  ADL_ASSERT(def.MemoryOffset() >= 0 && def.MemoryDataSize() >= 0 &&
             def.MemoryOffset() + def.MemoryDataSize() <= bufferSize);
  return {buffer + def.MemoryOffset(), static_cast<std::size_t>(def.MemoryDataSize())};
}

class TADLFieldDefs : public TADLMetaObjectDefList<TADLFieldDef> {
public:
  TADLFieldDef* InternalAddCreated() override;
  TADLFieldDef* AddCreated() { return InternalAddCreated(); }
  TADLFieldDef* GetFieldDefByName(std::u16string_view name) const { return GetDefByName(name); }

  // The count, then each column with the list's EngineVersion; a list
  // whose record buffer would not fit 32 bits raises 10189.
  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;

  // The one place the record layout is computed: lays the columns out
  // after the null bitmap in field order, in a record buffer (MemoryOffset)
  // and a stored record (DiskOffset), sets RecordBufferLayout and the three
  // flags below.
  void RecalcFieldOffsets();
  // Set by RecalcFieldOffsets.
  const TADLRecordBufferLayout& RecordBufferLayout() const { return FRecordBufferLayout; }
  // The null bitmap and every column's MemoryDataSize (set by
  // RecalcFieldOffsets).
  int32_t GetMemoryRecordBufferSize() const { return FRecordBufferLayout.BookmarkOffset; }
  // Writes each non-null default (TADLRecordView::WriteValue: at most the
  // column's MemoryDataSize, a character column keeping its terminator) and
  // clears its null bit.
  void ApplyDefaultValuesToRecordBuffer(const TADLRecordView& record) const;

  // Set by RecalcFieldOffsets.
  bool VarcharOrBLOBFieldsExists() const { return FVarcharOrBLOBFieldsExists; }
  bool AutoIncFieldsExists() const { return FAutoIncFieldsExists; }
  bool DefaultValuesExists() const { return FDefaultValuesExists; }

  // Set by the table engine's managers (16.0 unless the database file says
  // otherwise).
  double EngineVersion() const { return FEngineVersion; }
  void SetEngineVersion(double value) { FEngineVersion = value; }

protected:
  const char* ClassName() const override { return "TADLFieldDefs"; }

private:
  bool FVarcharOrBLOBFieldsExists = false;
  bool FAutoIncFieldsExists = false;
  bool FDefaultValuesExists = false;
  TADLRecordBufferLayout FRecordBufferLayout;
  double FEngineVersion = 0;
};

}  // namespace adl
