// The record copy walks the source once, inserting and posting one
// destination record per source record. A field that cannot take its value
// stays null and is logged; a record that cannot be posted is cancelled and
// logged; reading the source is the only failure that stops the copy.
//
// Auto-increment values are tracked per destination field, so a field that
// never received a value leaves its counter alone, and the destination's
// cursor leaves direct auto-increment mode on every way out of the copy.
#include "engine/dataset/table/record_copy.h"

#include <cmath>
#include <optional>
#include <vector>

#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/dataset/table/table.h"
#include "rtl/db/dataset/data_set.h"
#include "rtl/db/defs/field_defs.h"
#include "rtl/db/field/binary_fields.h"
#include "rtl/db/field/field.h"
#include "rtl/db/field/numeric_fields.h"
#include "rtl/text/format.h"

namespace adl {

namespace {

constexpr std::u16string_view kOperationAborted = u"Operation aborted";

// How a value reaches the destination field: between fields of one type
// and size as the field's own bytes (what an assignment would arrive at,
// without converting through a variant); otherwise 64-bit integers as such,
// byte fields from the source's text, anything else by assignment.
enum class TCopyKind { Raw, Largeint, Bytes, Assign };

struct TADLFieldCopyRecord {
  rtl::TField* Src;
  rtl::TField* Dest;
  int32_t Index;                     // the destination field's position among its definitions
  const TADLAdvFieldDef* AdvFldDef;  // only while auto-increment values are carried over
  TCopyKind Kind;
  std::vector<uint8_t> Value;  // room for one value of a raw copy
};

TADLFieldCopyRecord MakeCopyRecord(rtl::TField* src, rtl::TField* dest, int32_t index, const TADLAdvFieldDef* def) {
  TADLFieldCopyRecord entry{src, dest, index, def, TCopyKind::Assign, {}};
  if (src->DataType() == dest->DataType() && src->DataSize() == dest->DataSize() && !dest->IsBlob() &&
      src->FieldKind() == rtl::fkData && dest->FieldKind() == rtl::fkData) {
    entry.Kind = TCopyKind::Raw;
    entry.Value.resize(static_cast<size_t>(dest->DataSize()));
  } else if (dynamic_cast<rtl::TLargeintField*>(dest) != nullptr) {
    entry.Kind = TCopyKind::Largeint;
  } else if (dynamic_cast<rtl::TBytesField*>(dest) != nullptr) {
    entry.Kind = TCopyKind::Bytes;
  }
  return entry;
}

bool IsAutoIncType(TADLAdvancedFieldType type) { return type >= aftAutoInc && type <= aftAutoIncCardinal; }

// Puts the cursor into direct auto-increment mode for the guard's lifetime.
class TDirectAutoIncScope {
public:
  explicit TDirectAutoIncScope(TADLCursor* cursor) : FCursor(cursor) {
    if (FCursor == nullptr) return;
    FWasDirect = FCursor->Flags().DirectSetAutoInc;
    FCursor->Flags().DirectSetAutoInc = true;
  }
  ~TDirectAutoIncScope() { Leave(); }
  TDirectAutoIncScope(const TDirectAutoIncScope&) = delete;
  TDirectAutoIncScope& operator=(const TDirectAutoIncScope&) = delete;

