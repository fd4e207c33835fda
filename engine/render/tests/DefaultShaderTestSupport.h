#pragma once
// What the default-shader and material tests share: the metadata and the engine's module file made once per
// process, and a recording function table that keeps the render state the shader sets and takes a snapshot
// of it at every draw. Programs come back as handles of records of their own, in creation order.

#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "engine/entry/EngineResources.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/swr/GfxRenderState.h"
#include "engine/gfx/tests/GfxRecorder.h"
#include "engine/render/DefaultShader.h"
#include "engine/render/ShaderInputs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

inline void dstRegisterMetadata() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    engCreateBuiltInResources();
    return true;
  }();
  (void)s_bDone;
}

inline CResourceFile *dstEngineModule() {
  dstRegisterMetadata();
  return resObtainFile("Bin/Engine.module");
}

// The state at one draw.
struct CDrawSnapshot {
  INDEX ds_iCull = 0;
  INDEX ds_iMode = 0;
  FLOAT ds_fBias = 0.0f;
  BOOL ds_bDepthWrite = FALSE;
  BOOL ds_bBlend = FALSE;
  ULONG ds_ulVertexProgram = 0;
  ULONG ds_ulPixelProgram = 0;
  std::vector<FLOAT> ds_afPassColor;
  std::map<INDEX, const void *> ds_mapStreams; // stream channel -> data
  GfuSimpleShader ds_eSimpleShader = GFU_SHD_POS;
  COLOR ds_colSimple = 0;
};

// The state the recorded entries keep.
struct CRecordedState {
  INDEX rs_iCull = 0;
  INDEX rs_iMode = 0;
  FLOAT rs_fBias = 0.0f;
  INDEX rs_ctBiasCalls = 0;
  BOOL rs_bDepthWrite = FALSE;
  BOOL rs_bBlend = FALSE;
  BOOL rs_bDepthTest = FALSE;
  BOOL rs_bAlphaTest = TRUE;
  ULONG rs_ulVertexProgram = 0;
  ULONG rs_ulPixelProgram = 0;
  std::map<INDEX, std::vector<FLOAT>> rs_mapConstants; // register -> the four values last loaded
  std::map<INDEX, const void *> rs_mapStreams;
  std::vector<std::string> rs_astrPrograms;  // texts in creation order
  std::vector<BOOL> rs_abVertexPrograms;     // kinds in creation order
  std::vector<ULONG> rs_aulPrograms;         // handles in creation order
  std::vector<std::pair<INDEX, ULONG>> rs_aBinds; // texture unit, handle
  std::vector<INDEX> rs_aiWrap;              // the last wrapping set on unit 0
  std::vector<CDrawSnapshot> rs_adsDraws;
};

inline CRecordedState &dstState() {
  static CRecordedState s_rs;
  return s_rs;
}

inline void dstSnapshot() {
  CRecordedState &rs = dstState();
  CDrawSnapshot ds;
  ds.ds_iCull = rs.rs_iCull;
  ds.ds_iMode = rs.rs_iMode;
  ds.ds_fBias = rs.rs_fBias;
  ds.ds_bDepthWrite = rs.rs_bDepthWrite;
  ds.ds_bBlend = rs.rs_bBlend;
  ds.ds_ulVertexProgram = rs.rs_ulVertexProgram;
  ds.ds_ulPixelProgram = rs.rs_ulPixelProgram;
  ds.ds_afPassColor = rs.rs_mapConstants[5];
  ds.ds_mapStreams = rs.rs_mapStreams;
  ds.ds_eSimpleShader = gfx_grsRenderState.grs_eSimpleShader;
  ds.ds_colSimple = gfx_grsRenderState.grs_colColor;
  rs.rs_adsDraws.push_back(ds);
}

