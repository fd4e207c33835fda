#pragma once
// Starting and stopping the graphics library. gfxStartup chooses the graphics API, lets its module fill the
// function table and start for the main window, and then makes what every later draw call relies on: the
// main canvas with its draw port, the built-in textures and the unit cube (GfxBuiltIns.h), the simple
// shaders, the occlusion-query pool and the services of "Group.GFX", and gives the texture and vertex-buffer
// resources their API objects again. gfxShutdown takes it all down and leaves the dummy API. The installer
// runs the software renderer in a window:
//
//   gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
//   ...
//   gfxShutdown();
//
// A graphics API module is "Bin/GfxOGL.module", "Bin/GfxD3D.module" or "Bin/GfxSWR.module", found through the
// dynamic loader (the software renderer is linked into the program); it exports "gfxStartupAPI", which fills
// all entries of the function table. Main thread only.

#include "core/base/Types.h"
#include "engine/gfx/GfxFunctionTable.h"

class CProfileNode;

// Width and height above 0 ask for full screen; GFX_API_CURRENT starts the API that is current again. A
// library that is running is shut down first. Throws a CSimpleException ("GfxAPI error: " and the reason)
// when the API cannot start; the dummy API is installed then.
void gfxStartup(GfxAPI eAPI, PIX pixWidth, PIX pixHeight, INDEX iBitsPerPixel, INDEX iReserved,
                INDEX iRefreshRate);
// Errors while stopping are logged and do not stop the shutdown.
void gfxShutdown();
// Fills the function table for an API: its module's for 1..3, the dummy API's for anything else. Throws the
// loader's exception for a module or entry point that is missing.
void gfxStartAPI(GfxAPI eAPI);
// The pixel program version (major x 10 + minor) for the current API; holds
// d3d_iMaxAllowedPixelProgramVersion to its range.
INDEX gfxGetPixelProgramVersion();

// The profile nodes "GfxAPI" (under the root) and "RenderedTextures" (under it), looked up by every
// gfxStartAPI, for the API modules.
extern CProfileNode *gfx_pprnGfxAPI;
extern CProfileNode *gfx_pprnRenderedTextures;

// The rendering code's call-outs for its registered shaders: a start runs shaInitShaders once the API runs
// (and after the texture and vertex-buffer resources have their API objects again), a shutdown runs
// shaEndShaders first, before anything is released. The rendering code sits above the front end, so it
// installs them at its start-up; an entry left empty is skipped.
struct GfxShaderHooks {
  void (*sh_pfInitShaders)() = nullptr; // shaInitShaders
  void (*sh_pfEndShaders)() = nullptr;  // shaEndShaders
};
// Installs the hooks (a copy is kept); returns the previous ones.
GfxShaderHooks gfxSetShaderHooks(const GfxShaderHooks &sh);
