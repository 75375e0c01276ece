// What the dataset benchmarks share: the engine started for a benchmark's
// run, and a dataset over a memory table of the benchmark shape (K integer
// with the unique index ByK, A and B strings of 30 characters, D double),
// created empty by its first open.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/core/cursor/cursor.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/session/session.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/dataset/system/engine_init.h"
#include "support/test_storage.h"

namespace adl::bench {

struct TEngine {
  TEngine() { EngineInit(); }
  ~TEngine() { EngineDone(); }
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;
};

class TBenchDataSet : public TADLDataSet {
public:
  explicit TBenchDataSet(std::u16string tableName) : TADLDataSet(nullptr), FTableName(std::move(tableName)) {
    SetInMemory(true);
  }
  ~TBenchDataSet() override {
    Destroying();
    Close();
  }

protected:
  std::unique_ptr<TADLCursor> CreateHandle() override {
    std::unique_ptr<TADLCursor> cursor = Database()->Handle()->CreateCursor(FTableName, false);
    TADLFieldDefs fields;
    test::AddField(fields, u"K", aftInteger);
    test::AddField(fields, u"A", aftString, 30);
    test::AddField(fields, u"B", aftString, 30);
    test::AddField(fields, u"D", aftDouble);
    TADLIndexDefs indexes;
    test::AddIndex(indexes, u"ByK", {u"K"}, true);
    TADLConstraintDefs constraints;
    cursor->Flags().InMemory = true;
    cursor->OpenTableByFieldDefs(&fields, &indexes, &constraints);
    return cursor;
  }

private:
  std::u16string FTableName;
};

}  // namespace adl::bench