inline void dstInstallRecorders() {
  dstState() = CRecordedState();
  GfxFunctionTable &t = gfxFunctionTable;
  t.gfxCreateProgram = [](const char *strProgram, BOOL bVertex) -> ULONG {
    CRecordedState &rs = dstState();
    const INDEX iRecord = gfxAllocateProgramRecord();
    gfx_aprPrograms[iRecord].pr_ulObject = ULONG(100 + iRecord);
    const ULONG ul = gfxGetProgramHandle(iRecord);
    rs.rs_astrPrograms.push_back(strProgram != nullptr ? strProgram : "");
    rs.rs_abVertexPrograms.push_back(bVertex);
    rs.rs_aulPrograms.push_back(ul);
    return ul;
  };
  t.gfxSetVertexProgram = [](ULONG ul) { dstState().rs_ulVertexProgram = ul; };
  t.gfxSetPixelProgram = [](ULONG ul) { dstState().rs_ulPixelProgram = ul; };
  t.gfxSetVertexProgramConstants = [](INDEX iFirst, INDEX ct, const FLOAT *pf) {
    for (INDEX i = 0; i < ct; i++) dstState().rs_mapConstants[iFirst + i] = std::vector<FLOAT>(pf + 4 * i, pf + 4 * i + 4);
  };
  t.gfxCullFace = [](GfxPolyFace e) { dstState().rs_iCull = e; };
  t.gfxPolygonMode = [](GfxPolyMode e) { dstState().rs_iMode = e; };
  t.gfxPolygonOffset = [](FLOAT fFactor, FLOAT) {
    dstState().rs_fBias = fFactor;
    dstState().rs_ctBiasCalls++;
  };
  t.gfxEnableDepthWrite = [] { dstState().rs_bDepthWrite = TRUE; };
  t.gfxDisableDepthWrite = [] { dstState().rs_bDepthWrite = FALSE; };
  t.gfxEnableDepthTest = [] { dstState().rs_bDepthTest = TRUE; };
  t.gfxDisableDepthTest = [] { dstState().rs_bDepthTest = FALSE; };
  t.gfxEnableAlphaTest = [] { dstState().rs_bAlphaTest = TRUE; };
  t.gfxDisableAlphaTest = [] { dstState().rs_bAlphaTest = FALSE; };
  t.gfxEnableBlend = [] { dstState().rs_bBlend = TRUE; };
  t.gfxDisableBlend = [] { dstState().rs_bBlend = FALSE; };
  t.gfxResetStreams = [] { dstState().rs_mapStreams.clear(); };
  t.gfxDisableStream = [](INDEX iChannel) { dstState().rs_mapStreams.erase(iChannel); };
  t.gfxSetStream = [](INDEX iChannel, const void *p, GfxUsageType, SLONG, SLONG) {
    dstState().rs_mapStreams[iChannel] = p;
  };
  t.gfxSetStreamBuffer = [](INDEX iChannel, ULONG, GfxUsageType, SLONG slOffset, SLONG, SLONG) {
    dstState().rs_mapStreams[iChannel] = reinterpret_cast<const void *>(intptr_t(slOffset));
  };
  t.gfxBindTexture = [](INDEX iUnit, ULONG ul) { dstState().rs_aBinds.push_back({iUnit, ul}); };
  t.gfxSetTextureWrapping = [](INDEX iUnit, GfxTexWrap eU, GfxTexWrap eV, GfxTexWrap eW) {
    if (iUnit == 0) dstState().rs_aiWrap = {eU, eV, eW};
  };
  t.gfxDrawPrimitives = [](GfxPrimitive, INDEX, INDEX) { dstSnapshot(); };
  t.gfxDrawIndexedPrimitives = [](GfxPrimitive, INDEX, INDEX, INDEX) { dstSnapshot(); };
}

// The recording table with the metadata and the engine's module file; the default shader stopped afterwards
// whatever the test left, and the input arrays cleared.
class CDefaultShaderFixture : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    dstRegisterMetadata();
    dstInstallRecorders();
    dsf_ctSavedConstants = gfx_ctVertexProgramConstants;
    gfx_ctVertexProgramConstants = 96;
    shaClearInputArrays();
  }

  void TearDown() override {
    if (shaDefaultShader.Get() != nullptr) shaEndDefaultShader();
    shaClearInputArrays();
    gfx_ctVertexProgramConstants = dsf_ctSavedConstants;
    GfxRecorderFixture::TearDown();
  }

  // A quad of positions in slot 0, the calls so far forgotten.
  void SetQuad() {
    shaSetInputArray(0, 0, GFX_FLOAT3, dsf_afPositions, 48, 12, IDENT());
    shaSetPrimitives(GFX_QUADS, 1);
  }
  void ForgetCalls() {
    CGfxRecorder::gr_aCalls.clear();
    CRecordedState &rs = dstState();
    rs.rs_adsDraws.clear();
    rs.rs_aBinds.clear();
    rs.rs_aiWrap.clear();
    rs.rs_mapConstants.clear();
    rs.rs_ctBiasCalls = 0;
  }

  FLOAT dsf_afPositions[12] = {0, 0, 0, 0, 8, 0, 8, 8, 0, 8, 0, 0};
  FLOAT dsf_afNormals[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  FLOAT dsf_afTexCoords[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  COLOR dsf_acolVertex[4] = {0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030};

private:
  INDEX dsf_ctSavedConstants = 0;
};

// A colour as the four FLOATs of a constant register: red, green, blue, alpha as fractions of 255.
inline std::vector<FLOAT> dstColorRow(COLOR col) {
  return {FLOAT((col >> 16) & 0xFF) / 255.0f, FLOAT((col >> 8) & 0xFF) / 255.0f, FLOAT(col & 0xFF) / 255.0f,
          FLOAT(col >> 24) / 255.0f};
}
