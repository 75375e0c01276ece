// The dataset registry: every dataset component of the process, so that the
// engine's stop can close those that nobody closed (ownerless datasets keep
// cursors and sessions of databases the stop frees).
//
// TADLRegisteredDataSet is what the session and database components ask of
// a dataset; the dataset component implements it, enters the registry when
// created and leaves it when destroyed. The registry is thread-safe and
// does not own the datasets.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace adl {

class TADLRegisteredDataSet {
public:
  virtual ~TADLRegisteredDataSet() = default;

  // Closes the dataset and lets go of its database (it leaves the
  // database's dataset list).
  virtual void Disconnect() = 0;
  virtual const std::string& SessionName() const = 0;
  virtual void SetSessionName(std::string_view value) = 0;
  virtual void SetCaseInsensitive(bool value) = 0;
};

class TADLDataSetRegistry {
public:
  void Register(TADLRegisteredDataSet* dataSet);
  // Nothing for a dataset that is not registered.
  void Unregister(TADLRegisteredDataSet* dataSet);
  int32_t Count();
  // Disconnects every registered dataset, the last registered first; a
  // failure of one does not stop the others.
  void DisconnectAll();

private:
  std::recursive_mutex FSync;
  std::vector<TADLRegisteredDataSet*> FDataSets;
};

TADLDataSetRegistry& DataSetRegistry();

}  // namespace adl
