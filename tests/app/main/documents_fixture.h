// The documents of an entry in tests: the main window's fixture knowledge
// base with document rows added through the program's own connection, files
// to add outside the program folder, and the shell that records what it was
// asked to open instead of opening it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "list_window_fixture.h"
#include "app/sql/sql_values.h"
#include "app/sql/statement.h"
#include "engine/dataset/query/query.h"
#include "support/hostile_texts.h"
#include "support/recording_shell.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_open.h"

namespace app::test {

// Runs `act` from the event loop once `ready` holds. A form's first
// activation may run a nested event loop of its own; polling, unlike a
// wait, never blocks inside it.
inline void WhenReady(std::function<bool()> ready, std::function<void()> act) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, ready = std::move(ready), act = std::move(act)] {
    if (!ready()) return;
    poll->stop();
    poll->deleteLater();
    act();
  });
  poll->start(5);
}

struct TDocumentRow {
  std::u16string Key;
  std::u16string Entry;
  std::u16string Name;
  std::u16string Path;
  std::u16string Original;
  bool Imported = false;
};

class DocumentsTest : public ListWindowTest {
protected:
  // A file outside the program folder with these bytes.
  std::u16string Outside(const std::string& name, const std::string& bytes = "data") {
    const std::u16string path = Files.File(name);
    std::filesystem::create_directories(std::filesystem::path(rtl::WideToUtf8(path)).parent_path());
    WriteFileBytes(path, bytes);
    return path;
  }
  std::u16string DocumentsFolder() const { return Folder->Path() + u"/Documents/"; }

  void AddDocument(const TDocumentRow& row) {
    ExecStatement(*Data->qryTmp,
                  {u"INSERT INTO Documents ", u"(DO_KEY, KL_KEY, DO_Name, DO_Path, DO_PathOriginal, DO_Imported, DO_Desc) ",
                   u"VALUES (" + QuotedStr(row.Key) + u", " + QuotedStr(row.Entry) + u", " + QuotedStr(row.Name) +
                       u", " + QuotedStr(row.Path) + u", " + QuotedStr(row.Original) + u", " + SqlBool(row.Imported) +
                       u", " + QuotedStr(u"") + u")"});
  }
  // One column of the entry's documents by name.
  std::vector<std::u16string> DocumentColumn(const std::u16string& entry, std::u16string_view field) {
    return Column({u"SELECT * FROM Documents ", u"WHERE KL_KEY = " + QuotedStr(entry) + u" ", u"ORDER BY DO_Name"},
                  field);
  }
  std::u16string DocCount(const std::u16string& entry) {
    const auto counts = Column({u"SELECT * FROM Knowledge ", u"WHERE KL_KEY = " + QuotedStr(entry)}, u"KL_DocCount");
    return counts.empty() ? u"<no entry>" : counts.front();
  }

  // What the shell was asked to open, as the address of a local file.
  static std::string FileUrl(const std::u16string& path) {
    return QUrl::fromLocalFile(QString::fromStdU16String(path)).toString().toStdString();
  }

  TempDir Files;
  ui::test::RecordingShell Shell;
  ui::TScopedShellService ShellScope{Shell};
};

// The texts of the shared hostile table that fit a document's name: one
// line, at most 80 characters.
inline std::vector<std::u16string> HostileNames() {
  std::vector<std::u16string> names;
  for (const std::u16string& text : HostileTexts())
    if (text.size() <= 80 && text.find_first_of(u"\r\n") == std::u16string::npos) names.push_back(text);
  return names;
}

}  // namespace app::test
