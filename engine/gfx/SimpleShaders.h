#pragma once
// The simple shaders that every 2D primitive draws with: constant or per-vertex colour, with or without a
// texture (sampled normally, or as a rectangle texture in pixel coordinates when the bound texture is not a
// power of two in size and the API cannot sample such textures normally). The current shader and colour are
// kept in the render state that the renderers read (gfx_grsRenderState).

#include "core/base/Types.h"
#include "engine/gfx/GfxEnums.h"

// The six program pairs: one per GfuSimpleShader, and the two textured ones for rectangle textures.
inline constexpr INDEX GFU_SIMPLE_SHADER_PAIRS = 6;

// The handles of each pair (vertex program, pixel program); 0 where the API made none.
ULONG gfuGetSimpleShaderProgram(INDEX iPair, BOOL bVertex);

// Called by the graphics start-up and shutdown.
void gfuCreateSimpleShaders();
void gfuDeleteSimpleShaders();

// Makes a simple shader current and loads its vertex constants: the four rows of the model-view-projection
// matrix from register 1 and the texture-coordinate scale in register 5.
void gfuSetSimpleShader(GfuSimpleShader eShader);
// Loads pixel constant 0 with the colour's red, green, blue and alpha as fractions of 255.
void gfuSetSimpleShaderColor(COLOR col);
