/*
 * Hands out sequence values and carries a sequence's settings between objects and streams.
 * GetNextVal moves FLastValue in memory, and only a later SaveToStream writes it out. Saving and
 * loading go through the same fields in the same order, so a change to one must be matched in the
 * other.
 */
#include "engine/core/meta/sequence_defs.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/stream_form.h"
#include "rtl/base/exceptions.h"

namespace adl {

void TADLSequenceDef::Assign(const TADLMetaObjectDef& source) {
  TADLMetaObjectDef::Assign(source);
  const auto* sequence = dynamic_cast<const TADLSequenceDef*>(&source);
  // A source of another definition type contributes just the base part; the sequence fields keep
  // their values.
  if (sequence == nullptr) return;
  FDataType = sequence->FDataType;
  FMinValue = sequence->FMinValue;
  FMaxValue = sequence->FMaxValue;
  FLastValue = sequence->FLastValue;
  FIncrement = sequence->FIncrement;
  FCycled = sequence->FCycled;
}

void TADLSequenceDef::LoadFromStream(rtl::TStream& stream) {
  TADLMetaObjectDef::LoadFromStream(stream);
  uint8_t dataType = 0;
  LoadScalarFromStream(dataType, stream, 10212);
  FDataType = static_cast<TADLBaseFieldType>(dataType);
  LoadScalarFromStream(FMinValue, stream, 10213);
  LoadScalarFromStream(FMaxValue, stream, 10214);
  LoadScalarFromStream(FLastValue, stream, 10215);
  LoadScalarFromStream(FIncrement, stream, 10216);
  LoadBooleanFromStream(FCycled, stream, 10217);
}

void TADLSequenceDef::SaveToStream(rtl::TStream& stream) const {
  TADLMetaObjectDef::SaveToStream(stream);
  SaveScalarToStream<uint8_t>(FDataType, stream, 10206);
  SaveScalarToStream(FMinValue, stream, 10207);
  SaveScalarToStream(FMaxValue, stream, 10208);
  SaveScalarToStream(FLastValue, stream, 10209);
  SaveScalarToStream(FIncrement, stream, 10210);
  SaveBooleanToStream(FCycled, stream, 10211);
}

int64_t TADLSequenceDef::GetNextVal() {
  int64_t next = 0;
  // The sum goes to a local first, so an overflow leaves FLastValue as it was.
  if (__builtin_add_overflow(FLastValue, FIncrement, &next)) rtl::RaiseIntOverflow();
  FLastValue = next;
  // With maximum 3, increment 1 and last value 3, the sum 4 passes the limit and a cycled sequence
  // with minimum 1 returns 1.
  if (FLastValue > FMaxValue) {
    if (!FCycled) throw EADLException(30009, msg::SSequenceOverflow, {Name()});
    FLastValue = FMinValue;
  }
  return FLastValue;
}

TADLSequenceDef* TADLSequenceDefs::InternalAddCreated() { return AddNew(); }

}  // namespace adl
