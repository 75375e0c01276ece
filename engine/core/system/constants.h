// Engine-wide constants, start-up settings and process-wide flags.
//
// The constants are fixed. The few settings below them are written only by
// the engine's start (InitEngineCore) and read everywhere after it;
// EncryptionInUse goes from false to true once, from any thread, when the
// crypto layer first encrypts or decrypts with a cipher.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace adl {

inline constexpr uint32_t MaxTickCount = 4294967295u;

// Value hashing (typed values and SQL parameter lists).
inline constexpr uint32_t NullValueHash = 0x73B58EAF;
inline constexpr uint32_t ValueHashSeed = 0xDE3C6A08;
inline constexpr int32_t ValueHashByteSumLimit = 10;
inline constexpr uint32_t SQLParamsHashSeed = 0xF37ADE3B;

// Shape of the hash array: bytes of a hash value, its bits, and bytes of the
// reference from a bucket to its value block.
inline constexpr int32_t HashArrayHashSize = 4;
inline constexpr int32_t HashArrayHashBits = 32;
inline constexpr int32_t HashArrayBlockRefSize = 4;

// Milliseconds a reader/writer lock waits before it fails.
inline constexpr uint32_t LockWaitLimit = 40960;

inline constexpr int32_t MemoryPageSize = 4096;
inline constexpr int32_t TemporaryPageSize = 4096;
inline constexpr int32_t DefaultMemoryTableAllocBy = 1000;

// Cache-manager thread timing and release rules.
inline constexpr uint32_t CacheThreadPeriod = 10000;
inline constexpr uint32_t CacheThreadStep = 100;
inline constexpr int64_t CacheReleaseMemoryLimit = 20971520;
inline constexpr uint32_t CacheIdleTime = 3600000;

// Values at which change counters wrap to 0.
inline constexpr uint32_t MaxStateCounter32 = 4294967295u;
inline constexpr uint8_t MaxStateCounter8 = 255;

// The most session slots a database has: the most it can be created with,
// and the most its header may claim (each slot costs lock-file bytes).
inline constexpr uint32_t MaxSessionLimit = 1000000;

// The engine date value that stands for no date.
inline constexpr int32_t NullEngineDate = -2147483648;

// Shared literals.
inline constexpr std::array<uint8_t, 2> UnicodeBOM = {0xFF, 0xFE};
inline constexpr std::string_view LF = "\n";
inline constexpr std::string_view CR = "\r";
inline constexpr std::string_view CRLF = "\r\n";
inline constexpr std::u16string_view WideLF = u"\n";
inline constexpr std::u16string_view WideCR = u"\r";
inline constexpr std::u16string_view WideCRLF = u"\r\n";
inline constexpr std::u16string_view Tab = u"\t";
inline constexpr std::u16string_view GUIDText = u"GUID";

// Start-up settings (see InitEngineCore).
//
// The first byte of the database file signature is filled in at start, so
// that the program image never holds the four signature bytes together.
inline std::array<uint8_t, 4> DatabaseFileSignature = {0x00, 0x44, 0x4C, 0x35};
// Pages a temporary page manager keeps in memory before it spills to a
// temporary stream; InitMemoryManager sets it from the free memory.
inline int32_t MaxMemoryPageCount = 1000;
// Internal files larger than this are stored compressed.
inline int32_t InternalFileCompressionThreshold = 0;
inline int32_t MaxSessionCount = 2;

// Set by the crypto layer; while set, secrets and buffers are wiped before
// they are freed and temporary files are encrypted.
inline std::atomic<bool> EncryptionInUse{false};
// The platform offers the NT family's file locking; read by the database
// file's byte locks.
inline bool IsWindowsNT = false;

// The operation that last changed a table's state counters (stored as one byte).
enum TADLLastTableOperation : uint8_t {
  ltoCreateTable,
  ltoInsert,
  ltoUpdate,
  ltoDelete,
  ltoCommit,
  ltoEmpty,
  ltoAddIndex,
  ltoDeleteIndex,
  ltoEmptyIndex,
  ltoAddForeignKey,
  ltoDeleteConstraint,
  ltoRenameReferencedTableName,
  ltoRename,
  ltoRenameField,
  ltoSetAutoInc,
  ltoCreateView,
};

inline constexpr std::array<std::u16string_view, 16> LastTableOperationNames = {
    u"CREATE TABLE",  u"INSERT",          u"UPDATE",
    u"DELETE",        u"COMMIT",          u"EMPTY TABLE",
    u"ADD INDEX",     u"DELETE INDEX",    u"EMPTY INDEX",
    u"ADD FOREIGN KEY", u"DROP CONSTRAINT", u"RENAME REFERENCED TABLE",
    u"RENAME TABLE",  u"RENAME FIELD",    u"SET AUTO-INC VALUE",
    u"CREATE VIEW"};

// Length of the longest operation name (the SQL processor pads to it).
inline constexpr int32_t MaxOperationNameLength = [] {
  std::size_t longest = 1;
  for (std::u16string_view name : LastTableOperationNames) longest = std::max(longest, name.size());
  return static_cast<int32_t>(longest);
}();

// The operation's name, or "UNKNOWN OPERATION" for a value above ltoCreateView.
std::u16string GetLastTableOperationName(uint8_t operation);

// Whether a system version belongs to the NT family: major 3; 4.0 on the NT
// platform; 5.0, 5.1, 5.2; 6.x; 7 and above.
bool IsNTFamilyVersion(uint32_t major, uint32_t minor, bool ntPlatform);
// Sets IsWindowsNT for the system we run on.
void DetectWindowsVersion();

}  // namespace adl
