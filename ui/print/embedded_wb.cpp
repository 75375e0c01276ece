/*
 * Shows a local HTML file in a text browser that loads resources from that file's folder and
 * below, and prints it. Go sets the permitted folder and then the source, after which the document
 * fetches itself and its images through loadResource. FLocation is empty while nothing is shown,
 * and Print relies on that.
 */
#include "ui/print/embedded_wb.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBrowser>

#include "ui/base/qt_text.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/forms/form.h"

namespace ui {

namespace {

class TLocalBrowser : public QTextBrowser {
public:
  TLocalBrowser() {
    // With both off, a clicked link does not replace the document or start another program.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
  }

  // The folder resources may come from; empty refuses them all.
  QString Root;

  // The document asks here first; a refusal answers an empty resource so
  // that it does not fall back to loading the file itself.
  QVariant loadResource(int type, const QUrl& name) override {
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (url.scheme() == u"data") return QTextBrowser::loadResource(type, url);
    if (!url.isLocalFile() || Root.isEmpty()) return QVariant(QByteArray());
    // The canonical path has links and ".." resolved, so the comparison sees the real place of the
    // file; it is empty for a file that does not exist.
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // The added slash ends the folder name: root /a/docs admits /a/docs/x.png but not
    // /a/docs2/x.png.
    if (path.isEmpty() || !path.startsWith(Root + u'/')) return QVariant(QByteArray());
    return QTextBrowser::loadResource(type, QUrl::fromLocalFile(path));
  }

  // The menu has no parent, so the caller must free it.
  QMenu* ReducedMenu() const {
    auto* menu = new QMenu;
    QAction* copy = menu->addAction(QStringLiteral("Copy"), this, &QTextBrowser::copy);
    copy->setEnabled(textCursor().hasSelection());
    menu->addAction(QStringLiteral("Select All"), this, &QTextBrowser::selectAll);
    return menu;
  }

protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    QMenu* menu = ReducedMenu();
    // popup returns at once, so the menu frees itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
  }

  void keyPressEvent(QKeyEvent* event) override {
    // A browser would open a new window here; this view stays as it is.
    if (event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_N)) return event->accept();
    QTextBrowser::keyPressEvent(event);
  }
};

}  // namespace

// The widget made here is what makes the casts to TLocalBrowser below valid.
TEmbeddedWB::TEmbeddedWB(rtl::TComponent* owner) : TControl(owner, new TLocalBrowser) {}

QTextBrowser* TEmbeddedWB::Browser() const { return static_cast<QTextBrowser*>(Widget()); }

bool TEmbeddedWB::Go(const std::u16string& path) {
  const QFileInfo file(ToQString(path));
  // A missing file or a folder leaves the present document and location untouched.
  if (!file.isFile()) return false;
  auto* browser = static_cast<TLocalBrowser*>(Browser());
  // Must precede setSource, which loads the document through loadResource; an empty or former root
  // would refuse it.
  browser->Root = file.canonicalPath();
  browser->setSource(QUrl::fromLocalFile(file.canonicalFilePath()), QTextDocument::HtmlResource);
  FLocation = FromQString(QDir::toNativeSeparators(file.absoluteFilePath()));
  if (OnNavigateComplete) Fire([&](rtl::TPersistent* sender) { OnNavigateComplete(sender, FLocation); });
  return true;
}

std::u16string TEmbeddedWB::DocumentText() const { return FromQString(Browser()->toPlainText()); }

void TEmbeddedWB::Close() {
  auto* browser = static_cast<TLocalBrowser*>(Browser());
  browser->clear();
  browser->Root.clear();
  FLocation.clear();
}

bool TEmbeddedWB::Print() {
  if (FLocation.empty()) return false;
  QPrinter printer(QPrinter::HighResolution);
  const bool chosen = RunDialog([&] {
    // The dialog writes the user's choices into the printer, which PrintTo then uses.
    QPrintDialog dialog(&printer, Widget()->window());
    return dialog.exec() == QDialog::Accepted;
  });
  if (!chosen) return false;
  PrintTo(printer);
  return true;
}

TPrintReport TEmbeddedWB::PrintTo(QPrinter& printer) const {
  // A view outside a form prints with an empty caption.
  TForm* form = OwningForm(Owner());
  return PrintDocument(*Browser()->document(), printer, PrintOptions, form != nullptr ? form->Caption() : u"",
                       FLocation);
}

QMenu* TEmbeddedWB::CreateContextMenu() const { return static_cast<TLocalBrowser*>(Browser())->ReducedMenu(); }

}  // namespace ui
