// A metadata file read as a skeleton: what the read accepts is searched by distance and by every bone name,
// described as a statistics row and trimmed for each platform. Whatever the read accepted must survive all of
// it; a bone whose parent is not an earlier bone is a refusal of the read.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/model/ModelStatistics.h"
#include "engine/model/Skeleton.h"
#include "fuzz/FuzzTarget.h"

#include <limits>

namespace {

void DriveSkeleton(CSkeleton &skl) {
  const FLOAT afDistances[] = {-1.0f, 0.0f, 10.0f, 1e6f, 3e38f, std::numeric_limits<FLOAT>::quiet_NaN()};
  for (FLOAT f : afDistances) sklFindLOD(&skl, f);
  for (INDEX iLOD = 0; iLOD < sklGetLODCount(&skl); iLOD++) {
    CSkeletonLOD *pslod = sklGetLOD(&skl, iLOD);
    sklGetLODMaxDistance(pslod);
    for (INDEX iBone = 0; iBone < sklGetLODBoneCount(pslod); iBone++) {
      sklFindBone(pslod, pslod->slod_asbBones[iBone].sb_idName);
    }
  }
  skl.GetStatistics();
  mdlMakeStatistics(CModelStatisticsRow());
  skl.Finalize(PLA_XBOX, FALSE);
  skl.Finalize(PLA_PC, FALSE);
  sklBuildBoneLookupTables(&skl);
}

} // namespace

TELMORA_FUZZ_TARGET(skeleton_file) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mdtIsDerivedFrom(mpActual.mp_pdtDataType, CSkeleton::mdGetStaticType())) {
    DriveSkeleton(*static_cast<CSkeleton *>(static_cast<CObject *>(mpActual.mp_pObject)));
  }
  mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
}
