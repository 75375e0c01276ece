// The program's start: RunTalvoWQ is all `main` does. It starts the engine,
// makes the application object unless one exists already (a test's), the
// icon module, the database module and the main window in this order, runs
// the event loop until the main window closes, frees what it made in the
// reverse order and stops the engine. A failure while the modules or the
// window are made is shown the way the application shows any exception, and
// the program ends.
#pragma once

#include <string>

namespace app {

// Returns the program's exit code. `programFolder` is where the program
// finds its files (the folder of its executable).
int RunTalvoWQ(const std::u16string& programFolder);

}  // namespace app
