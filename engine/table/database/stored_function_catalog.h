// TADLStoredFunctionCatalog: a database's stored functions as the SQL layer
// keeps them (names, SQL scripts, parsed functions, per-function headers),
// with what a store needs beyond the database data's view
// (TADLStoredFunctionManager): its lock, the changes without the lock, the
// header and the stream form. A memory database holds a catalogue as its
// manager; a disk database wraps one with its file (the storage layer's
// TADLDiskStoredFunctionManager), which takes the file's lock byte around
// each change, reloads the copy when the file's header moved on, and saves
// after each change.
//
// The SQL layer registers a TADLStoredFunctionCatalogFactory at engine
// start; CreateStoredFunctionCatalog asks it for a new catalogue. Without a
// factory a database has no stored functions: the database data's calls
// raise 12006 and their siblings.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/table/database/stored_function_manager.h"
#include "rtl/base/byte_io.h"

namespace rtl {
class TStream;
}

namespace adl {

class TADLDatabaseData;

// The catalogue's header: the number of functions and a counter raised by
// every change. A disk database keeps it (8 bytes) in its file's fixed
// area, where other processes look for changes.
struct TADLSFMHeader {
  static constexpr std::size_t Size = 8;
  int32_t Count = 0;
  uint32_t State = 0;

  constexpr void WriteFields(rtl::TByteWriter& writer) const {
    writer.Write<int32_t>(Count);
    writer.Write<uint32_t>(State);
  }
  void ReadFields(rtl::TByteReader& reader);
};

static_assert(rtl::StoredSizeOf<16>([](rtl::TByteWriter& w) { TADLSFMHeader{}.WriteFields(w); }) ==
              TADLSFMHeader::Size);

class TADLStoredFunctionCatalog : public TADLStoredFunctionManager {
public:
  // The catalogue's reader/writer lock. The public changes (the manager's
  // CreateStoredFunction ... AlterStoredFunctionRename) take it for writing
  // and call the Internal... forms.
  virtual void Lock(bool exclusive) = 0;
  virtual void Unlock() = 0;
  // The changes themselves, under the caller's lock: each checks that the
  // lists hold Header().Count entries, changes the catalogue, sets Count and
  // raises State by one (back to 0 at its wrap limit).
  virtual void InternalCreateStoredFunction(TADLBaseSession& session, std::u16string_view sqlScript) = 0;
  virtual void InternalCreateStoredFunction(TADLStoredFunction* storedFunction, std::u16string_view sqlScript) = 0;
  virtual void InternalDropStoredFunction(TADLBaseSession& session, std::u16string_view functionName) = 0;
  virtual void InternalAlterStoredFunction(TADLBaseSession& session, std::u16string_view functionName,
                                           std::u16string_view newSQLScript) = 0;
  virtual void InternalAlterStoredFunctionRename(TADLBaseSession& session, std::u16string_view functionName,
                                                 std::u16string_view newFunctionName) = 0;

  virtual TADLSFMHeader& Header() = 0;
  // Empties the lists; the header is left as it is.
  virtual void Clear() = 0;
  // The stream form at the stream's position: the header (unless
  // skipHeader), the names, the SQL scripts, the function headers.
  virtual void Save(rtl::TStream& stream, bool skipHeader) = 0;
  // Replaces the catalogue by the stream form at the stream's position and
  // parses every script. Counts and lengths are checked against the bytes
  // left before anything is allocated for them; data that is not a
  // catalogue raises.
  virtual void Load(rtl::TStream& stream, bool skipHeader) = 0;
};

// The service the SQL layer registers.
class TADLStoredFunctionCatalogFactory {
public:
  virtual ~TADLStoredFunctionCatalogFactory() = default;
  virtual std::unique_ptr<TADLStoredFunctionCatalog> CreateStoredFunctionCatalog(
      TADLDatabaseData& databaseData) const = 0;
};

// A new empty catalogue for databaseData from the registered factory;
// nullptr without one.
std::unique_ptr<TADLStoredFunctionCatalog> CreateStoredFunctionCatalog(TADLDatabaseData& databaseData);

}  // namespace adl
