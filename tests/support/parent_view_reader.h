// An SQL layer whose every statement reads the table "Parent" and gives no
// cursor: enough for views over "Parent" to be stored, found as dependants
// of the table and re-created, before the real SQL layer is linked.
#pragma once

#include <memory>

#include "engine/core/session/sql_processor.h"
#include "engine/core/session/sql_processor_factory.h"
#include "engine/core/text/wide_string_list.h"

namespace adl::test {

class TParentViewProcessor : public TADLSQLProcessor {
public:
  TADLCursor* OpenQuery(TADLWideStringList* tableNames) override {
    TADLSQLProcessor::OpenQuery(tableNames);
    if (tableNames != nullptr) tableNames->Add(u"Parent");
    return nullptr;
  }
  std::unique_ptr<TADLCursor> ResetRootAOCursorInResultDataset() override { return nullptr; }
};

class TParentViewFactory : public TADLSQLProcessorFactory {
public:
  std::unique_ptr<TADLSQLProcessor> CreateSQLProcessor(TADLBaseSession&, TADLQuery*) const override {
    return std::make_unique<TParentViewProcessor>();
  }
};

}  // namespace adl::test
