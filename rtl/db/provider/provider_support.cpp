#include "rtl/db/provider/provider_support.h"

#include "rtl/db/dataset/db_messages.h"

namespace rtl {

int IProviderSupport::PSExecuteStatement(const std::u16string& sql, TParams*) {
  DatabaseErrorFmt(dbmsg::SProviderSQLNotSupported, {sql});
}

int IProviderSupport::PSExecuteStatement(const std::u16string& sql, TParams*, std::unique_ptr<TDataSet>&) {
  DatabaseErrorFmt(dbmsg::SProviderSQLNotSupported, {sql});
}

void IProviderSupport::PSExecute() { DatabaseError(dbmsg::SProviderExecuteNotSupported); }

std::unique_ptr<EUpdateError> IProviderSupport::PSGetUpdateException(const Exception& error,
                                                                     const EUpdateError* previous) {
  if (dynamic_cast<const EDatabaseError*>(&error) == nullptr) return nullptr;
  return std::make_unique<EUpdateError>(error.Message(), 0, previous != nullptr ? previous->ErrorCode() : 0);
}

std::unique_ptr<TIndexDefs> SelectIndexDefs(const TIndexDefs& source, TIndexOptions indexTypes) {
  auto result = std::make_unique<TIndexDefs>(nullptr);
  for (int i = 0; i < source.Count(); ++i) {
    const TIndexDef& def = *source[i];
    if (!indexTypes.Empty() && (def.Options() * indexTypes).Empty()) continue;
    result->AddIndexDef()->Assign(def);
  }
  return result;
}

}  // namespace rtl
