// The entry editor's category: the picker panel with the category tree and
// the path of the chosen category shown in the disabled field.
#include "app/data/data_module.h"
#include "app/forms/entry_form.h"
#include "app/lists/category_statements.h"
#include "app/lists/category_tree_fill.h"
#include "app/sql/statement.h"
#include "app/support/messages/message_boxes.h"
#include "engine/dataset/query/query.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/scope_guard.h"
#include "rtl/db/field/field.h"
#include "rtl/text/trim.h"
#include "ui/application/application.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/forms/form_rows.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"

namespace app {

void TfWQT::_ReadCat() {
  ui::TApplication& application = *ui::Application();
  const ui::TCursor saved = application.ScreenCursor();
  application.SetScreenCursor(ui::crHourGlass);
  rtl::Finally(
      [&] {
        try {
          // Only what an entry can be filed under is offered: no category
          // (the row above the categories, chosen for an entry without
          // one) and the stored categories. The main tree's list rows
          // (search results, all entries) are no place for an entry.
          FillCategoryPicker(*nxgCat2, *dm_WQT->qryCat, *dm_WQT->qryTmp2, *dm_WQT->qryTmp, sCatKey,
                             {LangText(u"MsgCatNotCategorized")});
        } catch (const rtl::Exception& e) {
          application.SetScreenCursor(saved);
          support::MsgErrorFunc(u"_ReadCat", LangText(u"MsgErrorReadWQCat") + u"\r\n" + e.Message(), 0);
        }
      },
      [&] { application.SetScreenCursor(saved); });
}

void TfWQT::_DoCat() {
  sedtKLCat->SetCaption(u"");
  try {
    sedtKLCat->SetCaption(CategoryPathText(*dm_WQT->qryTmp, *dm_WQT->qryTmp2, sCatKey));
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"_DoCat", LangText(u"MsgErrorReadWQCat2") + u"\r\n" + e.Message(), 0);
  }
}

void TfWQT::actGetCatExecute(rtl::TPersistent*) {
  _ReadCat();
  ui::PlaceFloating(*spnCat, 135, 239);
  spnCat->SetVisible(true);
  nxgCat2->SetFocus();
}

void TfWQT::actCatOKExecute(rtl::TPersistent*) {
  // The row of no category carries no key, and neither does a missing
  // selection (a category no longer in the tree): both leave the entry
  // without one.
  const int row = nxgCat2->SelectedRow();
  sCatKey = row >= 0 ? nxgCat2->Cell(kCategoryColKey, row) : u"";
  _DoCat();
  spnCat->SetVisible(false);
}

void TfWQT::actCatCancelExecute(rtl::TPersistent*) { spnCat->SetVisible(false); }

void TfWQT::actCatNewExecute(rtl::TPersistent*) {
  if (OnCatNew) OnCatNew();
  _ReadCat();
}

void TfWQT::actSubCatNewExecute(rtl::TPersistent*) {
  if (OnSubCatNew) OnSubCatNew();
  _ReadCat();
}

}  // namespace app
