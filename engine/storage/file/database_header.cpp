/*
 * Loads the three stored headers from a byte reader. Each method takes its fields in the order in
 * which WriteFields put them out, because the bytes carry no field marks; order and widths must
 * change on both sides together. No value is checked here, the signature and version included.
 */
#include "engine/storage/file/database_header.h"

namespace adl {

void TADLDBHeader::ReadFields(rtl::TByteReader& reader) {
  reader.ReadBytes(Signature);
  Version = reader.Read<double>();
  PageSize = reader.Read<uint16_t>();
  HeaderSize = reader.Read<uint16_t>();
  ExtentPageCount = reader.Read<uint16_t>();
  MaxSessionCount = reader.Read<uint32_t>();
  ReservedSize = reader.Read<uint32_t>();
  CryptoHeader.LoadFromBytes(reader.ReadSpan(TADLCryptoHeader::Size).first<TADLCryptoHeader::Size>());
  FSMHeaderSize = reader.Read<uint8_t>();
  TLHeaderSize = reader.Read<uint8_t>();
  LockedBytesCount = reader.Read<uint8_t>();
  FUnicodeNames = reader.Read<uint8_t>();
}

void TADLFSMHeader::ReadFields(rtl::TByteReader& reader) {
  TotalPageCount = reader.Read<int32_t>();
  FreePageCount = reader.Read<int32_t>();
  State = reader.Read<uint32_t>();
}

void TADLTLHeader::ReadFields(rtl::TByteReader& reader) {
  TableCount = reader.Read<uint32_t>();
  State = reader.Read<uint32_t>();
  StatePageCount = reader.Read<uint32_t>();
}

}  // namespace adl
