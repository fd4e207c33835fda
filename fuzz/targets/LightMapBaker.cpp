// A metadata file read into objects: a light-map baker (with the mask cache it carries) or a mask cache on
// its own. The baker, as loaded, bakes the test box's 16 × 16 light map in a test world under one point
// light and is asked for the occlusion mask as a directional light asks for it; a lone cache is handed to a
// fresh baker. Settings of any value and masks whose byte count does not match their size must neither
// crash nor read outside the mask.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/render/LightMapBaker.h"
#include "engine/render/LightSource.h"
#include "engine/render/TextureBakeTarget.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/targets/BakeScene.h"

#include <vector>

namespace {

// Every byte of the mask the cache answers with, so that a read past its end shows.
UBYTE SumOfMask(const CAmbientMaskCache &amc) {
  const UBYTE *pub = amc.GetMask();
  if (pub == nullptr) return 0;
  UBYTE ubSum = 0;
  for (SQUAD i = 0; i < SQUAD(amc.amc_pixSizeX) * amc.amc_pixSizeY; i++) ubSum = UBYTE(ubSum + pub[i]);
  return ubSum;
}

void BakeTestBox(CTextureBakerLightMap &tb) {
  const CBakeScene bs;
  CPointLightSource pl;
  pl.as_qvRelPlacement = pl.as_qvAbsPlacement = {Quaternion4f::Identity(), Vector3f{0, 3, 0}};
  pl.Initialize();
  std::vector<ULONG> aulTexels(16 * 16, 0);
  CTextureBakeTarget tbt;
  tbt.tbt_pixWidth = 16;
  tbt.tbt_pixHeight = 16;
  tbt.tbt_pulTexels = aulTexels.data();
  tbt.tbt_pmiModel = reinterpret_cast<CModelInstance *>(aulTexels.data()); // read by the stand-ins only
  tbt.tbt_idUVMap = idtFromString("LightMap");
  tb.Bake(&tbt);
  if (tb.tb_bAmbientOcclusion) {
    tb.UpdateAmbientMask(&tbt);
    if (tb.tb_pamcDirectionalAmbientMask != nullptr) (void)SumOfMask(*tb.tb_pamcDirectionalAmbientMask);
  }
}

} // namespace

TELMORA_FUZZ_TARGET(lightmap_baker) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  // The mask cache is editor data: it is read only while editor data is.
  struct CRestore {
    BOOL r_bOld = md_bEditorData;
    ~CRestore() { md_bEditorData = r_bOld; }
  } restore;
  md_bEditorData = TRUE;
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mpActual.mp_pdtDataType == CTextureBakerLightMap::md_pdtClassType) {
    auto *ptb = static_cast<CTextureBakerLightMap *>(mpActual.mp_pObject);
    if (ptb->tb_pamcDirectionalAmbientMask != nullptr) (void)SumOfMask(*ptb->tb_pamcDirectionalAmbientMask);
    BakeTestBox(*ptb);
  } else if (mpActual.mp_pdtDataType == CAmbientMaskCache::md_pdtClassType) {
    auto *pamc = static_cast<CAmbientMaskCache *>(mpActual.mp_pObject);
    (void)SumOfMask(*pamc);
    // A baker gets a cache of the same sizes and bytes (the loaded one stays the file's).
    CTextureBakerLightMap tb;
    tb.tb_ctNumSamples = 6;
    tb.tb_pamcDirectionalAmbientMask = memNew<CAmbientMaskCache>();
    CAmbientMaskCache &amcCopy = *tb.tb_pamcDirectionalAmbientMask;
    amcCopy.amc_pixSizeX = pamc->amc_pixSizeX;
    amcCopy.amc_pixSizeY = pamc->amc_pixSizeY;
    if (pamc->amc_aubMask.Count() > 0) {
      amcCopy.amc_aubMask.New(pamc->amc_aubMask.Count());
      for (INDEX i = 0; i < pamc->amc_aubMask.Count(); i++) amcCopy.amc_aubMask[i] = pamc->amc_aubMask[i];
    }
    BakeTestBox(tb);
  }
  mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
}
