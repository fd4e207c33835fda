#pragma once
// What the render state tests share: skeletons of given levels of detail built by hand, and a fixture that
// starts and ends every test with an empty render state and the console variables at their defaults.

#include "engine/model/Skeleton.h"
#include "engine/model/render/ModelEntryList.h"
#include "engine/model/render/ModelRenderState.h"
#include "engine/model/render/ModelServices.h"
#include "engine/model/render/tests/ModelConfigTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The sine and cosine of 45 degrees.
inline const FLOAT S45 = std::sqrt(0.5f);

struct CBoneSpec {
  const char *bs_strName;
  const char *bs_strParent;
  QuatVect bs_qvRest = QuatVect::Identity();
};

struct CSkeletonLODSpec {
  FLOAT sls_fMaxDistance;
  std::vector<CBoneSpec> sls_abs;
};

// The bones' inverse absolute rest placements are derived from the relative ones, parents first.
inline CSkeleton *mrt_NewSkeleton(const std::vector<CSkeletonLODSpec> &asls) {
  CSkeleton *pskl = memNew<CSkeleton>();
  pskl->skl_aslodSkeletonLODs.New(INDEX(asls.size()));
  for (size_t iLOD = 0; iLOD < asls.size(); iLOD++) {
    CSkeletonLOD &slod = pskl->skl_aslodSkeletonLODs[INDEX(iLOD)];
    slod.slod_fMaxDistance = asls[iLOD].sls_fMaxDistance;
    std::vector<QuatVect> aqvAbs;
    for (const CBoneSpec &bs : asls[iLOD].sls_abs) {
      SkeletonBone sb;
      sb.sb_idName = IDENT(bs.bs_strName);
      sb.sb_idParent = IDENT(bs.bs_strParent);
      sb.sb_qvRelPlacement = bs.bs_qvRest;
      QuatVect qvAbs = bs.bs_qvRest;
      for (INDEX i = 0; i < slod.slod_asbBones.Count(); i++) {
        if (slod.slod_asbBones[i].sb_idName == sb.sb_idParent) qvAbs = aqvAbs[size_t(i)] * bs.bs_qvRest;
      }
      aqvAbs.push_back(qvAbs);
      mthMatrixFromPlacement(sb.sb_mInvAbsPlacement, mthInvertPlacement(qvAbs));
      slod.slod_asbBones.Push(sb);
    }
  }
  sklBuildBoneLookupTables(pskl);
  return pskl;
}

// A placement of a position only.
inline QuatVect mrt_At(FLOAT fX, FLOAT fY, FLOAT fZ) {
  return QuatVect{Quaternion4f::Identity(), Vector3f{fX, fY, fZ}};
}

inline Matrix34f mrt_Translation(FLOAT fX, FLOAT fY, FLOAT fZ) {
  return Matrix34f{1, 0, 0, fX, 0, 1, 0, fY, 0, 0, 1, fZ};
}

inline void mrt_ExpectMatrixNear(const Matrix34f &m, const Matrix34f &mExpected, FLOAT fTolerance = 1e-5f) {
  const FLOAT *pf = &m.m00;
  const FLOAT *pfExpected = &mExpected.m00;
  for (INDEX i = 0; i < 12; i++) EXPECT_NEAR(pf[i], pfExpected[i], fTolerance) << "element " << i;
}

class ModelRenderStateFixture : public ::testing::Test {
protected:
  void SetUp() override {
    msht_RegisterMetadata();
    mdlEmptyRenderState();
    mdlCurrentFadeDistance = -1.0f;
    mdl_bAllowAnimations = TRUE;
  }
  void TearDown() override {
    mdlEmptyRenderState();
    mdlCurrentFadeDistance = -1.0f;
    mdl_bAllowAnimations = TRUE;
  }
  ModelRenderState &State() { return mdlGetRenderState(); }
};
