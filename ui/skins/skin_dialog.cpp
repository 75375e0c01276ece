/*
 * Lets the user choose a folder and then a skin, either a built-in one or a file found in that
 * folder. Callers reach the dialog through SkinDialog, and TScopedSkinDialog puts another
 * implementation in its place for a while. The request supplies the starting folder and skin and
 * is written back only on acceptance.
 */
#include "ui/skins/skin_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/base/qt_text.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/skins/built_in_looks.h"
#include "ui/skins/skin_file.h"

namespace ui {

namespace {

class TQtSkinDialog : public TSkinDialog {
public:
  bool Execute(TSkinDialogRequest& request) override {
    return RunDialog([&] { return Show(request); });
  }

private:
  static bool Show(TSkinDialogRequest& request) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Skin"));
    auto* folder = new QLineEdit(ToQString(request.Folder));
    auto* browse = new QPushButton(QStringLiteral("..."));
    auto* list = new QListWidget;
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* row = new QHBoxLayout;
    row->addWidget(folder, 1);
    row->addWidget(browse);
    // Installed on the dialog, so the widgets and the nested row added to it become the dialog's
    // and are deleted with it.
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);

    // Lists built-in skins before files and selects the request's skin again, not a row picked
    // since. If a file shares a built-in name, the later row ends up selected.
    const auto fill = [&] {
      list->clear();
      std::vector<std::u16string> names;
      for (int i = 0; i < BuiltInSkinCount; ++i) names.push_back(BuiltInSkinName(i));
      for (auto& name : SkinFilesIn(FromQString(folder->text()))) names.push_back(std::move(name));
      for (const auto& name : names) {
        list->addItem(ToQString(name));
        if (name == request.SkinName) list->setCurrentRow(list->count() - 1);
      }
    };
    fill();
    QObject::connect(folder, &QLineEdit::editingFinished, &dialog, fill);
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
      const QString chosen = QFileDialog::getExistingDirectory(&dialog, QString(), folder->text());
      if (chosen.isEmpty()) return;
      folder->setText(chosen);
      // setText does not emit editingFinished, so the list has to be refilled by hand.
      fill();
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // OK with no row selected counts as a cancel and leaves the request untouched.
    if (dialog.exec() != QDialog::Accepted || list->currentItem() == nullptr) return false;
    request.Folder = FromQString(folder->text());
    request.SkinName = FromQString(list->currentItem()->text());
    return true;
  }
};

// Returns the pointer by reference so that TScopedSkinDialog can replace it; the Qt dialog is the
// initial value.
TSkinDialog*& InForce() {
  static TQtSkinDialog qtDialog;
  static TSkinDialog* dialog = &qtDialog;
  return dialog;
}

}  // namespace

TSkinDialog& SkinDialog() { return *InForce(); }

TScopedSkinDialog::TScopedSkinDialog(TSkinDialog& dialog) : FPrevious(InForce()) { InForce() = &dialog; }

// Puts back what was in force at construction, so nested replacements must end in reverse order.
TScopedSkinDialog::~TScopedSkinDialog() { InForce() = FPrevious; }

}  // namespace ui
