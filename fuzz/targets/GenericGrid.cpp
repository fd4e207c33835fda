// A metadata file read as a generic 2D grid (saved grids may lie in any world file): every entry index, and
// some that are none, is queried, moved and removed, and boxes are added. A grid that the read accepted must
// stay consistent through all of it: an inconsistency afterwards is a fault, not a refusal.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/model/GenericGrid2D.h"
#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

void CheckStillConsistent(const CGenericGrid2D &gg, const char *strAfter) {
  const CString strFault = gg.FindInconsistency();
  if (strFault.IsEmpty()) return;
  std::fprintf(stderr, "The grid became inconsistent after %s: %s\n", strAfter, strFault.ConstData());
  std::abort();
}

void DriveGrid(CGenericGrid2D &gg) {
  const FLOAT fHalf = gg.gg_fGridWorldSize * 0.5f;
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const Box2f aboxes[] = {
      {-fHalf, -fHalf, fHalf, fHalf}, {0, 0, 0, 0},         {-1, -1, 1, 1},           {fHalf, fHalf, 2 * fHalf, 3 * fHalf},
      {fNaN, 0, 1, 1},               {5, 5, -5, -5},       {-fHalf, 0, -fHalf / 2, 1},
  };
  CStaticStackArray<INDEX> ai;
  for (const Box2f &box : aboxes) gg.Query(ai, box);
  const INDEX ctEntries = gg.gg_aglEntries.Count();
  for (INDEX i = -1; i <= ctEntries; i++) gg.MoveEntry(i, aboxes[size_t(i + 1) % std::size(aboxes)]);
  CheckStillConsistent(gg, "moves");
  for (INDEX i = -1; i <= ctEntries; i += 2) gg.RemoveEntry(i);
  CheckStillConsistent(gg, "removals");
  for (const Box2f &box : aboxes) gg.AddEntry(box);
  CheckStillConsistent(gg, "additions");
  ai.Clear();
  gg.Query(ai, aboxes[0]);
}

} // namespace

TELMORA_FUZZ_TARGET(generic_grid) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mdtIsDerivedFrom(mpActual.mp_pdtDataType, CGenericGrid2D::mdGetStaticType())) {
    DriveGrid(*static_cast<CGenericGrid2D *>(mpActual.mp_pObject));
  }
  mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
}
