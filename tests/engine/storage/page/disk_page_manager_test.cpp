// The disk page manager: the stored layout of a new file, older formats,
// databases behind other files, damaged headers, the file length,
// encrypted pages, and what a commit keeps in its undo file.
#include "engine/storage/page/disk_page_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/system/constants.h"
#include "engine/storage/file/file_faults.h"
#include "engine/storage/page/undo_file.h"
#include "support/storage_test_util.h"
#include "engine/table/page/page.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;

std::string ByteText(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

std::string PageFileSignature() { return std::string(DatabaseFileSignature.begin(), DatabaseFileSignature.end()); }

// The fresh header of a map page, and its data: the given first byte, then zeros.
std::string MapPage(int firstDataByte) {
  std::string page = "ADSP" + ByteText({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 0});
  page.push_back(static_cast<char>(firstDataByte));
  page.resize(4096, '\0');
  return page;
}

class DiskPageManagerTest : public ::testing::Test {
protected:
  test::TDiskDatabase DB;

  std::string Stored() { return ReadFileBytes(DB.Name); }
  // A page written and read back outside the cache.
  std::string WriteDataPage(const std::string& text) {
    TADLPage page(DB.PM.get(), nullptr);
    page.SetPageNo(DB.PM->DirectAddPage());
    DB.PM->InitPage(&page);
    std::memcpy(page.PageData().data(), text.data(), text.size());
    DB.PM->DirectWritePage(&page);
    return std::string(reinterpret_cast<const char*>(page.PageBuffer()), 4096);
  }
  std::string ReadPage(int32_t pageNo) {
    TADLPage page(DB.PM.get(), nullptr);
    page.SetPageNo(pageNo);
    page.AllocPageBuffer();
    DB.PM->DirectReadPage(&page);
    return std::string(reinterpret_cast<const char*>(page.PageBuffer()), 4096);
  }
};

TEST_F(DiskPageManagerTest, NewFileHasTheDocumentedBytes) {
  DB.Create(4096, 8);
  DB.PM->CloseDatabase();
  const std::string file = Stored();
  ASSERT_EQ(file.size(), 333u + 3 * 4096);
  std::string header = PageFileSignature() + ByteText({0, 0, 0, 0, 0, 0, 0x30, 0x40}) +  // 16.0
                       ByteText({0x00, 0x10, 0x2A, 0x01, 0x08, 0x00}) +          // 4096, 298, 8
                       ByteText({1, 0, 0, 0, 0, 0, 0, 0}) + std::string(268, '\0') + ByteText({12, 12, 3, 0xFF});
  EXPECT_EQ(file.substr(0, 298), header);
  EXPECT_EQ(file.substr(298, 12), ByteText({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(file.substr(310, 23), std::string(23, '\0'));  // table list, stored functions, lock bytes
  EXPECT_EQ(file.substr(333, 4096), MapPage(0x07));
  EXPECT_EQ(file.substr(333 + 4096, 4096), MapPage(0x01));
  EXPECT_EQ(file.substr(333 + 2 * 4096, 4096), MapPage(0x00));
}

TEST_F(DiskPageManagerTest, LayoutFollowsTheHeaderAndItsOffset) {
  DB.Create();
  EXPECT_EQ(DB.PM->OffsetToLockedBytes(), 330);
  EXPECT_EQ(DB.PM->OffsetToFirstPage(), 333);
  EXPECT_EQ(CodeOf([&] { DB.PM->GetPageOffset(-1); }), 10471);
  EXPECT_TRUE(DB.PM->IsSystemPage(6));
  EXPECT_FALSE(DB.PM->IsSystemPage(7));
  EXPECT_EQ(DB.PM->DirectAddPage(), 3);
  DB.PM->CloseDatabase();
  const std::string database = Stored();

  // The older format has no stored-function header.
  std::string old = database.substr(0, 322) + database.substr(330);
  std::string version = ByteText({0, 0, 0, 0, 0, 0, 0x14, 0x40});  // 5.0
  old.replace(4, 8, version);
  WriteFileBytes(DB.Name, old);
  DB.Reopen();
  EXPECT_EQ(DB.PM->OffsetToSFMHeader(), -1);
  EXPECT_EQ(DB.PM->OffsetToLockedBytes(), 322);
  EXPECT_EQ(DB.PM->OffsetToFirstPage(), 325);
  EXPECT_TRUE(DB.PM->IsSystemPage(5));
  EXPECT_FALSE(DB.PM->IsSystemPage(6));
  EXPECT_EQ(DB.PM->GetTotalPageCount(), 4);
  EXPECT_EQ(ReadPage(0).substr(0, 4), "ADSP");
  DB.PM->CloseDatabase();

  // An ordinary database file is not cut at its header: nothing would be left.
  WriteFileBytes(DB.Name, database);
  EXPECT_EQ(CodeOf([&] { DB.PM->RemoveDatabaseFromExe("", DB.Name); }), 11298);
  EXPECT_EQ(Stored(), database);

  // Behind other bytes, with a false signature in front.
  for (int junk : {5000, 4094}) {
    SCOPED_TRACE(junk);
    std::string front(junk, 'x');
    front.replace(10, 4, PageFileSignature());
    WriteFileBytes(DB.Name, front + database);
    DB.Reopen(false);
    EXPECT_EQ(DB.PM->OffsetToDBHeader(), junk);
    EXPECT_EQ(DB.PM->OffsetToFirstPage(), junk + 333);
    EXPECT_EQ(ReadPage(1), database.substr(333 + 4096, 4096));
    DB.PM->CloseDatabase();
    EXPECT_EQ(Stored(), front + database);
    EXPECT_TRUE(DB.PM->IsArdavelDatabaseFile("", DB.Name));
    DB.PM->RemoveDatabaseFromExe("", DB.Name);
    EXPECT_EQ(Stored(), front);
    EXPECT_FALSE(DB.PM->IsArdavelDatabaseFile("", DB.Name));
  }
}

// Header fields that cannot describe a database are refused at open.
TEST_F(DiskPageManagerTest, DamagedHeadersAreRefused) {
  DB.Create(128, 4);
  DB.PM->CloseDatabase();
  const std::string good = Stored();
  struct Case {
    int Offset;
    std::string Bytes;
    int32_t Code;
  };
  for (const Case& c : std::initializer_list<Case>{
           {12, ByteText({21, 0}), 10639},                                  // no room for data
           {12, ByteText({0, 0}), 10639},
           {16, ByteText({0, 0}), 10639},                                   // extent 0
           {16, ByteText({5, 0}), 10639},                                   // extent does not fit a PFS page
           {12, ByteText({0x15, 0x40, 0x2A, 0x01, 0x00, 0x80}), 10639},     // region beyond 2^31 pages
           {14, ByteText({10, 0}), 10639},                                  // header size
           {18, ByteText({0, 0, 0, 0}), 10639},                             // no session slot
           {18, ByteText({0x00, 0xC2, 0xEB, 0x0B}), 10639},                 // 200,000,000 slots
           {296, ByteText({1}), 10639},                                     // lock bytes
           {298, ByteText({0, 0, 0, 0}), 10639},                            // page count
           {298, ByteText({0xD0, 0x07, 0, 0}), 10639},                      // past the map pages in the file
           {298, ByteText({0, 0, 0, 0x70}), 10639},
           {302, ByteText({0xFF, 0xFF, 0xFF, 0xFF}), 10639},                // free count
           {4, ByteText({0, 0, 0, 0, 0, 0, 0xF8, 0x7F}), 10637},            // version NaN
           {286, ByteText({99}), 10027},                                    // unknown cipher
       }) {
    std::string damaged = good;
    damaged.replace(c.Offset, c.Bytes.size(), c.Bytes);
    WriteFileBytes(DB.Name, damaged);
    EXPECT_EQ(CodeOf([&] { DB.Reopen(); }), c.Code) << c.Offset;
  }
  WriteFileBytes(DB.Name, std::string(5000, 'x'));
  EXPECT_EQ(CodeOf([&] { DB.Reopen(); }), 11289);
}

// The length is put right at open, but pages the map shows in use are
// never cut off.
TEST_F(DiskPageManagerTest, FileLengthFollowsThePageCount) {
  DB.Create();
  WriteDataPage("kept");
  DB.PM->CloseDatabase();
  const std::string database = Stored();
  WriteFileBytes(DB.Name, database + std::string(5000, 'z'));
  DB.Reopen();
  EXPECT_EQ(Stored(), database);
  DB.PM->CloseDatabase();
  // A page in use cut short is refused, and the file keeps its length.
  const std::string cut = database.substr(0, database.size() - 100);
  WriteFileBytes(DB.Name, cut);
  EXPECT_EQ(CodeOf([&] { DB.Reopen(); }), 10639);
  DB.PM->CloseDatabase();
  EXPECT_EQ(Stored(), cut);
  WriteFileBytes(DB.Name, database);
  // A page count too small for the pages in use: nothing is cut.
  std::string damaged = database;
  damaged[298] = 3;
  WriteFileBytes(DB.Name, damaged);
  DB.Reopen();
  DB.PM->CloseDatabase();
  EXPECT_EQ(Stored().size(), database.size());
}

// A long tail past the page count is judged from the map bitmaps stored in
// it, read in large blocks: a few reads, not one for each page.
TEST_F(DiskPageManagerTest, ALongTailIsJudgedInFewReads) {
  DB.Create(128, 4);  // 856 pages a PFS page
  DB.PM->CloseDatabase();
  const std::string database = Stored();
  constexpr int32_t TailPages = 40000;
  for (const bool markedPage : {false, true}) {
    SCOPED_TRACE(markedPage);
    std::string file = database + std::string(std::size_t{TailPages} * 128, '\0');
    // Page 34245 in use, in the bitmap of the PFS page 34240.
    if (markedPage) file[333 + 34240 * 128 + 21] = 1 << 5;
    WriteFileBytes(DB.Name, file);
    TADLFileFaults faults;
    DatabaseFileFaults = &faults;
    DB.Reopen();
    DatabaseFileFaults = nullptr;
    EXPECT_LT(faults.Reads, 100);
    EXPECT_EQ(Stored().size(), markedPage ? file.size() : database.size());
    DB.PM->CloseDatabase();
  }
}

// A range of pages read for the cache: the pages wanted get what each page
// read alone gets, those not wanted are passed over; a plain store reads the
// range at once, an encrypted one page by page.
TEST_F(DiskPageManagerTest, ARangeOfPagesIsReadAtOnceWhenPlain) {
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted);
    test::TDiskDatabase db;
    if (encrypted) {
      db.PM->CryptoInfo().CryptoAlgorithm = craRijndael_128;
      db.PM->CryptoInfo().CryptoMode = acmCBC;
      db.PM->CryptoInfo().Password = "a secret";
    }
    db.Create();
    std::vector<std::string> written;
    int32_t firstPageNo = -1;
    for (const char* text : {"first", "second", "third", "fourth"}) {
      TADLPage page(db.PM.get(), nullptr);
      page.SetPageNo(db.PM->DirectAddPage());
      if (firstPageNo < 0) firstPageNo = page.PageNo();
      ASSERT_EQ(page.PageNo(), firstPageNo + static_cast<int32_t>(written.size()));
      db.PM->InitPage(&page);
      std::memcpy(page.PageData().data(), text, std::strlen(text));
      db.PM->DirectWritePage(&page);
      written.emplace_back(reinterpret_cast<const char*>(page.PageBuffer()), 4096);
    }
    std::vector<std::unique_ptr<TADLPage>> pages;
    std::vector<TADLPage*> range;
    for (int32_t i = 0; i < 4; ++i) {
      if (i == 1) {
        range.push_back(nullptr);
        continue;
      }
      pages.push_back(std::make_unique<TADLPage>(db.PM.get(), nullptr));
      pages.back()->SetPageNo(firstPageNo + i);
      pages.back()->AllocPageBuffer();
      range.push_back(pages.back().get());
    }
    TADLFileFaults faults;
    DatabaseFileFaults = &faults;
    db.PM->DirectReadPages(range);
    DatabaseFileFaults = nullptr;
    EXPECT_EQ(faults.Reads, encrypted ? 3 : 1);
    for (int32_t i : {0, 2, 3})
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(range[i]->PageBuffer()), 4096), written[i]) << i;
    // A plain range that runs past the end of the file raises.
    if (!encrypted) {
      TADLPage* const pastEnd[] = {range[3], nullptr};
      EXPECT_EQ(CodeOf([&] { db.PM->DirectReadPages(pastEnd); }), 11673);
    }
  }
}

