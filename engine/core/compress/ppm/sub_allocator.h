// The PPM model's memory: one zero-filled block per codec call.
//
// The first 196608 bytes are the text area, where the model appends the bytes
// it has seen so that states not yet expanded into contexts can point at what
// followed them. Above it lie 12-byte units, handed out in 38 size classes
// (1, 2, 3, 4, 6, 8, 10, 12, 15, 18, 21, 24 units, then every fourth count up
// to 128): new state arrays grow upwards from the bottom, new contexts
// downwards from the top, freed blocks go to one free list per class, and
// when the middle runs dry the free blocks are glued together and split
// again, and finally units are taken from the unused end of the text area.
// Running out of all of that answers 0, on which the model restarts.
//
// Everything inside is addressed by 32-bit offsets from the block's start
// (0 is no block); the model reads and writes fields through the accessors
// below and checks every offset it takes from the memory itself before use
// (Context, States, TextByte), so even a model gone wrong stays inside the
// block. One allocator belongs to one codec call; it is not thread-safe.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/compress/ppm/fault.h"

namespace adl::ppm {

class SubAllocator {
public:
  static constexpr uint32_t UnitSize = 12;
  static constexpr uint32_t TextAreaSize = 196608;
  static constexpr uint32_t StateSize = 6;
  static constexpr int NumIndexes = 38;  // size classes

  // Takes memoryMB MiB zero-filled from the heap; false when it cannot be had.
  bool Allocate(uint32_t memoryMB);
  // Forgets every block: empty free lists, the text back at its start.
  void Reset();

  uint32_t AllocContext();
  // A block of `units` (1 to 128) units.
  uint32_t AllocUnits(uint32_t units);
  // Makes room for one more unit behind a block of oldUnits, moving it when
  // its class changes (0 when no memory is left; the old block is kept then).
  uint32_t ExpandUnits(uint32_t block, uint32_t oldUnits);
  uint32_t ShrinkUnits(uint32_t block, uint32_t oldUnits, uint32_t newUnits);
  void FreeUnits(uint32_t block, uint32_t units);

  // The text: the position of the next byte and the lower end of the units,
  // which only moves down when units are taken from the text area.
  uint32_t Text() const { return FText; }
  void SetText(uint32_t position) { FText = position; }
  uint32_t UnitsStart() const { return FUnitsStart; }

  // Checked offsets: a context (one unit), `count` states, a text byte.
  uint32_t Context(uint32_t offset) const {
    if (offset == 0 || offset > FSize - UnitSize) throw Fault{};
    return offset;
  }
  uint32_t States(uint32_t offset, uint32_t count) const {
    if (offset == 0 || offset > FSize || count * StateSize > FSize - offset) throw Fault{};
    return offset;
  }
  uint8_t TextByte(uint32_t offset) const {
    if (offset >= FSize) throw Fault{};
    return FBase[offset];
  }

  uint8_t Byte(uint32_t at) const { return FBase[at]; }
  uint16_t Word(uint32_t at) const {
    uint16_t v;
    std::memcpy(&v, FBase + at, sizeof v);
    return v;
  }
  uint32_t Ref(uint32_t at) const {
    uint32_t v;
    std::memcpy(&v, FBase + at, sizeof v);
    return v;
  }
  void SetByte(uint32_t at, uint8_t v) { FBase[at] = v; }
  void SetWord(uint32_t at, uint16_t v) { std::memcpy(FBase + at, &v, sizeof v); }
  void SetRef(uint32_t at, uint32_t v) { std::memcpy(FBase + at, &v, sizeof v); }
  void Copy(uint32_t to, uint32_t from, uint32_t bytes) { std::memmove(FBase + to, FBase + from, bytes); }

private:
  struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
  };

  void InsertNode(uint32_t block, int index);
  uint32_t RemoveNode(int index);
  void SplitBlock(uint32_t block, int oldIndex, int newIndex);
  void GlueFreeBlocks();
  uint32_t AllocUnitsRare(int index);

  std::unique_ptr<uint8_t, FreeDeleter> FMemory;
  uint8_t* FBase = nullptr;
  uint32_t FSize = 0;      // the whole block, the end-of-units mark included
  uint32_t FUnitsEnd = 0;  // the end of the last whole unit
  uint32_t FText = 0;
  uint32_t FUnitsStart = 0;
  uint32_t FLoUnit = 0;
  uint32_t FHiUnit = 0;
  int FGlueCount = 0;
  uint32_t FFreeList[NumIndexes] = {};
};

}  // namespace adl::ppm
