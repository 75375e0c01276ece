#include "engine/dataset/dataset/dataset_registry.h"

#include <algorithm>

#include "rtl/base/exceptions.h"

namespace adl {

void TADLDataSetRegistry::Register(TADLRegisteredDataSet* dataSet) {
  std::lock_guard lock(FSync);
  FDataSets.push_back(dataSet);
}

void TADLDataSetRegistry::Unregister(TADLRegisteredDataSet* dataSet) {
  std::lock_guard lock(FSync);
  auto found = std::find(FDataSets.begin(), FDataSets.end(), dataSet);
  if (found != FDataSets.end()) FDataSets.erase(found);
}

int32_t TADLDataSetRegistry::Count() {
  std::lock_guard lock(FSync);
  return static_cast<int32_t>(FDataSets.size());
}

void TADLDataSetRegistry::DisconnectAll() {
  std::lock_guard lock(FSync);
  // A copy: disconnecting may free a dataset, which then unregisters.
  std::vector<TADLRegisteredDataSet*> dataSets = FDataSets;
  for (auto it = dataSets.rbegin(); it != dataSets.rend(); ++it) {
    if (std::find(FDataSets.begin(), FDataSets.end(), *it) == FDataSets.end()) continue;
    try {
      (*it)->Disconnect();
    } catch (const rtl::Exception&) {
      // The stop goes on: the database under the dataset is freed anyway.
    }
  }
}

TADLDataSetRegistry& DataSetRegistry() {
  static TADLDataSetRegistry registry;
  return registry;
}

}  // namespace adl
