#pragma once
// The input arrays of shader execution: numbered slots, each an array of vertex elements with the name the
// shader looks it up by, and the primitives to draw from them. A caller clears the slots, sets the ones it
// needs (slot 0 holds the positions and gives the vertex count), names the primitives and runs a shader
// (Shader.h):
//
//   shaClearInputArrays();
//   shaSetInputArray(0, nullptr, GFX_FLOAT3, avPositions, 48, 12, IDENT());
//   shaSetInputArray(5, nullptr, GFX_FLOAT3, avTexCoords, 48, 12, IDENT("UVMap"));
//   shaSetPrimitives(GFX_QUADS, 1);
//   ExecShader(pshShader, psaArguments);
//
// The arrays are not copied: they must live until the shader has run. Main thread only.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "engine/gfx/GfxEnums.h"
#include "engine/gfx/GfxFunctionTable.h"

inline constexpr INDEX SHA_INPUT_SLOTS = 16;

struct CShaderInputArray {
  GfxUsageType sia_eFormat = GFX_FLOAT3;
  const void *sia_pData = nullptr; // null: the slot is empty
  SLONG sia_slSize = 0;            // in bytes
  SLONG sia_slStride = 0;
  IDENT sia_idName;
};

// Every slot emptied, no vertices and no primitives.
void shaClearInputArrays();
// One slot; a slot outside the table is reported once and ignored. pVertexBuffer is for hardware buffers,
// which this renderer does not have: the data are always taken from pData.
void shaSetInputArray(INDEX iSlot, void *pVertexBuffer, GfxUsageType eFormat, const void *pData, SLONG slSize,
                      SLONG slStride, IDENT idName);
void shaSetPrimitives(GfxPrimitive ePrimitive, INDEX ctPrimitives);

// What a shader reads.
const CShaderInputArray &shaGetInputArray(INDEX iSlot);
// The slot carrying the name, or -1.
INDEX shaFindInputArray(IDENT idName);
INDEX shaGetVertexCount();
GfxPrimitive shaGetPrimitive();
INDEX shaGetPrimitiveCount();

// The input arrays as the graphics API's vertex streams, for a shader's render function. A stream index is
// an input-array slot.
// The slot of the stream with the name; 0 (the positions) for the empty name or a name no slot carries.
INDEX gfxFindVertexStream(IDENT idName);
// Hands the input array of the slot to the API's stream channel; an empty slot disables the channel.
void gfxBindVertexStream(INDEX iChannel, INDEX iStream);
// Draws the primitives that shaSetPrimitives named from the bound streams.
void gfxDrawStreams();
