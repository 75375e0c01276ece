// TADLBaseRecordManager: the abstract store of one table's records. The
// disk, memory and temporary stores derive from it; the table data reaches
// records only through these operations.
//
// GetRecordBuffer reads in physical order on a TADLNavigationInfo: with
// FirstPosition or LastPosition set it starts at that end in the mode's
// direction and clears the flag once a record was read, otherwise it moves
// from RecordID; grmCurrent re-reads the record RecordID names (grrError
// when it is gone). It writes RecordID, the record into RecordBuffer, the
// result and the two flags.
//
// Takes no lock: the table data serialises access (table locks and its
// thread lock). Record buffers are the caller's.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/record/record_id.h"

namespace adl {

class TADLFieldDefs;
class TADLStream;

class TADLBaseRecordManager {
public:
  TADLBaseRecordManager() = default;
  virtual ~TADLBaseRecordManager() = default;
  TADLBaseRecordManager(const TADLBaseRecordManager&) = delete;
  TADLBaseRecordManager& operator=(const TADLBaseRecordManager&) = delete;

  // The size of one in-memory record buffer of the table.
  int32_t RecordBufferSize() const { return FRecordBufferSize; }
  void SetRecordBufferSize(int32_t value) { FRecordBufferSize = value; }
  // Set while the table is repaired: the stores then tolerate damaged rows.
  bool Repair() const { return FRepair; }
  void SetRepair(bool value) { FRepair = value; }

  // The overridable operations, in this order.
  virtual int64_t GetRecordCount() { return FRecordCount; }
  // Removes every record on behalf of the session.
  virtual void Empty(int32_t sessionID) = 0;
  // Stores a new record and returns its id; true when stored.
  virtual bool AddRecord(uint8_t* recordBuffer, TADLRecordID& recordID, int32_t sessionID) = 0;
  // Replaces the stored record by the buffer; true when replaced.
  virtual bool UpdateRecord(uint8_t* recordBuffer, const TADLRecordID& recordID, int32_t sessionID);
  // True when removed; the id is the caller's and stays as given (a
  // restricted view hides it from its bitmap afterwards).
  virtual bool DeleteRecord(const TADLRecordID& recordID, int32_t sessionID);
  virtual bool IsRecordExists(TADLRecordID& recordID, int32_t sessionID) = 0;
  virtual void GetRecordBuffer(TADLNavigationInfo& navigationInfo) = 0;
  // Starts fetching the memory a read of the record will meet, so that a
  // caller that knows which record it reads next overlaps those misses with
  // its work on the one before. A hint: it changes nothing and may do
  // nothing, which the base does.
  virtual void FetchRecordAhead(int32_t /*sessionID*/, const TADLRecordID& /*recordID*/) {}
  // The table's read batch ends (TADLTablePageAccess::BeginReadBatch): a
  // store that kept pages from one read of the batch to the next gives them
  // back. Nothing in the base.
  virtual void ReadBatchEnding() {}
  // Told of each record of a whole pass (ReadAllRecords) right after its
  // read.
  class TRecordVisitor {
  public:
    virtual void Visit(const TADLRecordID& recordID) = 0;
    // Offered first, before the record is read: its row as stored, laid out
    // as defs say (the null bitmap, then each fixed-size field at its disk
    // offset). A visitor that has done with the record that way returns
    // true; otherwise the pass reads the record and calls Visit.
    virtual bool VisitStoredRow(const TADLRecordID& /*recordID*/, const TADLFieldDefs& /*defs*/,
                                const uint8_t* /*row*/) {
      return false;
    }

  protected:
    ~TRecordVisitor() = default;
  };
  // Reads every record in physical order from the first into recordBuffer
  // (fieldsRead as in TADLNavigationInfo), visiting each; the pass ends
  // where a step of GetRecordBuffer would give no record. False, with
  // nothing read, when the store has no faster pass than those steps, which
  // the base has not.
  virtual bool ReadAllRecords(int32_t /*sessionID*/, uint8_t* /*recordBuffer*/,
                              const std::vector<bool>* /*fieldsRead*/, TRecordVisitor& /*visitor*/) {
    return false;
  }
  // The approximate 1-based position of the record in physical order.
  virtual int64_t GetApproximateRecNo(const TADLRecordID& recordID, int32_t sessionID) = 0;
  // The records of a table stream; the base reads and writes nothing.
  virtual void LoadFromStream(TADLStream& stream);
  virtual void SaveToStream(TADLStream& stream);
  // Appends one record read from a stream; nothing in the base.
  virtual void AddLoadedRecord(uint8_t* recordBuffer, int32_t& recordPos);

protected:
  int32_t FRecordBufferSize = 0;
  int64_t FRecordCount = 0;  // for the stores that count records themselves
  bool FRepair = false;
};

}  // namespace adl