  void Leave() {
    if (FCursor != nullptr) FCursor->Flags().DirectSetAutoInc = FWasDirect;
    FCursor = nullptr;
  }

private:
  TADLCursor* FCursor;
  bool FWasDirect = false;
};

// The progress of the copy goes to the chosen dataset when it is a table;
// any other dataset has no progress event, which reads as "go on".
class TCopyProgress {
public:
  TCopyProgress(rtl::TDataSet& dataSet, TADLTableOperation operation)
      : FTable(dynamic_cast<TADLTable*>(&dataSet)), FOperation(operation) {}
  // True when the event asks to abort.
  bool Report(double progress) { return FTable != nullptr && FTable->DoProgress(FOperation, progress); }

private:
  TADLTable* FTable;
  TADLTableOperation FOperation;
};

std::vector<TADLFieldCopyRecord> BuildFieldMap(rtl::TDataSet& source, rtl::TDataSet& destination,
                                               bool matchFieldsByName, const TADLWideStringList* fieldNames,
                                               const TADLAdvFieldDefs* advFieldDefs) {
  auto advDefAt = [advFieldDefs](int32_t index) -> const TADLAdvFieldDef* {
    if (advFieldDefs == nullptr || index >= advFieldDefs->Count()) return nullptr;
    return advFieldDefs->GetDef(index);
  };
  const rtl::TFieldDefs& destDefs = *destination.FieldDefs();
  const int32_t destFieldCount = destination.FieldCount();
  const bool renamed = fieldNames != nullptr && fieldNames->Count() > 0;
  std::vector<TADLFieldCopyRecord> map;
  map.reserve(static_cast<size_t>(destFieldCount));
  for (int32_t i = 0; i < source.FieldCount(); ++i) {
    rtl::TField* src = (*source.Fields())[i];
    if (matchFieldsByName) {
      const int32_t index = destDefs.IndexOf(src->FieldName());
      if (index < 0) continue;
      rtl::TField* dest = destination.FindField(src->FieldName());
      if (dest != nullptr) map.push_back(MakeCopyRecord(src, dest, index, advDefAt(index)));
    } else {
      int32_t index = i;
      if (renamed && i < fieldNames->Count()) index = destDefs.IndexOf(fieldNames->Strings(i));
      if (index >= 0 && index < destFieldCount)
        map.push_back(MakeCopyRecord(src, (*destination.Fields())[index], index, advDefAt(index)));
    }
  }
  return map;
}

void CopyFieldValue(TADLFieldCopyRecord& entry) {
  switch (entry.Kind) {
    case TCopyKind::Raw: entry.Dest->SetData(entry.Value.data()); break;
    case TCopyKind::Largeint: entry.Dest->SetAsLargeInt(entry.Src->AsLargeInt()); break;
    case TCopyKind::Bytes: entry.Dest->SetAsString(entry.Src->AsString()); break;
    case TCopyKind::Assign: entry.Dest->Assign(*entry.Src); break;
  }
}

// Highest (or, for a negative increment, lowest) value copied into each
// auto-increment field, by destination position; empty until one arrives.
class TAutoIncTracker {
public:
  explicit TAutoIncTracker(int32_t fieldCount) : FValues(static_cast<size_t>(fieldCount)) {}

  void Track(const TADLFieldCopyRecord& entry) {
    const TADLAdvFieldDef& def = *entry.AdvFldDef;
    if (!IsAutoIncType(def.DataType)) return;
    const int64_t value =
        dynamic_cast<rtl::TLargeintField*>(entry.Dest) != nullptr ? entry.Dest->AsLargeInt() : entry.Dest->AsInteger();
    std::optional<int64_t>& slot = FValues.at(static_cast<size_t>(entry.Index));
    const bool descending = def.AutoincIncrement < 0;
    if (!slot || (descending ? value < *slot : value > *slot)) slot = value;
  }

