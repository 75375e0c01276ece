/*
 * Sets up and copies parsed column definitions. Copying a list creates new definitions and fills
 * each one through its own Assign, so two lists never share a definition object.
 */
#include "engine/sql/ddl/sql_field_defs.h"

namespace adl {

// The three values start as NULL of unknown type, matching their flags, which start false.
TSQLFieldDef::TSQLFieldDef() {
  DefaultValue.SetNull(bftUnknown);
  MinValue.SetNull(bftUnknown);
  MaxValue.SetNull(bftUnknown);
}

// Copy construction is deleted, so this is the way to copy; a new attribute must be added here
// together with its flag.
void TSQLFieldDef::Assign(const TSQLFieldDef& source) {
  FieldName = source.FieldName;
  newFieldType = source.newFieldType;
  FieldType = source.FieldType;
  newLength = source.newLength;
  Length = source.Length;
  newRequired = source.newRequired;
  Required = source.Required;
  newAutoincIncrement = source.newAutoincIncrement;
  AutoincIncrement = source.AutoincIncrement;
  newAutoincLastValue = source.newAutoincLastValue;
  AutoincLastValue = source.AutoincLastValue;
  newAutoincMinValue = source.newAutoincMinValue;
  AutoincMinValue = source.AutoincMinValue;
  newAutoincMaxValue = source.newAutoincMaxValue;
  AutoincMaxValue = source.AutoincMaxValue;
  newAutoincCycled = source.newAutoincCycled;
  AutoincCycled = source.AutoincCycled;
  newBlobBlockSize = source.newBlobBlockSize;
  BlobBlockSize = source.BlobBlockSize;
  newBlobCompressionAlgorithm = source.newBlobCompressionAlgorithm;
  BlobCompressionAlgorithm = source.BlobCompressionAlgorithm;
  newBlobCompressionMode = source.newBlobCompressionMode;
  BlobCompressionMode = source.BlobCompressionMode;
  newDefaultValue = source.newDefaultValue;
  DefaultValue.Assign(&source.DefaultValue, true);
  newMinValue = source.newMinValue;
  MinValue.Assign(&source.MinValue, true);
  newMaxValue = source.newMaxValue;
  MaxValue.Assign(&source.MaxValue, true);
  newPrimaryKey = source.newPrimaryKey;
  PrimaryKey = source.PrimaryKey;
  newUnique = source.newUnique;
  Unique = source.Unique;
}

// The returned pointer survives later additions, because the vector moves only the owning
// pointers; Clear and Assign end its life.
TSQLFieldDef* TSQLFieldDefs::AddCreated() { return FList.emplace_back(std::make_unique<TSQLFieldDef>()).get(); }

// Clears before it reads, so source must be a different list.
void TSQLFieldDefs::Assign(const TSQLFieldDefs& source) {
  Clear();
  for (const auto& def : source.FList) AddCreated()->Assign(*def);
}

}  // namespace adl
