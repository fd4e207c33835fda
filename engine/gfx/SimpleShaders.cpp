/*
 * Creates the program pairs, picks one when a simple shader is set and loads its constants.
 * gfuCreateSimpleShaders fills the handle table that gfuSetSimpleShader chooses from. The choice
 * depends on the texture bound to unit 0 and the constants on the current matrices, so both must
 * be set before the shader; a later change of either needs another call.
 */
#include "engine/gfx/SimpleShaders.h"

#include "core/base/CodeGuard.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/swr/GfxRenderState.h"

#include <cstring>

namespace {

// The programs are in the program language of the graphics API modules: position through the matrix in c1 to
// c4, texture coordinates times c5, colour from pixel constant c0 or from the vertex.
const char *const SIMPLE_VERTEX_PROGRAMS[GFU_SIMPLE_SHADER_PAIRS] = {
    "KRvs.1.1 \ndef  c0,   0.0, 0.5, 1.0, 0.25 \nm4x4 oPos, v0, c1 \nmov  oFog, c0.x \n",
    "KRvs.1.1 \ncol   v3 \ndef   c0,  0.0, 0.5, 1.0, 0.25 \nm4x4 oPos, v0, c1 \nmov  oD0,  v3 \nmov  oFog, c0.x \n",
    "KRvs.1.1 \ndef   c0,  0.0, 0.5, 1.0, 0.25 \nm4x4 oPos, v0, c1 \nmul  oT0,  v2, c5 \nmov  oFog, c0.x \n",
    "KRvs.1.1 \ncol   v3 \ndef   c0,  0.0, 0.5, 1.0, 0.25 \nm4x4 oPos, v0, c1 \nmul  oT0,  v2, c5 \nmov  oD0,  v3 "
    "\nmov  oFog, c0.x \n",
    "KRvs.1.1 \ndef   c0,  0.0, 0.5, 1.0, 0.25 \nm4x4 oPos, v0, c1 \nmul  oT0,  v2, c5 \nmov  oFog, c0.x \n",
    "KRvs.1.1 \ncol   v3 \ndef   c0,  0.0, 0.5, 1.0, 0.25 \nm4x4 oPos, v0, c1 \nmul  oT0,  v2, c5 \nmov  oD0,  v3 "
    "\nmov  oFog, c0.x \n",
};
// Same index as the vertex programs: entries 0 and 1 have no texture, 2 and 3 sample one normally,
// 4 and 5 sample a rectangle texture. Even entries take the colour from c0, odd ones from the
// vertex.
const char *const SIMPLE_PIXEL_PROGRAMS[GFU_SIMPLE_SHADER_PAIRS] = {
    "KRps.1.1 \nmov  r0, c0 \n",
    "KRps.1.1 \nmov  r0, v0 \n",
    "KRps.1.1 \ntex  t0  \nmul  r0, t0, c0 \n",
    "KRps.1.1 \ntex  t0  \nmul  r0, t0, v0 \n",
    "KRps.1.1 \ntex  t0, rect   \nmul  r0, t0, c0 \n",
    "KRps.1.1 \ntex  t0, rect   \nmul  r0, t0, v0 \n",
};

struct CSimpleShaderPair {
  ULONG ssp_ulVertex = 0;
  ULONG ssp_ulPixel = 0;
};
CSimpleShaderPair g_asspPairs[GFU_SIMPLE_SHADER_PAIRS];

BOOL IsTexturedShader(INDEX iShader) {
  return iShader == GFU_SHD_POS_TEX || iShader == GFU_SHD_POS_TEX_COL;
}

// The model-view and model-view-projection products, brought up to date where they are stale.
const Matrix44f &CurrentProjViewModel() {
  GfxStateCache &sc = gfx_scState;
  // A set bit means that the product matches its factors. Each bit is tested alone, so code that
  // changes the view or the projection must clear the bit of the full product too.
  if (!(sc.sc_ulValidProducts & GFX_MV_VALID)) {
    sc.sc_mModelView = sc.sc_mView * sc.sc_mModel;
    sc.sc_ulValidProducts |= GFX_MV_VALID;
  }
  if (!(sc.sc_ulValidProducts & GFX_PV_VALID)) {
    sc.sc_mProjView = sc.sc_mAdjustedProjection * Matrix44f::FromMatrix34(sc.sc_mView);
    sc.sc_ulValidProducts |= GFX_PV_VALID;
  }
  // Comes after the projection-view product because it is built from it.
  if (!(sc.sc_ulValidProducts & GFX_PVM_VALID)) {
    sc.sc_mProjViewModel = sc.sc_mProjView * Matrix44f::FromMatrix34(sc.sc_mModel);
    sc.sc_ulValidProducts |= GFX_PVM_VALID;
  }
  return sc.sc_mProjViewModel;
}

} // namespace

