// TADLSequenceDef: a sequence that hands out 64-bit values (the counter
// behind an autoinc column, the database's object ids), and
// TADLSequenceDefs, the list the table data keeps them in.
//
// Stored form after the definition's head: DataType 1 byte (10206 / 10212),
// MinValue, MaxValue, LastValue, Increment 8 bytes each (10207..10210 /
// 10213..10216), Cycled 1 byte (10211 / 10217). The list has no stored form
// of its own: the table data writes the count and the definitions.
#pragma once

#include <cstdint>

#include "engine/core/value/field_types.h"
#include "engine/core/meta/object_defs.h"

namespace adl {

class TADLSequenceDef : public TADLMetaObjectDef {
public:
  TADLBaseFieldType DataType() const { return FDataType; }
  void SetDataType(TADLBaseFieldType value) { FDataType = value; }
  int64_t MinValue() const { return FMinValue; }
  void SetMinValue(int64_t value) { FMinValue = value; }
  int64_t MaxValue() const { return FMaxValue; }
  void SetMaxValue(int64_t value) { FMaxValue = value; }
  int64_t LastValue() const { return FLastValue; }
  void SetLastValue(int64_t value) { FLastValue = value; }
  int64_t Increment() const { return FIncrement; }
  void SetIncrement(int64_t value) { FIncrement = value; }
  bool Cycled() const { return FCycled; }
  void SetCycled(bool value) { FCycled = value; }

  void Assign(const TADLMetaObjectDef& source) override;
  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;

  // LastValue + Increment (an overflow of the sum is the runtime's integer
  // overflow). Past MaxValue a cycled sequence restarts at MinValue, any
  // other raises 30009 "Sequence '%s' overflow" and keeps the value that
  // passed the maximum. Only the maximum is checked.
  virtual int64_t GetNextVal();

private:
  TADLBaseFieldType FDataType = bftUnsignedInt32;
  int64_t FMinValue = 0;
  int64_t FMaxValue = 4294967295;
  int64_t FLastValue = 0;
  int64_t FIncrement = 1;
  bool FCycled = true;
};

class TADLSequenceDefs : public TADLMetaObjectDefList<TADLSequenceDef> {
public:
  TADLSequenceDef* InternalAddCreated() override;
  TADLSequenceDef* AddCreated() { return InternalAddCreated(); }
  TADLSequenceDef* GetSequenceDefByName(std::u16string_view name) const { return GetDefByName(name); }

protected:
  const char* ClassName() const override { return "TADLSequenceDefs"; }
};

}  // namespace adl
