// TProtection: a coding object that can be chained to another one. The
// random generators are protections: used as one, a generator codes data with
// its output as a keystream and passes the data through the next object of
// its chain.
//
// Chains are held by counted references (shared_ptr) and can never close
// into a circle. A protection object is used by one thread at a time.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "rtl/text/code_page.h"
#include "rtl/stream/stream.h"

namespace adl {

enum TPAction : uint8_t { paEncode, paDecode, paScramble, paCalc, paWipe };
using TPActions = std::bitset<5>;  // indexed by TPAction

class TProtection;

// The process-wide progress event of CodeStream: the bytes coded so far of
// the bytes to code, then (0, 0) when the coding ends. Set it before other
// threads run; an empty event is not called.
using TProtectionProgress =
    std::function<void(TProtection& sender, int64_t current, int64_t maximal)>;
void SetProtectionProgress(TProtectionProgress event);

class TProtection {
public:
  explicit TProtection(std::shared_ptr<TProtection> protection = nullptr);
  TProtection(const TProtection&) = delete;
  TProtection& operator=(const TProtection&) = delete;
  virtual ~TProtection();

  virtual std::string_view ClassName() const;
  // not LibCRC16 started from 0x1234 over the class name.
  uint16_t Identity() const;

  const std::shared_ptr<TProtection>& Protection() const { return FProtection; }
  // Raises EProtection, keeping the old chain, when the new chain leads back
  // to this object.
  void SetProtection(std::shared_ptr<TProtection> value);
  // The actions this object applies; a new object has all five.
  TPActions Actions() const { return FActions; }
  void SetActions(TPActions value) { FActions = value; }

  // The base forwards these three to the next object of the chain.
  virtual void BeginCoding(TPAction action);
  virtual void EndCoding(TPAction action);
  virtual void CodeChunk(void* buffer, int32_t size, TPAction action);

  // BeginCoding, one CodeChunk, EndCoding (also when the chunk raises).
  // Returns size.
  virtual int32_t CodeBuffer(void* buffer, int32_t size, TPAction action);
  // Codes memory the way a stream is coded: one BeginCoding and EndCoding
  // around chunks of 4096 bytes.
  void CodeBytes(void* data, int32_t size, TPAction action);
  // Codes dataSize bytes from source's position (a negative size: the whole
  // source from position 0; at most what the source holds) and writes them
  // to dest (none: back where they came from); paCalc writes nothing.
  // The progress event hears of each chunk.
  virtual void CodeStream(rtl::TStream& source, rtl::TStream* dest, TPAction action,
                          int64_t dataSize);
  // Codes the whole source file into dest (created), or in place when dest is
  // blank or the same file; paCalc only reads the source.
  virtual void CodeFile(std::u16string_view source, std::u16string_view dest, TPAction action);
  // Codes the bytes of `source`; text in string format `format` (see
  // format/string_format.h) goes in for paDecode and comes out for other actions.
  virtual rtl::AnsiString CodeAnsiString(const rtl::AnsiString& source, TPAction action,
                                         int32_t format);

private:
  std::shared_ptr<TProtection> FProtection;
  TPActions FActions;
};

}  // namespace adl