TEST_F(DiskPageManagerTest, EncryptedPagesAreStoredEncryptedAndReadPlain) {
  EncryptionInUse = false;
  DB.PM->CryptoInfo().CryptoAlgorithm = craRijndael_128;
  DB.PM->CryptoInfo().CryptoMode = acmCBC;
  DB.PM->CryptoInfo().Password = "a secret";
  DB.Create();
  EXPECT_TRUE(EncryptionInUse);
  const std::string written = WriteDataPage("plain text of a page");
  DB.PM->CloseDatabase();
  const std::string file = Stored();
  // Map pages stay plain (their unset header bytes hold the fill byte).
  EXPECT_EQ(file.substr(333, 12), MapPage(0x0F).substr(0, 12));
  EXPECT_EQ(file.substr(333 + 16, 2), MapPage(0x0F).substr(16, 2));
  EXPECT_EQ(file.substr(333 + 21, 4075), MapPage(0x0F).substr(21));
  EXPECT_EQ(file.find("plain text"), std::string::npos);
  EXPECT_EQ(file.find("ADSP", 333 + 3 * 4096), std::string::npos);

  auto reopen = [&](const char* password, bool doNotCheck) {
    DB.PM = std::make_unique<TADLDiskPageManager>(TADLLockParams{});
    DB.PM->CryptoInfo().Password = password;
    bool readOnly = false;
    DB.PM->OpenDatabase("", DB.Name, readOnly, true, doNotCheck);
  };
  reopen("a secret", false);
  EXPECT_EQ(ReadPage(3), written);
  EXPECT_EQ(CodeOf([&] { reopen("wrong", false); }), 10712);
  reopen("wrong", true);
  EXPECT_EQ(DB.PM->GetTotalPageCount(), 4);

  // Opening a plain database leaves the flag set.
  test::TDiskDatabase plain;
  plain.Create();
  plain.Reopen();
  EXPECT_TRUE(EncryptionInUse);
}

