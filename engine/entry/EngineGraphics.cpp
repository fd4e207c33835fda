#include "engine/entry/EngineGraphics.h"

#include "engine/gfx/GfxFunctionTable.h"

// The graphics front end has no start of its own yet: the dummy API fills the function table, so that every
// drawing call returns at once.
void engStartGraphics(INDEX) { gfxSetDummyAPI(GFX_API_NULL); }
