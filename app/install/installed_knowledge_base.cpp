#include "app/install/installed_knowledge_base.h"

#include "app/data/data_module.h"
#include "app/install/program_folder.h"
#include "app/sql/statement.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "rtl/base/scope_guard.h"
#include "rtl/file/file_system.h"
#include "rtl/file/file_text.h"

namespace app {
namespace {

// A name of its own, so that the program's database component can be open
// in the same process.
constexpr std::string_view kInstallDatabaseName = "ADLDB_WQT_INSTALL";

void RunScript(const std::u16string& fileName, const std::u16string& script) {
  adl::TADLDatabase database(nullptr);
  database.SetDatabaseName(kInstallDatabaseName);
  database.SetDatabaseFileName(fileName);
  SetKnowledgeBaseParams(database);
  database.CreateDatabase();
  database.Open();
  adl::TADLQuery query(nullptr);
  query.SetDatabaseName(kInstallDatabaseName);
  rtl::Finally([&] { ExecStatement(query, {script}); },
               [&] {
                 query.Close();
                 database.Close();
               });
}

}  // namespace

bool CreateInstalledKnowledgeBase(const std::u16string& programFolder) {
  const std::u16string dataFolder = WithTrailingSlash(programFolder) + u"Data/";
  const std::u16string target = dataFolder + std::u16string(kKnowledgeBaseFile);
  if (rtl::FileExists(target)) return false;
  const std::u16string script = rtl::ReadTextFile(dataFolder + std::u16string(kKnowledgeBaseScript)).Text;
  // A file left by an interrupted run is no knowledge base: it goes.
  const std::u16string building = target + u".new";
  if (rtl::FileExists(building)) rtl::DeleteFile(building);
  rtl::OnFailure([&] { RunScript(building, script); },
                 [&] {
                   if (rtl::FileExists(building)) rtl::DeleteFile(building);
                 });
  rtl::RenameFile(building, target);
  return true;
}

}  // namespace app
