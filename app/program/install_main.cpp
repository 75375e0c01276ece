// The build's install step: lays out the program folder from the shipped
// data folder (and from the folders of files the build made) and makes its
// knowledge base when it has none.
//   TalvoWQInstall <data folder> <program folder> [<made files folder>...]
#include <cstdio>
#include <exception>

#include "app/install/installed_knowledge_base.h"
#include "app/install/program_folder.h"
#include "engine/dataset/system/engine_init.h"
#include "engine/sql/processor/sql_services.h"
#include "rtl/base/scope_guard.h"
#include "rtl/text/code_page.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <data folder> <program folder> [<made files folder>...]\n", argv[0]);
    return 2;
  }
  const std::u16string programFolder = rtl::Utf8ToWide(argv[2]);
  try {
    app::LayOutProgramFolder(rtl::Utf8ToWide(argv[1]), programFolder);
    for (int i = 3; i < argc; ++i) app::LayOutProgramFolder(rtl::Utf8ToWide(argv[i]), programFolder);
    adl::EngineInit(adl::RegisterSQLServices);
    const bool made = rtl::Finally([&] { return app::CreateInstalledKnowledgeBase(programFolder); },
                                   [] { adl::EngineDone(); });
    std::printf("%s\n", made ? "knowledge base made" : "knowledge base kept");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "install step failed: %s\n", e.what());
    return 1;
  }
}
