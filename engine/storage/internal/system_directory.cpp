/*
 * Keeps the list of system files in memory and moves it to and from an internal file as packed
 * items. A new database calls CreateDirectory, adds items with CreateFile and stores them with
 * SaveDirectory; an existing one calls LoadDirectory before any lookup. Adding and looking up
 * touch only FFileList, so an added item is lost unless SaveDirectory follows.
 */
#include "engine/storage/internal/system_directory.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/byte_io.h"
#include "engine/core/stream/stream_helpers.h"

namespace adl {
namespace {

constexpr uint16_t SystemDirectoryPageType = 5;

}  // namespace

// Field order must mirror WriteFields. An unlisted FileID value is kept as read.
void TADLSystemDirectoryListItem::ReadFields(rtl::TByteReader& reader) {
  FirstPageNo = reader.Read<int32_t>();
  FileID = static_cast<TADLDBFileType>(reader.Read<uint8_t>());
}

// Without direct access the handle owns a DataStream, which loading and saving dereference
// unchecked.
TADLSystemDirectory::TADLSystemDirectory(TADLDiskPageManager* pageManager)
    : LPageManager(pageManager),
      FHandle(std::make_unique<TADLInternalDBFile>(pageManager, SystemDirectoryPageType, -1, false, true, nullptr)) {}

TADLSystemDirectory::~TADLSystemDirectory() = default;

void TADLSystemDirectory::CreateDirectory() {
  FHandle->CreateFile(0, 0, dbstNone, 0);
  // LoadDirectory looks only at the fixed page, so a directory starting elsewhere could never be
  // found again.
  if (FHandle->StartPageNo() != SystemDirectoryPageNo)
    throw EADLException(30392, msg::SCreateSystemDirectory, {FHandle->StartPageNo(), SystemDirectoryPageNo});
}

void TADLSystemDirectory::LoadDirectory() {
  FHandle->OpenFile(SystemDirectoryPageNo);
  FHandle->ReadFile(0, dbstNone, 0);
  TADLMemoryStream& stream = *FHandle->DataStream();
  // Whole items only: 17 bytes give 3 items and leave 2 bytes unread.
  const int64_t count = stream.Size() / static_cast<int64_t>(TADLSystemDirectoryListItem::Size);
  if (count < 2) throw EADLException(10633, msg::SLoadSystemDirectory, {count, SystemDirectoryPageNo});
  std::vector<uint8_t> bytes(static_cast<std::size_t>(count) * TADLSystemDirectoryListItem::Size);
  StreamReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()), stream, 11833);
  TADLByteReader reader(bytes, 11833);
  FFileList.assign(static_cast<std::size_t>(count), {});
  for (TADLSystemDirectoryListItem& item : FFileList) item.ReadFields(reader);
}

void TADLSystemDirectory::SaveDirectory() {
  TADLMemoryStream& stream = *FHandle->DataStream();
  // Drops the previous content, so a shorter list leaves no old items behind.
  stream.Reset();
  std::vector<uint8_t> bytes(FFileList.size() * TADLSystemDirectoryListItem::Size);
  TADLByteWriter writer(bytes, 11834);
  for (const TADLSystemDirectoryListItem& item : FFileList) item.WriteFields(writer);
  StreamWriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()), stream, 11834);
  FHandle->WriteFile(0, dbstNone, 0);
}

void TADLSystemDirectory::CreateFile(TADLDBFileType fileType, int32_t firstPageNo) {
  // Duplicates are accepted, but lookup returns the earlier one.
  FFileList.push_back({firstPageNo, fileType});
}

int32_t TADLSystemDirectory::GetFileFirstPageNo(TADLDBFileType fileType) const {
  for (const TADLSystemDirectoryListItem& item : FFileList)
    if (item.FileID == fileType) return item.FirstPageNo;
  return -1;
}

}  // namespace adl
