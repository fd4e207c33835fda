// A metadata file read into objects; a point light among them enters a test world, lights an object, moves,
// and bakes its light onto a test box's 16 × 16 light map (the box drawn with six faces in a light-map atlas
// by a stand-in for the model renderer), then is deleted with the world still current. Lights with any
// values (NaN, infinities, negative reaches, stale grid entries) must neither crash nor leave a dangling
// entry.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/swr/Rasteriser.h"
#include "engine/render/DepthRendering.h"
#include "engine/render/LightSource.h"
#include "engine/render/ObjectLighting.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/TextureBakeTarget.h"
#include "engine/world/World.h"
#include "fuzz/targets/BakeScene.h"
#include "fuzz/FuzzTarget.h"

#include <vector>

TELMORA_FUZZ_TARGET(point_light) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mpActual.mp_pdtDataType == CPointLightSource::md_pdtClassType) {
    auto *ppl = static_cast<CPointLightSource *>(mpActual.mp_pObject);
    const CBakeScene bs;
    // Whatever tree the file gave it, the light stands alone here.
    ppl->as_pasParent = nullptr;
    ppl->as_pasFirstChild = nullptr;
    ppl->as_pasNextSibling = nullptr;
    ppl->as_penOwner = nullptr;
    ppl->Initialize();
    renSetLitObject(Matrix34f::Identity(), Box3f{-1, -1, -1, 1, 1, 1});
    renResetObjectLights();
    ppl->ApplyLighting();
    std::vector<ULONG> aulTexels(16 * 16, 0);
    CTextureBakeTarget tbt;
    tbt.tbt_pixWidth = 16;
    tbt.tbt_pixHeight = 16;
    tbt.tbt_pulTexels = aulTexels.data();
    tbt.tbt_pmiModel = reinterpret_cast<CModelInstance *>(aulTexels.data()); // read by the stand-ins only
    tbt.tbt_idUVMap = idtFromString("LightMap");
    CTextureBakerLightMap tb;
    ppl->BakeLightMap(&tbt, &tb);
    const QuatVect qvOld = ppl->as_qvAbsPlacement;
    ppl->as_qvAbsPlacement.v = ppl->as_qvAbsPlacement.v + Vector3f{2, 0, 0};
    ppl->OnPlacementChanged(&qvOld, &ppl->as_qvAbsPlacement);
    ppl->BakeLightMap(&tbt, &tb);
    mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
    return;
  }
  mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
}
