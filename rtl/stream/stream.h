// TStream: the abstract byte stream with 64-bit size and position.
//
// Read and Write move at most `count` bytes and return how many moved;
// ReadBuffer and WriteBuffer raise EReadError / EWriteError when fewer than
// asked moved. A stream is used by one thread at a time.
#pragma once

#include <cstdint>

#include "rtl/base/exceptions.h"

namespace rtl {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

RTL_DECLARE_EXCEPTION(EStreamError, Exception)
RTL_DECLARE_EXCEPTION(EReadError, EStreamError)   // "Stream read error"
RTL_DECLARE_EXCEPTION(EWriteError, EStreamError)  // "Stream write error"

class TStream {
public:
  virtual ~TStream();

  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  // A position beyond a smaller new size moves to the new end.
  virtual void SetSize(int64_t newSize) = 0;
  virtual int64_t Size();

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }

  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies `count` bytes from source's position; 0 copies the whole source
  // from its start. Returns the bytes copied; a short source raises EReadError.
  int64_t CopyFrom(TStream& source, int64_t count);
};

}  // namespace rtl
