/*
 * Manages the lifetime of a model instance and answers queries about it. The constructor ties the
 * embedded animation queue to its instance, and the queue finds its anim host through the
 * instance's configuration. Modifiers, mutator, envelope provider and cache entry hang on raw
 * pointers that the destructor releases; the provider is made on demand. The bone glyph needs no
 * instance: it transforms six points and joins them with lines.
 */
#include "engine/model/render/ModelInstance.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "engine/gfx/Draw2D.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelEnvelopeProvider.h"
#include "engine/render/ShaderArgs.h"
#include "engine/render/ShaderModifiers.h"

// The metadata of the instance and its queue is registered with the configuration's (ModelConfiguration.cpp).

CAnimHost *CModelAnimQueue::GetAnimHost() {
  // The host is looked up on each call and not stored, so a new configuration takes effect without
  // touching the queue.
  if (maq_pmiModel == nullptr) return nullptr;
  CModelConfiguration *pmc = maq_pmiModel->mi_pmcConfiguration.Get();
  return pmc != nullptr ? pmc->mc_pmahAnimHost : nullptr;
}

CAnimHost *CModelAnimQueue::GetSamplingHost() { return GetAnimHost(); }

// The queue is a member, so this pointer stays good for the queue's whole life. A copied instance
// would carry the old address, which the deleted copy operations rule out.
CModelInstance::CModelInstance() { mi_aqAnimQueue.maq_pmiModel = this; }

CModelInstance::~CModelInstance() {
  // The owned objects go while the configuration reference is still held. Each field is cleared
  // after its release, so later steps find null and not a dangling pointer.
  if (mi_psmlModifiers != nullptr) memDelete(mi_psmlModifiers);
  mi_psmlModifiers = nullptr;
  if (mi_pmepEnvProvider != nullptr) memDeleteObject(mi_pmepEnvProvider);
  mi_pmepEnvProvider = nullptr;
  if (mi_pmmMutator != nullptr) memDelete(mi_pmmMutator);
  mi_pmmMutator = nullptr;
  if (mi_pmicCache != nullptr) mdlReleaseCache(mi_pmicCache);
  mi_pmicCache = nullptr;
  mi_pmcConfiguration = nullptr;
}

CModelConfiguration *CModelInstance::GetConfiguration(CModelInstance *pmi) {
  if (pmi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pmi->mi_pmcConfiguration.Get();
}

CModelAnimQueue *CModelInstance::GetAnimQueue(CModelInstance *pmi) {
  if (pmi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return &pmi->mi_aqAnimQueue;
}

Box3f CModelInstance::GetBoundingBox(CModelInstance *pmi) {
  CModelConfiguration *pmc = pmi != nullptr ? pmi->mi_pmcConfiguration.Get() : nullptr;
  if (pmc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return Box3f::Empty();
  }
  const Box3f &box = pmc->mc_boxBoundingBox;
  const Vector3f &v = pmi->mi_vStretch;
  // Orders the two stretched ends: a range of -1 to 3 with stretch -2 gives 2 and -6, stored as -6
  // to 2.
  const auto Axis = [](FLOAT f0, FLOAT f1, FLOAT fStretch, FLOAT &fMin, FLOAT &fMax) {
    const FLOAT fA = f0 * fStretch;
    const FLOAT fB = f1 * fStretch;
    fMin = fA < fB ? fA : fB;
    fMax = fA < fB ? fB : fA;
  };
  Box3f boxOut;
  Axis(box.x0, box.x1, v.x, boxOut.x0, boxOut.x1);
  Axis(box.y0, box.y1, v.y, boxOut.y0, boxOut.y1);
  Axis(box.z0, box.z1, v.z, boxOut.z0, boxOut.z1);
  return boxOut;
}

CModelEnvelopeProvider *CModelInstance::GetEnvelopeProvider(CModelInstance *pmi) {
  if (pmi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  if (pmi->mi_pmepEnvProvider == nullptr) {
    pmi->mi_pmepEnvProvider = memNew<CModelEnvelopeProvider>();
    // Without this back pointer the provider would answer as if it served no instance.
    pmi->mi_pmepEnvProvider->maq_pmiModel = pmi;
  }
  return pmi->mi_pmepEnvProvider;
}

void CModelInstance::BakeModifiers(CModelInstance *pmi, const FLOAT afPlacement[12]) {
  if (pmi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pmi->mi_psmlModifiers == nullptr) return;
  CDynamicContainer<CShaderModifier> &csm = pmi->mi_psmlModifiers->sml_csmModifiers;
  for (INDEX i = 0; i < csm.Count(); i++) csm[i]->Bake(pmi, afPlacement);
}

CModelInstance *mdlNewModelInstance() { return memNew<CModelInstance>(); }

void mdlDeleteModelInstance(CModelInstance *pmi) {
  if (pmi != nullptr) memDelete(pmi);
}

void mdlDrawBoneGlyph(const Matrix34f &m, FLOAT fLength, COLOR col) {
  // For length 10, s is 0.5: the ring's corners lie at 0.5 either side of the axis at z = -1, and
  // the tip at z = -10.
  const FLOAT s = 0.05f * fLength;
  const Vector3f avBone[6] = {
      {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -fLength}, {-s, -s, -2 * s}, {s, -s, -2 * s}, {s, s, -2 * s}, {-s, s, -2 * s},
  };
  Vector3f av[6];
  for (INDEX i = 0; i < 6; i++) {
    const Vector3f &v = avBone[i];
    // The full placement is applied, translation included, so any scale in m also scales the
    // glyph.
    av[i] = {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13,
             m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23};
  }
  // Base and tip to each ring corner, then the ring.
  static constexpr INDEX aiLines[12][2] = {{0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}, {1, 3},
                                           {1, 4}, {1, 5}, {2, 3}, {3, 4}, {4, 5}, {5, 2}};
  for (const auto &aiLine : aiLines) gfuDrawLine(av[aiLine[0]], av[aiLine[1]], col, ULONG(-1));
}
