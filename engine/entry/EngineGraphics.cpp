#include "engine/entry/EngineGraphics.h"

#include "engine/gfx/GfxStartup.h"

// The engine starts with the API of its choice (0: none, the dummy API); the application starts the graphics
// library for its window later.
void engStartGraphics(INDEX iAPI) {
  gfxStartAPI(GfxAPI(iAPI));
}
