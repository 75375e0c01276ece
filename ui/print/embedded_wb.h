// TEmbeddedWB: the page view of the print preview. It shows one local HTML
// file and prints it; it is not a browser. It runs no scripts, follows no
// links and fetches nothing remote: the page and its images and style sheets
// load only from the page's own folder (and below), everything else stays
// empty. Its context menu offers only Copy and Select All; Ctrl+N does
// nothing.
//
// Go(path) shows the file and then reports its path through
// OnNavigateComplete. Print asks for a printer (a PDF file can be picked
// there) and prints with PrintOptions; PrintTo prints onto a printer set up
// by the caller. Close empties the view.
#pragma once

#include <functional>
#include <string>

#include "ui/controls/control.h"
#include "ui/print/html_paginator.h"

class QMenu;
class QPrinter;
class QTextBrowser;

namespace ui {

using TNavigateCompleteEvent = std::function<void(rtl::TPersistent* sender, const std::u16string& address)>;

class TEmbeddedWB : public TControl {
public:
  explicit TEmbeddedWB(rtl::TComponent* owner);
  const char* ClassName() const override { return "TEmbeddedWB"; }

  // False, and the view unchanged, when the path is not an existing file.
  bool Go(const std::u16string& path);
  // The file shown; empty before Go and after Close.
  const std::u16string& LocationURL() const { return FLocation; }
  // The page's text as shown (what scripts or markup left visible).
  std::u16string DocumentText() const;
  void Close();

  TPrintOptions PrintOptions;
  // Shows the print dialog; false when it was cancelled or nothing is shown.
  bool Print();
  // The header's "&w" is the title of the form the view sits on.
  TPrintReport PrintTo(QPrinter& printer) const;

  // The context menu at a point of the view (the caller owns it).
  QMenu* CreateContextMenu() const;

  TNavigateCompleteEvent OnNavigateComplete;

private:
  QTextBrowser* Browser() const;
  std::u16string FLocation;
};

}  // namespace ui
