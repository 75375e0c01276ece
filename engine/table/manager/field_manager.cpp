/*
 * Holds a table's field definitions, either its own or a list shared with others, and fills
 * autoincrement fields in a record buffer. Loading goes through EditFieldDefs, which detaches a
 * shared list and moves the stamp on, while saving leaves both the stamp and a shared list
 * untouched. ApplyAutoIncValuesToRecordBuffer passes values between the record's bytes and the
 * sequence manager as 64-bit numbers.
 */
#include "engine/table/manager/field_manager.h"

#include "engine/core/record/record_buffer.h"
#include "engine/table/manager/sequence_manager.h"
#include "rtl/base/byte_io.h"

namespace adl {
namespace {

// Relies on the signed integer types standing together in the enumeration, from 8 to 64 bits.
constexpr bool IsSignedIntegerType(TADLBaseFieldType type) { return type >= bftSignedInt8 && type <= bftSignedInt64; }

// The field's value as a 64-bit number: its bytes are the low bytes, the
// rest copies the sign for signed types and is zero otherwise.
int64_t ReadAutoIncValue(std::span<const uint8_t> bytes, TADLBaseFieldType type) {
  rtl::TByteReader reader(bytes);
  // The signedness matters when widening: a single byte 0xFF becomes -1 for a signed type and 255
  // for an unsigned one.
  const bool isSigned = IsSignedIntegerType(type);
  switch (bytes.size()) {
    case 1: return isSigned ? int64_t{reader.Read<int8_t>()} : int64_t{reader.Read<uint8_t>()};
    case 2: return isSigned ? int64_t{reader.Read<int16_t>()} : int64_t{reader.Read<uint16_t>()};
    case 4: return isSigned ? int64_t{reader.Read<int32_t>()} : int64_t{reader.Read<uint32_t>()};
    default: return reader.Read<int64_t>();
  }
}

// The low bytes of value into the field.
void WriteAutoIncValue(std::span<uint8_t> bytes, int64_t value) {
  rtl::TByteWriter writer(bytes);
  // Higher bytes are dropped without an error: 300 written to a one-byte field is stored as 44.
  switch (bytes.size()) {
    case 1: writer.Write<uint8_t>(static_cast<uint8_t>(value)); break;
    case 2: writer.Write<uint16_t>(static_cast<uint16_t>(value)); break;
    case 4: writer.Write<uint32_t>(static_cast<uint32_t>(value)); break;
    default: writer.Write<int64_t>(value); break;
  }
}

}  // namespace

TADLBaseFieldManager::TADLBaseFieldManager(TADLTableData* tableData, TADLBaseSequenceManager* sequenceManager,
                                           std::shared_ptr<const TADLFieldDefs> sharedFieldDefs)
    : FSharedFieldDefs(std::move(sharedFieldDefs)), FTableData(tableData), FSequenceManager(sequenceManager) {
  if (FSharedFieldDefs != nullptr)
    FFieldDefs.Share(FSharedFieldDefs);
  else
    FFieldDefs.Own(std::make_unique<TADLFieldDefs>());
}

void TADLBaseFieldManager::LoadFromStream(rtl::TStream& stream) {
  TADLFieldDefs& defs = EditFieldDefs();
  // The version is set before the load, so that the stream is read under it.
  defs.SetEngineVersion(FEngineVersion);
  defs.LoadFromStream(stream);
}

void TADLBaseFieldManager::SaveToStream(rtl::TStream& stream) {
  // Saving stamps the version into the definitions: a shared list is saved
  // from a copy, so that it stays as every sharer read it.
  TADLFieldDefs copy;
  TADLFieldDefs* defs = &copy;
  // Edit is called directly and not through EditFieldDefs, so saving does not count as a change of
  // the definitions.
  if (FFieldDefs.Shared() == nullptr)
    defs = FFieldDefs.Edit();
  else
    copy.Assign(FieldDefs());
  defs->SetEngineVersion(FEngineVersion);
  defs->SaveToStream(stream);
}

void TADLBaseFieldManager::ApplyAutoIncValuesToRecordBuffer(TADLBaseSession& session,
                                                          std::span<uint8_t> recordBuffer) {
  const TADLFieldDefs& defs = FieldDefs();
  TADLRecordView record(recordBuffer, defs);
  for (int32_t fieldNo = 0; fieldNo < defs.Count(); ++fieldNo) {
    const TADLFieldDef& def = *defs.GetDef(fieldNo);
    if (!IsAutoIncAdvancedFieldType(def.AdvancedFieldType())) continue;
    std::span<uint8_t> bytes = record.FieldBytes(def);
    // The NULL flag chooses the overload, so it must be read before it is cleared below. In both
    // cases the number the sequence returns is what gets stored.
    int64_t value = record.IsFieldNull(fieldNo)
                        ? FSequenceManager->GetNextVal(session, def.SequenceDefObjectId())
                        : FSequenceManager->GetNextVal(session, def.SequenceDefObjectId(),
                                                       ReadAutoIncValue(bytes, def.BaseFieldType()));
    WriteAutoIncValue(bytes, value);
    record.SetFieldNull(fieldNo, false);
  }
}

}  // namespace adl
