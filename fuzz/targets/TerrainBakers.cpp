// The bytes as a metadata file holding a baker tree (terrain surfaces, mixes and arrays among them): a tree
// that the read accepted is baked into a 16 x 16 target, cloned, and the clone baked again. Nothing may
// crash, loop or leak.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/render/TextureBakeTarget.h"
#include "engine/render/TextureBakers.h"
#include "fuzz/FuzzTarget.h"

#include <vector>

TELMORA_FUZZ_TARGET(terrain_bakers) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  CTextureBaker *ptb = nullptr;
  {
    CStream strm;
    fuzOpenMemoryStream(strm, pubData, slSize);
    const CMetaPointer mp = mdReadMetaStream(strm);
    if (mp.mp_pObject == nullptr) return;
    const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
    if (!mdtIsDerivedFrom(mpActual.mp_pdtDataType, CTextureBaker::mdGetStaticType())) {
      mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
      return;
    }
    ptb = static_cast<CTextureBaker *>(static_cast<CObject *>(mpActual.mp_pObject));
  }
  std::vector<ULONG> aulTexels(16 * 16, 0);
  CTextureBakeTarget tbt;
  tbt.tbt_pixWidth = 16;
  tbt.tbt_pixHeight = 16;
  tbt.tbt_pulTexels = aulTexels.data();
  ptb->Bake(&tbt);
  CTextureBaker *ptbClone = ptb->Clone();
  renDeleteTextureBaker(ptb);
  ptbClone->Bake(&tbt);
  renDeleteTextureBaker(ptbClone);
}
