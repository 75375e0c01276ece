// The local cursor as the table engine makes its cursors
// (TADLStorageCursors): index builds read a table's records through one,
// constraint checks open the partner tables' cursors with it.
#pragma once

namespace adl {

// Registers the local cursor as the engine's storage cursors; the storage's
// start calls it.
void RegisterLocalStorageCursors();

}  // namespace adl
