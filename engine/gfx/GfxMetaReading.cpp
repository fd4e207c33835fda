#include "engine/gfx/GfxMetaReading.h"

#include "core/meta/MetaDataReading.h"
#include "core/meta/MetaFileFormat.h"
#include "core/meta/MetaReader.h"

void gfxReadStoredMembers(CMetaFrame &mf) {
  CDataType *pdtFile = mf.mf_pdtDescribed;
  if (pdtFile == nullptr || !pdtFile->IsStruct()) mdReadErrorF("Cannot resolve type '%1'", "NULL");
  CDataType_Struct *pdtsFile = static_cast<CDataType_Struct *>(pdtFile);
  // A stored base is read only into a class that the object still derives from.
  mdReadStoredBase(mf);
  UBYTE *pubObject = static_cast<UBYTE *>(mf.mf_pData);
  mdReadBeginBlock(MDF_NAME_STRUCT, "");
  for (INDEX i = 0; i < pdtsFile->dst_ctMembers; i++) {
    const CDataType_StructMember &smFile = pdtsFile->dst_pMembers[i];
    CDataType *pdtStored = smFile.sm_tpType.Resolve();
    const CDataType_StructMember *psm = smFile.sm_psmMatch;
    // A member that no longer exists is consumed without being stored.
    mdReadBeginBlock(psm != nullptr ? psm->GetName() : smFile.GetName(), "");
    if (psm != nullptr && pubObject != nullptr) {
      CMetaFrame mfMember(pdtStored, pubObject + psm->sm_slOffset, psm->sm_ulFlags);
      mfMember.mf_pdtDeclared = psm->sm_tpType.Resolve();
      mdReadData(mfMember);
    } else {
      CMetaFrame mfSkipped(pdtStored, nullptr, 0);
      mdSkipData(mfSkipped);
    }
    mdReadEndBlock();
  }
  mdReadEndBlock();
}
