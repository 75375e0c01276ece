// TsStatusBar: a row of panels (text, width, alignment), each at least its
// width wide and wider where its text needs it, the last reaching to the
// end of the bar, or one simple text across the bar while
// SimplePanel is set. A click reports the panel under
// the mouse (-1 outside every panel); hovering is reported through the
// control's OnMouseEnter and OnMouseLeave.
#pragma once

#include <string>
#include <vector>

#include "ui/controls/control.h"

namespace ui {

class TsStatusBar : public TControl {
public:
  explicit TsStatusBar(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsStatusBar"; }

  int PanelCount() const { return int(FPanels.size()); }
  // Returns the new panel's index.
  int AddPanel(const std::u16string& text, int width, TAlignment alignment = taLeftJustify);
  std::u16string PanelText(int index) const;
  void SetPanelText(int index, const std::u16string& text);
  int PanelWidth(int index) const;
  void SetPanelWidth(int index, int width);
  void SetPanelAlignment(int index, TAlignment alignment);

  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool simple);
  std::u16string SimpleText() const;
  void SetSimpleText(const std::u16string& text);

  // The panel at an x position within the bar; -1 for none.
  int PanelAt(int x) const;
  int ClickedPanel() const { return FClickedPanel; }

  // Called by the bar's widget only.
  void Clicked(int x);

private:
  QLabel* Panel(int index) const;

  std::vector<QLabel*> FPanels;  // owned by the widget
  QLabel* FSimple;               // owned by the widget
  bool FSimplePanel = false;
  int FClickedPanel = -1;
};

}  // namespace ui
