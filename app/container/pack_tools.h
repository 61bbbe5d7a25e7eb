#pragma once
// The tools the program packs and exports notes with. The formula renderer
// answers through a future that may finish on the UI loop, while packing
// runs on a worker and wants each picture at once.
#include "app/container/fresh_pages.h"
#include "app/container/note_pack.h"

namespace plumwick {

// Formula pictures as the editor draws them, waited for where they are asked:
// on a worker it blocks; on the UI thread it runs the event loop meanwhile.
// A formula that cannot be drawn gives nothing.
FormulaPng renderedFormulaPng();

// Rendered formulas and the faces from the module's "fonts" folder, with the
// look the editor lays text boxes out by (it must outlive the packing).
PackTools packToolsFor(const textBox::Look& look);

}  // namespace plumwick
