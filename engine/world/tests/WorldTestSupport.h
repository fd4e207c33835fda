#pragma once
// What the world tests share: the core's and the engine's metadata registered once per process, with the
// small test classes of the world tests' own module, and an aspect class that records the operations it
// receives.

#include "core/base/Quaternion.h"
#include "core/base/String.h"
#include "core/base/Memory.h"
#include "engine/world/PlacementNode.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

inline constexpr const char *WLDT_MODULE = "WorldTest";

// Registers the metadata of the core, the engine and the world tests (once).
void wldtRegisterMetadata();

// An aspect that writes "<name>.<operation>" to a shared journal for each operation it receives and keeps
// a set of the live ones.
class CTestAspect : public CAspect {
  MD_DECLARE_CLASS(CTestAspect)
public:
  CString ta_strName; // "1"
  static inline std::vector<std::string> s_astrJournal;
  static inline std::set<CTestAspect *> s_setLive;

  CTestAspect() { s_setLive.insert(this); }
  ~CTestAspect() override { s_setLive.erase(this); }

  void Note(const char *strOperation) {
    s_astrJournal.push_back(std::string(ta_strName.ConstData()) + "." + strOperation);
  }
  void Activate(CDataType *pdt, void *pObject) override {
    Note("Activate");
    CAspect::Activate(pdt, pObject);
  }
  void OnPlacementChanged(const QuatVect *pqvOld, const QuatVect *pqvNew) override {
    Note("OnPlacementChanged");
    CAspect::OnPlacementChanged(pqvOld, pqvNew);
  }
  void WakeUp() override {
    Note("WakeUp");
    CAspect::WakeUp();
  }
  void Deactivate() override {
    Note("Deactivate");
    CAspect::Deactivate();
  }
};

// An aspect that moves on its own, as a body does: it answers its own velocities.
class CTestMover : public CTestAspect {
  MD_DECLARE_CLASS(CTestMover)
public:
  Vector3f tm_vVelocity;        // "1"
  Vector3f tm_vAngularVelocity; // "2"

  Vector3f *GetVelocity(Vector3f *pvOut) override {
    *pvOut = tm_vVelocity;
    return pvOut;
  }
  Vector3f *GetAngularVelocity(Vector3f *pvOut) override {
    *pvOut = tm_vAngularVelocity;
    return pvOut;
  }
};

// An aspect that collides in every sweep: it keeps the placements it was given, lowers the fraction to a
// quarter and names itself as what was hit.
class CTestSweeper : public CTestAspect {
  MD_DECLARE_CLASS(CTestSweeper)
public:
  QuatVect sw_qvFrom;
  QuatVect sw_qvTo;

  void OnPlacementSet(const QuatVect *pqvFrom, const QuatVect *pqvTo, FLOAT *pfFraction, void **ppHit) override {
    sw_qvFrom = *pqvFrom;
    sw_qvTo = *pqvTo;
    *pfFraction = 0.25f;
    *ppHit = this;
  }
};

// A named test aspect on the engine heap, optionally placed relative to a parent and initialised.
inline CTestAspect *wldtNewAspect(const char *strName, const QuatVect &qvRel = QuatVect::Identity(),
                                  CAspect *pasParent = nullptr, bool bInitialize = true) {
  CTestAspect *pas = memNew<CTestAspect>();
  pas->ta_strName = strName;
  pas->as_qvRelPlacement = qvRel;
  if (pasParent != nullptr) {
    // Linked by hand, as a file would: the relative placement is the one given.
    pas->as_pasParent = pasParent;
    pas->as_pasNextSibling = pasParent->as_pasFirstChild;
    pasParent->as_pasFirstChild = pas;
  }
  if (bInitialize) pas->Initialize();
  return pas;
}

// A rotation of an angle in degrees about a unit axis.
inline Quaternion4f wldtRotation(FLOAT fDegrees, FLOAT fX, FLOAT fY, FLOAT fZ) {
  const double dHalf = double(fDegrees) * 3.14159265358979323846 / 360.0;
  const FLOAT fS = FLOAT(std::sin(dHalf));
  return {fX * fS, fY * fS, fZ * fS, FLOAT(std::cos(dHalf))};
}

inline QuatVect wldtPlacement(const Quaternion4f &q, FLOAT fX, FLOAT fY, FLOAT fZ) { return {q, Vector3f{fX, fY, fZ}}; }

// Whether two placements are the same up to float rounding (a quaternion and its negation are one rotation).
inline bool wldtSamePlacement(const QuatVect &qv1, const QuatVect &qv2, FLOAT fEpsilon = 1e-4f) {
  const FLOAT fDot = std::fabs(mthDot(qv1.q, qv2.q));
  return std::fabs(fDot - 1.0f) < fEpsilon && std::fabs(qv1.v.x - qv2.v.x) < fEpsilon &&
         std::fabs(qv1.v.y - qv2.v.y) < fEpsilon && std::fabs(qv1.v.z - qv2.v.z) < fEpsilon;
}
