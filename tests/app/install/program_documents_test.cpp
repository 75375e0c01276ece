// The documents the build prints for the program folder: the install step
// puts the quick-start guides and histories under their exact names (the
// names the help command and the about box form) into Doc/, and the icon
// and logo beside the program, each a file its reader takes.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace app {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(ProgramDocuments, TheInstallStepShipsThePrintedDocuments) {
  TempDir folder;
  const std::string command = std::string("'") + ADL_INSTALL_TOOL + "' '" + ADL_DATA_DIR + "' '" + folder.Path() +
                              "' '" + ADL_DOC_FOLDER + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : {"TalvoWQ_QuickStart_DE.pdf", "TalvoWQ_QuickStart_EN.pdf", "history_talvo_wq_DE.pdf",
                           "history_talvo_wq_en.pdf"}) {
    SCOPED_TRACE(name);
    const std::string pdf = Contents(folder.Path() + "/Doc/" + name);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("/Type /Page"), std::string::npos);
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  }
  EXPECT_FALSE(QImage(QString::fromStdString(folder.Path() + "/TalvoWQ.ico")).isNull());
  EXPECT_FALSE(QImage(QString::fromStdString(folder.Path() + "/Talvo_3_1.png")).isNull());
}

}  // namespace
}  // namespace app
