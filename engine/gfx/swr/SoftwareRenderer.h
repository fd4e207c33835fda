#pragma once
// The software renderer: the graphics API that is part of the program. Its module "Bin/GfxSWR.module" is
// linked in and published through the static symbol table: "gfxStartupAPI" fills the function table with the
// renderer's entries, "GfxSWR_Startup_t" starts the module, "GfxSWR_Cleanup" cleans it up. Textures and
// vertex data stay in system memory; the pixel work is the software rasteriser's; each window canvas draws
// into a bitmap of its own that presenting copies into the window's surface.

class CDynamicModuleFile;

// Stores the renderer's functions in all entries of gfxFunctionTable (the module's "gfxStartupAPI").
void sfwFillFunctionTable();
// The module's start ("GfxSWR_Startup_t"): adds the module's beacon to its file.
void sfwStartModule(CDynamicModuleFile *pdmf);
