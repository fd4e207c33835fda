// A collision domain: the bytes read as a metadata file whose object holds primitive hulls and the domain in
// which they are registered, grid and all. The domain, checked by its read, then answers box queries and ray
// checks as the current world's domain, sees one hull move and every hull leave, and is deleted. Whatever the
// file holds (levels out of range, indices past the end, loops, free stacks that disagree), this must end
// without a crash, a hang or a leak.

#include "core/base/DynamicContainer.h"
#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/CollisionDomain.h"
#include "engine/physics/CollisionGrid.h"
#include "engine/physics/HullKinds.h"
#include "engine/physics/RayQuery.h"
#include "engine/world/World.h"
#include "fuzz/FuzzTarget.h"

// The hulls (owned) and the domain they are registered in.
struct CCgFuzzHolder {
  MD_DECLARE_STRUCT(CCgFuzzHolder)
public:
  CCgFuzzHolder() = default;
  CCgFuzzHolder(const CCgFuzzHolder &) = delete;
  CCgFuzzHolder &operator=(const CCgFuzzHolder &) = delete;
  ~CCgFuzzHolder() {
    // The domain first: its hulls forget it and none leaves it afterwards.
    mdtDeleteValue(CCollisionDomain::mdGetStaticType(), cfh_pcdDomain);
    for (CHull *phu : cfh_chuHulls) {
      const CMetaPointer mp = mdtGetMostDerived(phu->mdGetDataType(), phu);
      mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    }
  }
  CDynamicContainer<CHull> cfh_chuHulls;
  CCollisionDomain *cfh_pcdDomain = nullptr;
};

MD_MODULE("CollisionGridFuzz");
MD_BEGIN_CLASS(CCgFuzzHolder, void, 1, MDO_CREATABLE)
  MD_MEMBER(cfh_chuHulls, "1").Flags(SMF_OWNED)
  MD_MEMBER(cfh_pcdDomain, "2").Flags(SMF_OWNED)
MD_END_CLASS();

namespace {

void RegisterClasses() {
  static const bool s_bDone = [] {
    fuzRegisterMetadata();
    mdRunRegistrations("CollisionGridFuzz");
    return true;
  }();
  (void)s_bDone;
}

void Exercise(CWorld &wo, CCgFuzzHolder &cfh) {
  CCollisionDomain &cd = *cfh.cfh_pcdDomain;
  CStaticStackArray<CHull *> aphu;
  const Box3f abox[] = {Box3f::FromCorners({-10, -10, -10}, {10, 10, 10}),
                        Box3f::FromCorners({-3000, -1, -3000}, {3000, 1, 3000}),
                        Box3f::FromCorners({2100, -1, 2100}, {2200, 1, 2200})};
  for (const Box3f &box : abox) {
    aphu.Clear();
    cd.cd_pcgCollisionGrid->GetCollisionHullsNearBox(aphu, &box);
  }
  // Rays go through the current world's domain.
  CCollisionDomain *pcdWorld = wo.wo_pcdCollision;
  wo.wo_pcdCollision = &cd;
  const FLOAT afRays[][6] = {{-2100, 0, 0.5f, 1, 0, 0}, {0, 100, 0, 0, -1, 0}, {2500, 0, -2500, -0.7071f, 0, 0.7071f}};
  for (const auto &af : afRays) {
    cldResetRay();
    cldSetRay(af[0], af[1], af[2], af[3], af[4], af[5]);
    cldSetRayDistance(10000.0f);
    cldCheckRay();
  }
  cldResetRay();
  wo.wo_pcdCollision = pcdWorld;
  // A move and the hulls leaving: both follow the registrations that the read left.
  if (cfh.cfh_chuHulls.Count() > 0 && cfh.cfh_chuHulls[0]->hu_pcdDomain == &cd) {
    CHull *phu = cfh.cfh_chuHulls[0];
    const QuatVect qvOld = phu->as_qvAbsPlacement;
    phu->as_qvAbsPlacement.v.x += 5.0f;
    cd.UpdateHull(phu, &qvOld, &phu->as_qvAbsPlacement);
  }
  for (CHull *phu : cfh.cfh_chuHulls) {
    if (phu->hu_pcdDomain == &cd) cd.RemoveHull(phu);
  }
}

} // namespace

TELMORA_FUZZ_TARGET(collision_grid) {
  fuzStartGameRoot();
  RegisterClasses();
  Ptr<CWorld> pwo = memNew<CWorld>();
  wldSetCurrentWorld(pwo);
  struct CRestore {
    ~CRestore() { wldSetCurrentWorld(nullptr); }
  } r;
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mpActual.mp_pdtDataType != CCgFuzzHolder::mdGetStaticType()) {
    mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
    return;
  }
  CCgFuzzHolder *pcfh = static_cast<CCgFuzzHolder *>(mpActual.mp_pObject);
  if (pcfh->cfh_pcdDomain != nullptr) Exercise(*pwo, *pcfh);
  mdtDeleteValue(mpActual.mp_pdtDataType, pcfh);
}
