#include "app/data/icon_module.h"

#include <QIcon>
#include <QPixmap>
#include <QStandardPaths>
#include <QStringList>

#include "app/data/icon_drawings.h"
#include "ui/controls/image_list.h"

namespace app {

TdmImg24Icons* dmImg24Icons = nullptr;

namespace {

// The freedesktop name of each image the program shows, looked up in the
// desktop's icon theme. An index missing here, or a name the theme lacks,
// keeps its drawing (icon_drawings.h) or the placeholder.
struct TThemedIcon {
  int Index;
  const char* Name;
};
constexpr TThemedIcon kThemedIcons[] = {
    {0, "application-exit"},       {1, "document-save"},     {3, "window-close"},
    {7, "go-up"},                  {8, "go-down"},           {9, "go-first"},
    {10, "go-previous"},           {11, "go-next"},          {12, "go-last"},
    {16, "view-refresh"},          {23, "document-new"},     {24, "document-open"},
    {26, "edit-delete"},           {27, "document-print"},   {28, "preferences-system"},
    {29, "edit-copy"},             {31, "edit-paste"},       {36, "edit-find"},
    {37, "help-browser"},          {39, "help-about"},       {74, "mail-message-new"},
    {98, "accessories-text-editor"}, {179, "accessories-dictionary"}, {187, "application-exit"},
};

// The maintained theme Debian installs with the program, used when the
// desktop's own theme (or none, as on the offscreen platform) lacks the
// program's icons.
constexpr const char* kProgramIconTheme = "Adwaita";

void UseIconTheme() {
  // Platforms without a desktop theme (offscreen, a bare X server) search
  // no system folder for themes.
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                         QStandardPaths::LocateDirectory))
    if (!paths.contains(folder)) paths.append(folder);
  QIcon::setThemeSearchPaths(paths);
  if (!QIcon::hasThemeIcon(QStringLiteral("document-new"))) QIcon::setThemeName(QString::fromLatin1(kProgramIconTheme));
}

QIcon ThemedIcon(int index) {
  for (const TThemedIcon& themed : kThemedIcons)
    if (themed.Index == index) return QIcon::fromTheme(QString::fromLatin1(themed.Name));
  return {};
}

}  // namespace

TdmImg24Icons::TdmImg24Icons(rtl::TComponent* owner) : rtl::TComponent(owner) {
  SetName(u"dmImg24Icons");
  sailGoogle = Create<ui::TImageList>(this);
  sailGoogle->SetName(u"sailGoogle");
  UseIconTheme();
  for (int index = 0; index < kIconCount; ++index) {
    if (const QIcon themed = ThemedIcon(index); !themed.isNull()) {
      sailGoogle->Add(themed);
      continue;
    }
    QPixmap pixmap(kIconSize, kIconSize);
    if (!DrawIcon(index, pixmap)) DrawPlaceholderIcon(pixmap);
    sailGoogle->Add(QIcon(pixmap));
  }
  if (dmImg24Icons == nullptr) dmImg24Icons = this;
}

TdmImg24Icons::~TdmImg24Icons() {
  if (dmImg24Icons == this) dmImg24Icons = nullptr;
}

}  // namespace app
