// TBits: a growable array of bits, all clear at first.
//
// Setting a bit at or beyond Size grows the array to hold it; reading one
// there, or any negative index, raises EBitsError "Bits index out of range".
// OpenBit gives the lowest clear bit (Size when all are set).
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/base/exceptions.h"

namespace rtl {

RTL_DECLARE_EXCEPTION(EBitsError, Exception)

class TBits {
public:
  int Size() const { return FSize; }
  // Shrinking drops the bits at and beyond newSize; growing adds clear bits.
  void SetSize(int newSize);
  bool Bits(int index) const;
  void SetBits(int index, bool value);
  int OpenBit() const;

private:
  std::vector<uint64_t> FWords;
  int FSize = 0;
};

}  // namespace rtl
