// The application's message boxes: information, error, error naming the
// failing routine, and yes/no question. Each puts the product title into
// its caption and goes through the desktop layer's dialog service, modal to
// the application, with the focus handed back to the form that had it.
//
// The help context is taken for the callers' sake; every caller passes 0
// and no box offers Help.
#pragma once

#include <string>

namespace app::support {

// The caption of every box: the title of the first product whose key occurs
// in the lower-cased application title, else that lower-cased title itself
// (empty for an empty title, so the box shows the default caption of its
// kind).
std::u16string GetAppTitle();

void MsgInfo(const std::u16string& text, int helpContext);
void MsgError(const std::u16string& text, int helpContext);
// "Funktion: " + routine name + CR LF + text; the text alone when the
// routine name is empty.
void MsgErrorFunc(const std::u16string& functionName, const std::u16string& text, int helpContext);
// Yes and No (and Cancel with the flag); 6 for Yes, 7 for No, 2 for Cancel.
int MsgQuestion(const std::u16string& text, bool withCancel, int helpContext);

}  // namespace app::support
