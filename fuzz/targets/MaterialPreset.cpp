// The bytes as a material preset file ("*.mtr") through the metadata reader. A preset that the read accepted
// is finalised for each platform (from a read of its own), asked for its merged state and drawn in every
// rendering mode, with and without the wire overlay, on a table that draws nothing, the default shader
// running; none of it may crash or leave anything behind.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/entry/EngineResources.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/render/DefaultShader.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/ShaderPreset.h"
#include "fuzz/FuzzTarget.h"

namespace {

void StartDrawing() {
  static const bool s_bStarted = [] {
    gfxSetDummyAPI(GFX_API_NULL);
    gfx_ctVertexProgramConstants = 96;
    engCreateBuiltInResources();
    shaStartDefaultShader();
    return true;
  }();
  (void)s_bStarted;
}

const FLOAT g_afQuad[12] = {0, 0, 0, 0, 8, 0, 8, 8, 0, 8, 0, 0};
const FLOAT g_afNormals[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};

void DrawInEveryMode(CShaderPreset *psp) {
  CShaderState ss;
  shaGetShaderPresetState(psp, ss);
  shaClearInputArrays();
  shaSetInputArray(SHA_POSITION, 0, GFX_FLOAT3, g_afQuad, 48, 12, IDENT());
  shaSetInputArray(SHA_NORMAL, 0, GFX_FLOAT3, g_afNormals, 48, 12, IDENT());
  shaSetPrimitives(GFX_QUADS, 1);
  for (INDEX iMode = -1; iMode <= 8; iMode++) {
    for (BOOL bOverlay : {FALSE, TRUE}) {
      sha_iRenderingMode = iMode;
      sha_bWireOverlay = bOverlay;
      PrepareShaderParams(psp);
    }
  }
  sha_iRenderingMode = -1;
  sha_bWireOverlay = FALSE;
  shaClearInputArrays();
}

} // namespace

TELMORA_FUZZ_TARGET(material_preset) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  StartDrawing();
  for (EPlatform ePlatform : {PLA_PC, PLA_XBOX}) {
    CStream strm;
    fuzOpenMemoryStream(strm, pubData, slSize);
    const CMetaPointer mp = mdReadMetaStream(strm);
    if (mp.mp_pObject == nullptr) return;
    const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
    if (!mdtIsDerivedFrom(mpActual.mp_pdtDataType, CShaderPreset::mdGetStaticType())) {
      mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
      return;
    }
    // A resource goes when its last reference does.
    const Ptr<CShaderPreset> psp(static_cast<CShaderPreset *>(static_cast<CObject *>(mpActual.mp_pObject)));
    psp->Finalize(ePlatform, FALSE);
    DrawInEveryMode(psp.Get());
  }
}