// A commit keeps only the bytes each write of a page changes, as stored
// before that write: two far apart in one page, nothing of a page written
// unchanged, and the same page changed again elsewhere by a second apply.
// A writer gone before the commit completes is taken back whole at the
// next open, every page byte for byte.
TEST_F(DiskPageManagerTest, AnInterruptedCommitKeepsTheChangedBytesAndIsTakenBackWhole) {
  DB.Create();
  const std::string first = WriteDataPage("first page");
  const std::string second = WriteDataPage("second page");
  // A new file hands its pages out in order, after its map pages.
  int32_t firstNo = 0;
  while (ReadPage(firstNo) != first) ++firstNo;
  ASSERT_EQ(ReadPage(firstNo + 1), second);
  const auto pageWith = [&](int32_t pageNo, const std::string& bytes) {
    auto page = std::make_unique<TADLPage>(DB.PM.get(), nullptr);
    page->SetPageNo(pageNo);
    page->AllocPageBuffer();
    std::memcpy(page->PageBuffer(), bytes.data(), bytes.size());
    return page;
  };
  const auto apply = [&](std::vector<std::pair<std::string, std::string>> changes) {
    std::vector<std::unique_ptr<TADLPage>> images, pages;
    std::vector<TADLStoredImage> noted;
    std::vector<TADLPage*> run;
    for (std::size_t i = 0; i < changes.size(); ++i) {
      images.push_back(pageWith(firstNo + static_cast<int32_t>(i), changes[i].first));
      pages.push_back(pageWith(firstNo + static_cast<int32_t>(i), changes[i].second));
      noted.push_back({images.back().get(), pages.back().get()});
      run.push_back(pages.back().get());
    }
    DB.PM->NoteStoredImages(noted);
    DB.PM->DirectWritePages(run);
  };
  std::string once = first;
  once[40] = 'X';
  once[4000] = 'Y';
  std::string twice = once;
  twice[2000] = 'Z';
  DB.PM->BeginCommitWrites();
  apply({{first, once}, {second, second}});
  apply({{once, twice}});
  ASSERT_EQ(ReadPage(firstNo), twice);
  const std::vector<std::u16string> undoFiles = TADLUndoFile::FilesOf(DB.Name);
  ASSERT_EQ(undoFiles.size(), 1u);
  // Three records of a byte each beside their heads: no page image.
  const std::string undo = ReadFileBytes(undoFiles[0]);
  EXPECT_LT(undo.size(), 300u) << undo.size();
  // The writer's files as it leaves them, under a name no live process owns.
  test::TDiskDatabase copy;
  WriteFileBytes(copy.Name, Stored());
  WriteFileBytes(copy.Name + u".undo.1", undo);
  DB.PM->EndCommitWrites();
  // The open takes the commit back.
  copy.Reopen();
  TADLPage page(copy.PM.get(), nullptr);
  for (const auto& [pageNo, expected] : {std::pair{firstNo, first}, std::pair{firstNo + 1, second}}) {
    page.SetPageNo(pageNo);
    page.AllocPageBuffer();
    copy.PM->DirectReadPage(&page);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(page.PageBuffer()), 4096), expected) << pageNo;
  }
  EXPECT_TRUE(TADLUndoFile::FilesOf(copy.Name).empty());
}

}  // namespace
}  // namespace adl
