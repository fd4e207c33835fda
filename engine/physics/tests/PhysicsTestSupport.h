#pragma once
// What the physics tests share: the metadata registered once per process, a current world (with its physics
// domain) for the length of a test, and the console variables back at their start-up values around it.

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/resources/SmartObject.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include "core/base/Geometry.h"
#include "engine/physics/Hull.h"
#include "engine/physics/Body.h"
#include "engine/physics/RayQuery.h"

#include <string>
#include <vector>

// The live objects of a class.
template <class T> ULONG LiveObjects() { return memStatsOf<T>()->as_ctObjects; }

// Registers the metadata of the core, the engine and the physics tests' own classes (once).
void phytRegisterMetadata();

// A hull that notes the operations it receives in a shared journal ("<name>.<operation>").
class CTestHull : public CHull {
  MD_DECLARE_CLASS(CTestHull)
public:
  std::string th_strName;
  static inline std::vector<std::string> s_astrJournal;

  void WakeUp() override {
    s_astrJournal.push_back(th_strName + ".WakeUp");
    CHull::WakeUp();
  }
  void SetBody(CBody *pbo) override {
    s_astrJournal.push_back(th_strName + (pbo != nullptr ? ".SetBody" : ".SetBody(null)"));
    CHull::SetBody(pbo);
  }
  // A box about the hull's position that does not turn with it.
  void GetBoundingBox(Box3f *pboxOut) override {
    const Vector3f &v = as_qvAbsPlacement.v;
    *pboxOut = Box3f::FromCorners(v - th_vHalfSize, v + th_vHalfSize);
  }
  // With a radius set, a sphere about the hull's position that the ray query tests.
  BOOL TestRay() override {
    th_ctRayTests++;
    if (th_fRayRadius <= 0.0f) return FALSE;
    const Ray3f ray = cldGetRay3f();
    const Box1f interval = mthIntersectRaySphere({ray.pos - as_qvAbsPlacement.v, ray.dir}, th_fRayRadius);
    if (mthIsEmptyInterval(interval) || !cldAcceptRayHit(interval.x0)) return FALSE;
    Vector3f vHit;
    cldGetRayHitPoint(&vHit);
    cldSetRayHitNormal(mthSafeNormalize(vHit - as_qvAbsPlacement.v));
    return TRUE;
  }
  void RenderDebug() override {}

  Vector3f th_vHalfSize{0.5f, 0.5f, 0.5f};
  FLOAT th_fRayRadius = 0.0f;
  INDEX th_ctRayTests = 0;
};

// A fixture with a fresh current world; the settings are at their defaults before and after each test.
class PhysicsWorldFixture : public ::testing::Test {
protected:
  void SetUp() override {
    phytRegisterMetadata();
    phyResetSettings();
    pw_pwo = memNew<CWorld>();
    wldSetCurrentWorld(pw_pwo);
  }
  void TearDown() override {
    wldSetCurrentWorld(nullptr);
    pw_pwo = nullptr;
    phyResetSettings();
  }
  CPhysicsDomain *Domain() { return pw_pwo->wo_ppdPhysics; }

  Ptr<CWorld> pw_pwo;
};

// A dynamic body that counts its wake-ups instead of joining a world: what a driven joint wakes.
class CWakeCountingBody : public CDynamicBody {
public:
  void WakeUp() override { wcb_ctWakeUps++; }
  INDEX wcb_ctWakeUps = 0;
};
