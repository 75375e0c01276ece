#include "engine/core/session/session.h"

#include <algorithm>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/sql_params.h"

namespace adl {

TADLBaseSession::TADLBaseSession() = default;

TADLBaseSession::~TADLBaseSession() = default;

void TADLBaseSession::CreateDatabase() { throw EADLException(10888, msg::SOperationNotSupported); }

std::u16string TADLBaseSession::GetTableComment(std::u16string_view /*tableName*/) { return {}; }

void TADLBaseSession::SetTableComment(std::u16string_view /*tableName*/, std::u16string_view /*comment*/) {}

TADLSessionNamedObject* TADLBaseSession::GetNamedObject(std::u16string_view objectName) const {
  auto it = std::find_if(FSessionNamedObjectList.begin(), FSessionNamedObjectList.end(),
                         [objectName](const auto& object) { return object->Name() == objectName; });
  return it == FSessionNamedObjectList.end() ? nullptr : it->get();
}

void TADLBaseSession::SetSequenceValue(std::u16string_view name, int64_t value) {
  if (auto* sequenceValue = dynamic_cast<TADLSessionNamedObjectSequenceValue*>(GetNamedObject(name))) {
    sequenceValue->SetValue(value);
    return;
  }
  FSessionNamedObjectList.push_back(std::make_unique<TADLSessionNamedObjectSequenceValue>(name, value));
}

void TADLBaseSession::SetDatabaseParams(TADLSQLDatabaseParams& dbParams) {
  dbParams.Session = this;
  dbParams.ParamsSet = true;
  dbParams.DatabaseName = FDatabaseName;
  dbParams.SessionName = FSessionName;
  dbParams.InMemory = FInMemory;
  dbParams.RequestLive = true;
  dbParams.Params = nullptr;
  dbParams.CaseInsensitive = FCaseInsensitive;
}

void TADLBaseSession::SetSessionVariables(std::unique_ptr<TADLSQLParams> value) {
  FSessionVariables = std::move(value);
}

}  // namespace adl