  // Sets the counter of every field that received a value: through the
  // table component when the destination is one, else on its cursor.
  void Apply(rtl::TDataSet& destination, TADLCursor& cursor) const {
    auto* table = dynamic_cast<TADLTable*>(&destination);
    for (size_t i = 0; i < FValues.size(); ++i) {
      if (!FValues[i]) continue;
      const auto position = static_cast<int32_t>(i);
      if (table != nullptr)
        table->SetLastAutoincValue(*FValues[i], position);
      else
        cursor.SetLastAutoincValue(*FValues[i], position);
    }
  }

private:
  std::vector<std::optional<int64_t>> FValues;
};

void CopyRecord(std::vector<TADLFieldCopyRecord>& fieldMap, TAutoIncTracker* tracker, int64_t recordNo,
                std::u16string& errorLog) {
  for (TADLFieldCopyRecord& entry : fieldMap) {
    // A raw copy reads the value while asking whether there is one.
    const bool isNull = entry.Kind == TCopyKind::Raw ? !entry.Src->GetData(entry.Value.data()) : entry.Src->IsNull();
    if (isNull) {
      entry.Dest->Clear();
      continue;
    }
    try {
      CopyFieldValue(entry);
      if (tracker != nullptr && entry.AdvFldDef != nullptr) tracker->Track(entry);
    } catch (const rtl::Exception& e) {
      errorLog +=
          rtl::Format(u"Error copying table. Record #%d, field '%s' was copied with Null value due to error: %s\r\n",
                      {recordNo, entry.Src->FieldName(), e.Message()});
    }
  }
}

}  // namespace

void CopyDataSetRecords(rtl::TDataSet& source, rtl::TDataSet& destination, bool progressOnSource,
                        TADLTableOperation operation, bool matchFieldsByName, const TADLWideStringList* fieldNames,
                        std::u16string& errorLog) {
  errorLog.clear();
  int64_t recordNo = 1;
  source.CheckBrowseMode();
  const int recordCount = source.RecordCount();
  TCopyProgress progress(progressOnSource ? source : destination, operation);
  if (progress.Report(0)) {
    errorLog = kOperationAborted;
    return;
  }
  rtl::TBookmark bookmark = source.GetBookmark();

  auto* engineDestination = dynamic_cast<TADLDataSet*>(&destination);
  const bool transferAutoInc = engineDestination != nullptr &&
                               (operation == tbopImport || operation == tbopRestructure || operation == tbopRepair);
  TADLCursor* destCursor = transferAutoInc ? engineDestination->Handle() : nullptr;
  std::optional<TAutoIncTracker> tracker;
  if (transferAutoInc) tracker.emplace(engineDestination->AdvFieldDefs().Count());
  TDirectAutoIncScope directMode(destCursor);

  bool readable = true;
  try {
    source.First();
  } catch (const rtl::Exception&) {
    errorLog += u"Cannot retrieve first record";
    readable = false;
  }
  if (readable) {
    std::vector<TADLFieldCopyRecord> fieldMap =
        BuildFieldMap(source, destination, matchFieldsByName, fieldNames,
                      transferAutoInc ? &engineDestination->AdvFieldDefs() : nullptr);
    int64_t lastReported = 0;
    while (!source.Eof()) {
      destination.Insert();
      CopyRecord(fieldMap, tracker ? &*tracker : nullptr, recordNo, errorLog);
      try {
        destination.Post();
      } catch (const rtl::Exception& e) {
        errorLog += rtl::Format(u"Error copying table. Record #%d was not imported due to error: %s\r\n",
                                {recordNo, e.Message()});
        destination.Cancel();
      }
      ++recordNo;
      double position = 0;
      try {
        source.Next();
        // Without a count (a failed or unknown one) there is nothing to
        // measure the copy against.
        if (recordCount > 0) position = static_cast<double>(recordNo) * 100 / recordCount;
      } catch (const rtl::Exception&) {
        errorLog += u"\r\n";
        errorLog +=
            rtl::Format(u"Cannot retieve record #%d, operation aborted. %d records were successfully copied\r\n",
                        {recordNo, recordNo - 1});
        break;
      }
      const auto whole = static_cast<int64_t>(std::floor(position));
      if (whole > lastReported) {
        if (progress.Report(position)) {
          errorLog += u"\r\n";
          errorLog += kOperationAborted;
          break;
        }
        lastReported = whole;
      }
    }
  }

  if (destCursor != nullptr) {
    directMode.Leave();
    tracker->Apply(destination, *destCursor);
  }
  try {
    source.GotoBookmark(bookmark);
  } catch (const rtl::Exception&) {
    // The record the source stood on may be gone; the copy is done anyway.
  }
  source.FreeBookmark(bookmark);
  progress.Report(100);
}

}  // namespace adl
