// Bytes taken as a mesh: a header chooses the vertex and index counts, the index format, and the usage type
// and stride of the position, normal and UV arrays; the rest fills the arrays (index values, floats with
// NaN, infinities and huge values). The mesh is drawn by the depth shader into a small depth target and by the inverse shader into a small texel target, then
// straight through the depth rasterising step. Nothing may be read past an array or drawn past a target.

#include "engine/gfx/swr/GfxRenderState.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/ShaderInputs.h"
#include "fuzz/FuzzTarget.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const GfxUsageType USAGE_TYPES[] = {GFX_FLOAT2, GFX_FLOAT3, GFX_FLOAT4, GFX_UWORD, GFX_ULONG, GFX_UBYTE4N};

class CBytes {
public:
  CBytes(const UBYTE *pub, SLONG sl) : b_pub(pub), b_ct(sl) {}
  UBYTE Byte() { return b_i < b_ct ? b_pub[b_i++] : 0; }
  // The next bytes into a block of that size (zeros past the end).
  std::vector<UBYTE> Block(size_t ct) {
    std::vector<UBYTE> aub(ct, 0);
    for (size_t i = 0; i < ct; i++) aub[i] = Byte();
    return aub;
  }

private:
  const UBYTE *b_pub;
  SLONG b_ct;
  SLONG b_i = 0;
};

// One array as the header describes it: a usage type, a stride (0 to 31) and a byte size that may fall short
// of or run past the elements the counts ask for.
struct CArraySpec {
  GfxUsageType as_eType;
  SLONG as_slStride;
  SLONG as_slSize;
};

CArraySpec ReadSpec(CBytes &b, INDEX ctElements) {
  const GfxUsageType eType = USAGE_TYPES[b.Byte() % 6];
  const SLONG slStride = SLONG(b.Byte() % 32);
  const SLONG slSize = SLONG(ctElements) * (slStride > 0 ? slStride : 16) - SLONG(b.Byte() % 8);
  return {eType, slStride, slSize > 0 ? slSize : 0};
}

void MarkTexel() {
  const CRasterState &rs = ras_rsState;
  if (rs.rs_pcolViewColor != nullptr) rs.rs_pcolViewColor[rs.rs_slPixelIndex] = 0xFFFFFFFF;
}

// The services run for one input at a time: a shader still held at exit would outlive the shader list.
struct CServicesRunning {
  CServicesRunning() {
    renStartDepthRendering();
    renStartInverseRendering();
  }
  ~CServicesRunning() {
    renStopInverseRendering();
    renStopDepthRendering();
  }
};

} // namespace

TELMORA_FUZZ_TARGET(depth_render) {
  const CServicesRunning sr;
  CBytes b(pubData, slSize);
  const INDEX ctVertices = INDEX(b.Byte() % 40);
  const INDEX ctIndices = INDEX(b.Byte() % 64);
  const CArraySpec asIndex = {b.Byte() % 2 == 0 ? GFX_UWORD : USAGE_TYPES[b.Byte() % 6], SLONG(b.Byte() % 6),
                              SLONG(ctIndices) * 4};
  const CArraySpec asPositions = ReadSpec(b, ctVertices);
  const CArraySpec asNormals = ReadSpec(b, ctVertices);
  const CArraySpec asUVs = ReadSpec(b, ctVertices);
  // Blocks as large as the sizes say, so that a stride past the size is the shader's to catch.
  const std::vector<UBYTE> aubIndices = b.Block(size_t(asIndex.as_slSize));
  const std::vector<UBYTE> aubPositions = b.Block(size_t(asPositions.as_slSize));
  const std::vector<UBYTE> aubNormals = b.Block(size_t(asNormals.as_slSize));
  const std::vector<UBYTE> aubUVs = b.Block(size_t(asUVs.as_slSize));
  const IDENT idMap = idtFromString("LightMap");

  shaClearInputArrays();
  shaSetInputArray(SHA_INDEX, 0, asIndex.as_eType, aubIndices.data(), asIndex.as_slSize, asIndex.as_slStride,
                   IDENT());
  shaSetInputArray(SHA_POSITION, 0, asPositions.as_eType, aubPositions.data(), asPositions.as_slSize,
                   asPositions.as_slStride, IDENT());
  shaSetInputArray(SHA_NORMAL, 0, asNormals.as_eType, aubNormals.data(), asNormals.as_slSize,
                   asNormals.as_slStride, IDENT());
  shaSetInputArray(SHA_TEXCOORD0 + INDEX(b.Byte() % 9), 0, asUVs.as_eType, aubUVs.data(), asUVs.as_slSize,
                   asUVs.as_slStride, idMap);

  // The depth pass into an 8 × 8 target of two views.
  renPassViewMatrix = Matrix34f::Identity();
  renPassProjectionMatrix = Matrix44f::Identity();
  if (renSetDepthBufferSize(8, 8, 2)) {
    renClearDepthBuffer();
    rasSetBuffers(nullptr, reinterpret_cast<ULONG *>(ren_pfDepthBuffer + 64), 8, 8);
    rasSetViewport(0, 0, 8, 8);
    (void)renDepthShaderRender(nullptr);
    // Straight through with the vertex count the bytes claim, positions packed as the step takes them.
    std::vector<Vector3f> avPositions(static_cast<size_t>(ctVertices), Vector3f{0, 0, 0});
    const size_t ctPositionBytes = std::min(aubPositions.size(), avPositions.size() * sizeof(Vector3f));
    if (ctPositionBytes > 0) std::memcpy(avPositions.data(), aubPositions.data(), ctPositionBytes);
    std::vector<UWORD> auwIndices(static_cast<size_t>(ctIndices), UWORD(0));
    const size_t ctIndexBytes = std::min(aubIndices.size(), auwIndices.size() * 2);
    if (ctIndexBytes > 0) std::memcpy(auwIndices.data(), aubIndices.data(), ctIndexBytes);
    renRasteriseDepth(Matrix34f::Identity(), ctIndices / 3, ctVertices, auwIndices.data(), TRUE, b.Byte() & 1,
                      avPositions.data(), nullptr, nullptr);
  }

  // The inverse pass into 8 × 8 texels, marked where drawn.
  std::vector<COLOR> acolTexels(64, 0);
  rasSetBuffers(acolTexels.data(), nullptr, 8, 8);
  rasSetViewport(0, 0, 8, 8);
  rasSetPixelFunction(&MarkTexel);
  renInverseShaderArgs->sp_idUVMap.value = idMap;
  (void)renInverseShaderRender(renInverseShaderArgs);
  renInverseShaderArgs->sp_idUVMap.value = IDENT();
  rasSetBuffers(nullptr, nullptr, 0, 0);
  shaClearInputArrays();
  renFreeDepthBuffer();
}