ULONG gfuGetSimpleShaderProgram(INDEX iPair, BOOL bVertex) {
  if (iPair < 0 || iPair >= GFU_SIMPLE_SHADER_PAIRS) return 0;
  return bVertex ? g_asspPairs[iPair].ssp_ulVertex : g_asspPairs[iPair].ssp_ulPixel;
}

void gfuCreateSimpleShaders() {
  for (INDEX iPair = 0; iPair < GFU_SIMPLE_SHADER_PAIRS; iPair++) {
    g_asspPairs[iPair].ssp_ulVertex = gfxCreateProgram(SIMPLE_VERTEX_PROGRAMS[iPair], TRUE);
    g_asspPairs[iPair].ssp_ulPixel = gfxCreateProgram(SIMPLE_PIXEL_PROGRAMS[iPair], FALSE);
  }
}

void gfuDeleteSimpleShaders() {
  for (CSimpleShaderPair &ssp : g_asspPairs) {
    if (ssp.ssp_ulVertex != 0) gfxDeleteVertexProgram(ssp.ssp_ulVertex);
    if (ssp.ssp_ulPixel != 0) gfxDeletePixelProgram(ssp.ssp_ulPixel);
    // The handles go back to 0, so a second call deletes nothing.
    ssp = CSimpleShaderPair();
  }
}

void gfuSetSimpleShader(GfuSimpleShader eShader) {
  // A value out of range leaves the previous shader and its constants in force.
  if (eShader < GFU_SIMPSHAD_MIN || eShader > GFU_SIMPSHAD_MAX) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  gfx_grsRenderState.grs_eSimpleShader = eShader;
  INDEX iPair = eShader;
  FLOAT fScaleU = 1.0f, fScaleV = 1.0f;
  if (IsTexturedShader(eShader) && !(gfx_ulAPIFlags & GFX_TEXTURE_ANYSIZE)) {
    const ULONG ulTexture = gfxGetBoundTexture(0);
    if (ulTexture != 0 && gfxIsTextureNonPowerOfTwo(ulTexture)) {
      // Entries 2 and 3 become 4 and 5, the rectangle versions.
      iPair = eShader + 2;
      // A rectangle texture of this API is addressed in pixels.
      if (gfx_iCurrentAPI == GFX_API_OGL) {
        PIX pixW = 0, pixH = 0, pixD = 0;
        gfxGetTextureSize(ulTexture, &pixW, &pixH, &pixD);
        // A U of 0.5 on a texture 640 pixels wide becomes 320.
        fScaleU = FLOAT(pixW);
        fScaleV = FLOAT(pixH);
      }
    }
  }
  gfxSetVertexProgram(g_asspPairs[iPair].ssp_ulVertex);
  gfxSetPixelProgram(g_asspPairs[iPair].ssp_ulPixel);
  FLOAT afConstants[20];
  std::memcpy(afConstants, &CurrentProjViewModel().m00, 16 * sizeof(FLOAT));
  // Floats 0 to 15 are the matrix for c1 to c4; the scale follows as c5, which the textured vertex
  // programs multiply into the texture coordinates.
  afConstants[16] = fScaleU;
  afConstants[17] = fScaleV;
  afConstants[18] = 1.0f;
  afConstants[19] = 1.0f;
  gfxSetVertexProgramConstants(1, 5, afConstants);
}

void gfuSetSimpleShaderColor(COLOR col) {
  // The colour is packed with alpha in the top byte and blue in the lowest: 0xFF00FFFF gives (0,
  // 1, 1, 1).
  const FLOAT afColor[4] = {
      FLOAT((col >> 16) & 0xFF) / 255.0f,
      FLOAT((col >> 8) & 0xFF) / 255.0f,
      FLOAT(col & 0xFF) / 255.0f,
      FLOAT((col >> 24) & 0xFF) / 255.0f,
  };
  gfxSetPixelProgramConstants(0, 1, afColor);
  gfx_grsRenderState.grs_colColor = col;
}
