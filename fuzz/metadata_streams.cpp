// The metadata definitions (columns, indexes, constraints, views, sequences)
// loaded from any stream bytes. Loaded columns are laid out and their
// defaults written into a record buffer, as opening a table does; every list
// that loads must save to bytes that load to the same list.
#include <memory>
#include <vector>

#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/meta/sequence_defs.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/record/record_buffer.h"
#include "engine/core/stream/memory_stream.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"

namespace fuzz {
namespace {

std::unique_ptr<adl::TADLMetaObjectDefs> NewList(uint8_t kind) {
  switch (kind % 5) {
    case 0: return std::make_unique<adl::TADLFieldDefs>();
    case 1: return std::make_unique<adl::TADLIndexDefs>();
    case 2: return std::make_unique<adl::TADLConstraintDefs>();
    case 3: return std::make_unique<adl::TADLViewDefs>();
    default: return std::make_unique<adl::TADLSequenceDefs>();
  }
}

std::vector<uint8_t> Saved(const adl::TADLMetaObjectDefs& list) {
  adl::TADLMemoryStream stream;
  list.SaveToStream(stream);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

void Load(adl::TADLMetaObjectDefs& list, std::span<const uint8_t> bytes) {
  adl::TADLMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  list.LoadFromStream(stream);
}

// What opening a table does with its columns.
void UseColumns(adl::TADLFieldDefs& fields) {
  fields.RecalcFieldOffsets();
  const int32_t size = fields.GetMemoryRecordBufferSize();
  FuzzCheck(size >= adl::NullBitmapSize(fields.Count()), "a record holds at least its null bitmap");
  std::vector<uint8_t> record(static_cast<std::size_t>(fields.RecordBufferLayout().RecordBufferSize));
  const adl::TADLRecordView view(record, fields);
  view.SetAllFieldsNull();
  fields.ApplyDefaultValuesToRecordBuffer(view);
}

}  // namespace

int FuzzMetaDataStreams(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const uint8_t kind = input.Byte();
  std::span<const uint8_t> bytes = input.Rest();
  std::unique_ptr<adl::TADLMetaObjectDefs> list = NewList(kind);
  try {
    Load(*list, bytes);
  } catch (const rtl::Exception&) {
    return 0;
  }
  try {
    if (auto* fields = dynamic_cast<adl::TADLFieldDefs*>(list.get())) UseColumns(*fields);
    const std::vector<uint8_t> first = Saved(*list);
    std::unique_ptr<adl::TADLMetaObjectDefs> reloaded = NewList(kind);
    Load(*reloaded, first);
    FuzzCheck(Saved(*reloaded) == first, "loaded definitions save and load to the same bytes");
  } catch (const rtl::Exception&) {
  }
  return 0;
}

}  // namespace fuzz
