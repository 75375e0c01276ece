// The PPM model of variant G: prediction by partial matching with
// information inheritance.
//
// Contexts up to the maximum order live in the sub-allocated memory, each
// with its symbols' frequencies sorted roughly by use, linked to its suffix
// (the context one order shorter). A symbol is coded in the longest context
// that holds it, escaping past the others with symbols already seen masked
// out. Contexts with one symbol ("binary") code it with adaptive
// probabilities indexed by its frequency, the size of the suffix and whether
// the last symbol was predicted well; escapes from larger contexts are
// estimated secondarily (SEE) from what similar contexts did. New contexts
// inherit an initial frequency from their suffix. When the memory or the text
// area runs out the model restarts from scratch: the root with all 256
// symbols and a chain of initial contexts up to the maximum order.
//
// The encoder and the decoder run the same code through CodeSymbol, so their
// models stay in step byte for byte. A model belongs to one codec call; it is
// not thread-safe.
#pragma once

#include <cstdint>

#include "engine/core/compress/ppm/sub_allocator.h"

namespace adl::ppm {

class Model {
public:
  // Starts the model of maxOrder (1 to 16) in `memory`, which it uses alone.
  Model(int maxOrder, SubAllocator& memory);

  // Codes one symbol: for the encoder the one it was given with SetSymbol
  // (-1 codes the end of data), for the decoder the next one in its input.
  // Returns the symbol, or -1 for the end of data.
  template <class Coder>
  int CodeSymbol(Coder& coder);

private:
  // Secondary escape estimation: the running sum of escape frequencies seen
  // in one class of contexts, its scale and the count until the scale grows.
  struct See {
    uint16_t Summ;
    uint8_t Shift;
    uint8_t Count;
  };

  template <class Coder>
  void CodeBinary(Coder& coder);
  template <class Coder>
  void CodeFirst(Coder& coder);
  template <class Coder>
  void CodeMasked(Coder& coder);
  See* MakeEscapeFrequency(uint32_t unmasked, uint32_t& escapeFrequency);
  void UpdateFirst(uint32_t state);
  void UpdateMasked(uint32_t state);
  void Rescale();
  void UpdateModel();
  uint32_t CreateSuccessors(bool skip);
  void RestartModel();
  void ClearMask();

  // Fields of contexts and states in the model memory; the offsets these
  // return are checked.
  uint32_t NumStats(uint32_t context) const;
  uint32_t Stats(uint32_t context, uint32_t numStats) const;
  uint32_t Suffix(uint32_t context) const;
  uint32_t SummFreq(uint32_t context) const;
  void SetSummFreq(uint32_t context, uint32_t value);
  uint32_t FindState(uint32_t stats, uint32_t numStats, uint8_t symbol) const;
  uint8_t Symbol(uint32_t state) const;
  uint8_t Freq(uint32_t state) const;
  void SetFreq(uint32_t state, uint32_t value);
  uint32_t Successor(uint32_t state) const;
  void SetState(uint32_t state, uint8_t symbol, uint8_t freq, uint32_t successor);
  void SwapStates(uint32_t a, uint32_t b);

  SubAllocator& FMemory;
  const int FMaxOrder;
  uint32_t FMinContext = 0;  // where coding of the next symbol starts
  uint32_t FMaxContext = 0;  // the longest context of the current position
  uint32_t FFoundState = 0;  // the state of the symbol just coded; 0 after an escape
  int FOrderFall = 0;        // how far the current order lies below the maximum
  uint32_t FNumMasked = 0;
  uint8_t FInitEsc = 0;
  uint8_t FPrevSuccess = 0;
  uint8_t FHiBitsFlag = 0;
  uint8_t FEscCount = 0;  // symbols whose mask equals it are masked
  uint8_t FCharMask[256] = {};
  uint16_t FBinSumm[128][16] = {};
  See FSee[25][16] = {};
};

}  // namespace adl::ppm
