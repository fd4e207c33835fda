// Bytes read as a collision mesh's arrays and split tree plus a ray, tested thin and thick, with the tree and
// without it. Layout (little-endian, short input reads as zeros): counts of vertices, triangles, triangle
// numbers and nodes (one byte each), a byte whose bit 0 picks 32-bit indices; the mesh box (six floats); the
// ray's origin and direction, its radius and the stretch (ten floats); the positions (three floats each);
// the corners (three UWORDs or ULONGs a triangle); the triangle numbers (SLONGs); the nodes (four UWORDs).
// Whatever the bytes say, the test must end in a hit or a miss.

#include "engine/model/render/CollisionMesh.h"
#include "engine/physics/RayMesh.h"
#include "engine/physics/RayQuery.h"
#include "fuzz/FuzzTarget.h"

#include <cstring>

namespace {

class CReader {
public:
  CReader(const UBYTE *pub, SLONG sl) : rd_pub(pub), rd_ct(sl > 0 ? size_t(sl) : 0) {}
  template <class T> T Read() {
    T value{};
    if (rd_i + sizeof(T) <= rd_ct) std::memcpy(&value, rd_pub + rd_i, sizeof(T));
    rd_i += sizeof(T);
    return value;
  }

private:
  const UBYTE *rd_pub;
  size_t rd_ct;
  size_t rd_i = 0;
};

} // namespace

TELMORA_FUZZ_TARGET(ray_mesh) {
  CReader rd(pubData, slSize);
  const INDEX ctVertices = rd.Read<UBYTE>();
  const INDEX ctTriangles = rd.Read<UBYTE>();
  const INDEX ctNumbers = rd.Read<UBYTE>();
  const INDEX ctNodes = rd.Read<UBYTE>();
  const BOOL b32 = rd.Read<UBYTE>() & 1;
  CCollisionMesh cm;
  FLOAT af[16];
  for (FLOAT &f : af) f = rd.Read<FLOAT>();
  cm.cm_boxMesh = Box3f::FromCorners({af[0], af[1], af[2]}, {af[3], af[4], af[5]});
  const Vector3f vOrigin{af[6], af[7], af[8]}, vDir{af[9], af[10], af[11]};
  const FLOAT fRadius = af[12];
  const Vector3f vStretch{af[13], af[14], af[15]};
  if (ctVertices > 0) cm.cm_avPositions.New(ctVertices);
  for (INDEX i = 0; i < ctVertices; i++) {
    const FLOAT x = rd.Read<FLOAT>(), y = rd.Read<FLOAT>(), z = rd.Read<FLOAT>();
    cm.cm_avPositions[i] = {x, y, z};
  }
  if (ctTriangles > 0) {
    if (b32) {
      cm.cm_aulIndices.New(ctTriangles * 3);
      for (ULONG &ul : cm.cm_aulIndices) ul = rd.Read<ULONG>();
    } else {
      cm.cm_auwIndices.New(ctTriangles * 3);
      for (UWORD &uw : cm.cm_auwIndices) uw = rd.Read<UWORD>();
    }
  }
  if (ctNumbers > 0) cm.cm_aiTriangles.New(ctNumbers);
  for (INDEX &i : cm.cm_aiTriangles) i = rd.Read<SLONG>();
  if (ctNodes > 0) cm.cm_aNodes.New(ctNodes);
  for (CCollisionMeshNode &mnd : cm.cm_aNodes) {
    mnd.mnd_uwSplitOffset = rd.Read<UWORD>();
    mnd.mnd_uwFrontNodeIndex = rd.Read<UWORD>();
    mnd.mnd_ctTriCount = rd.Read<UWORD>();
    mnd.mnd_iFirstTri = rd.Read<UWORD>();
  }
  for (BOOL bTree : {TRUE, FALSE}) {
    cld_bUseCollisionMeshTree = bTree;
    for (FLOAT fHullRadius : {0.0f, fRadius}) {
      cldResetRay();
      cldSetRay(vOrigin.x, vOrigin.y, vOrigin.z, vDir.x, vDir.y, vDir.z);
      cldSetRayDistance(1000.0f);
      cldRayQueryState().rcs_fHullRadius = fHullRadius;
      cldRayMeshTest(&cm, nullptr, vStretch, Matrix34f::Identity());
    }
  }
  cld_bUseCollisionMeshTree = TRUE;
  cldResetRay();
}
