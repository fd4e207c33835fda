#pragma once
// The input arrays of shader execution: one slot per channel, each an array of vertex elements in memory or
// in a vertex buffer, with the name a shader looks it up by (a UV map's name, say), and the primitives to
// draw from them. A caller clears the slots, sets the ones it needs (the positions give the vertex count),
// names the primitives and runs a shader (Shader.h):
//
//   shaClearInputArrays();
//   shaSetInputArray(SHA_POSITION, 0, GFX_FLOAT3, avPositions, 48, 12, IDENT());
//   shaSetInputArray(SHA_TEXCOORD0, 0, GFX_FLOAT3, avTexCoords, 48, 12, IDENT("UVMap"));
//   shaSetPrimitives(GFX_QUADS, 1);
//   ExecShader(pshShader, psaArguments);
//
// The shader's render function binds the slots it reads as vertex streams (shaBindInputArray), uploads the
// bone palette of a skinned batch and draws (shaDrawPrimitives). The arrays are not copied: they must live
// until the shader has run. Main thread only.

#include "core/base/Ident.h"
#include "core/base/Matrix.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "engine/gfx/GfxEnums.h"
#include "engine/gfx/GfxFunctionTable.h"

enum ShaChannel : INDEX {
  SHA_CHANNEL_NONE = -1,
  SHA_CHANNEL_MIN = 0,
  SHA_POSITION = 0,
  SHA_NORMAL = 1,
  SHA_TANGENT = 2,
  SHA_WEIGHTS = 3,
  SHA_INDICES = 4, // the bone indices of skinned vertices
  SHA_TEXCOORD = 5,
  SHA_TEXCOORD0 = 5,
  SHA_TEXCOORD1 = 6,
  SHA_TEXCOORD2 = 7,
  SHA_TEXCOORD3 = 8,
  SHA_TEXCOORD4 = 9,
  SHA_TEXCOORD5 = 10,
  SHA_TEXCOORD6 = 11,
  SHA_TEXCOORD7 = 12,
  SHA_COLOR = 13,
  SHA_COLOR0 = 13,
  SHA_COLOR1 = 14,
  SHA_COLOR2 = 15,
  SHA_COLOR3 = 16,
  SHA_COLOR4 = 17,
  SHA_COLOR5 = 18,
  SHA_COLOR6 = 19,
  SHA_COLOR7 = 20,
  SHA_INDEX = 21, // the primitives' index list
  SHA_OFFSET = 22,
  SHA_CHANNEL_MAX = 22,
};
MD_DECLARE_ENUM(ShaChannel);

inline constexpr INDEX SHA_INPUT_SLOTS = SHA_CHANNEL_MAX + 1;

struct CShaderInputArray {
  ULONG sia_ulVertexBuffer = 0;               // 0: the data lie in memory
  const void *sia_pData = nullptr;            // the data in memory (null for a vertex buffer)
  SLONG sia_slOffset = 0;                     // the data's byte offset in the vertex buffer
  SLONG sia_slSize = 0;                       // in bytes; 0 when the slot is empty
  SLONG sia_slStride = 0;                     // 0 means the element's own size
  GfxUsageType sia_eFormat = GfxUsageType(0); // 0 when the slot is empty
  IDENT sia_idName;
};

// The most primitives one draw call may draw; negative for no limit, 0 draws nothing.
extern INDEX sha_ctMaxPrimitives;

// Every slot emptied, no vertices and no primitives.
void shaClearInputArrays();
// One slot with data in memory (a vertex buffer of 0), or at a byte offset in a vertex buffer. The positions
// also set the vertex count: their size over their stride, or over the element's size for a stride of 0. A
// channel outside the table is reported once and ignored.
void shaSetInputArray(INDEX iChannel, ULONG ulVertexBuffer, GfxUsageType eFormat, const void *pData,
                      SLONG slSize, SLONG slStride, IDENT idName);
void shaSetInputArray(INDEX iChannel, ULONG ulVertexBuffer, GfxUsageType eFormat, SLONG slOffset,
                      SLONG slSize, SLONG slStride, IDENT idName);
void shaSetPrimitives(GfxPrimitive ePrimitive, INDEX ctPrimitives);

// What a shader reads; an empty slot for a channel outside the table.
const CShaderInputArray &shaGetInputArray(INDEX iChannel);
// A usage type and some bytes.
BOOL shaIsInputArrayPresent(INDEX iChannel);
// The first channel whose array carries the name and holds data; 0 for the empty name or when none does
// (callers check that the channel is one they expect).
INDEX shaFindInputArray(IDENT idName);
INDEX shaGetVertexCount();
GfxPrimitive shaGetPrimitive();
INDEX shaGetPrimitiveCount();

// Hands a slot's array to the API's vertex stream; an empty slot binds nothing.
void shaBindInputArray(INDEX iStream, INDEX iChannel);
// Draws the primitives that shaSetPrimitives named, at most sha_ctMaxPrimitives of them: indexed when the
// index slot holds indices, which are bound with the first draw of a batch and reused by the further passes.
void shaDrawPrimitives();

// The bone palette of a skinned batch: rows of 3x4 transforms. The model renderer sets it before the draw
// and resets it with (null, 0, 2) after.
void shaSetBoneMatrices(const Matrix34f *pmBones, INDEX ctBones, INDEX ctWeights);
// Loads the palette into the vertex-program constants from the register on, three a bone.
void shaUploadBoneMatrices(INDEX iFirstRegister);
// The weights per vertex while a palette of at least one bone is set, else 0.
INDEX shaGetBoneWeightCount();

// Names other modules use for the same operations.
inline INDEX gfxFindVertexStream(IDENT idName) {
  return shaFindInputArray(idName);
}
inline void gfxBindVertexStream(INDEX iStream, INDEX iChannel) {
  shaBindInputArray(iStream, iChannel);
}
inline void gfxDrawStreams() {
  shaDrawPrimitives();
}

// The palette of the batch and its bone count (null and 0 without one), for a renderer that skins on the CPU.
const Matrix34f *shaGetBoneMatrices(INDEX &ctBones);
