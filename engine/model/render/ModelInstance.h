#pragma once
// Model instances: one placed use of a shared model configuration, with its own stretch, animation queue,
// shader modifiers, mutator, bone-matrix cache entry and envelope provider. Instances are plain records made
// by the renderable and physics code (mdlNewModelInstance) or held by value in a configuration's child; the
// model renderer draws them.
//
//   CModelInstance *pmi = mdlNewModelInstance();
//   pmi->mi_pmcConfiguration = pmc;            // a counted reference
//   Box3f box = CModelInstance::GetBoundingBox(pmi);
//   mdlDeleteModelInstance(pmi);
//
// Queries never throw: a null instance or one without a configuration reports to the code guard and gives the
// empty answer.

#include "core/base/Box.h"
#include "core/base/Matrix.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/SmartObject.h"
#include "engine/model/AnimQueue.h"

class CModelConfiguration;
class CModelEnvelopeProvider;
class CModelInstance;
class CModelInstanceCache;
class CModelMutator;
class CShaderModifierList;

// The queue of an instance: it samples in the anim host of the instance's configuration.
class CModelAnimQueue : public CAnimQueue {
  MD_DECLARE_CLASS(CModelAnimQueue)
public:
  // The configuration's host; null without an instance or a configuration.
  CAnimHost *GetAnimHost() override;
  CAnimHost *GetSamplingHost() override;

  CModelInstance *maq_pmiModel = nullptr; // the instance that holds the queue; not saved
};

class CModelInstance {
  MD_DECLARE_STRUCT(CModelInstance)
public:
  CModelInstance();
  CModelInstance(const CModelInstance &) = delete;
  CModelInstance &operator=(const CModelInstance &) = delete;
  // Modifiers, provider and mutator go first, then the cache entry goes back to the pool, then the
  // configuration reference and the queue.
  ~CModelInstance();

  // The configuration (the reference resolved first); null for a null instance (reported).
  static CModelConfiguration *GetConfiguration(CModelInstance *pmi);
  static CModelAnimQueue *GetAnimQueue(CModelInstance *pmi);
  // The configuration's box stretched per axis; a negative stretch mirrors it. The empty box (reported)
  // without a configuration.
  static Box3f GetBoundingBox(CModelInstance *pmi);
  static void GetBoundingBox(CModelInstance *pmi, Box3f &box) { box = GetBoundingBox(pmi); }
  // Made on the first request and owned by the instance.
  static CModelEnvelopeProvider *GetEnvelopeProvider(CModelInstance *pmi);
  // Lets each shader modifier of the instance bake itself for the placement (twelve floats, three rows), in
  // list order; nothing without a list.
  static void BakeModifiers(CModelInstance *pmi, const FLOAT afPlacement[12]);

  Vector3f mi_vStretch{1.0f, 1.0f, 1.0f};
  CModelAnimQueue mi_aqAnimQueue;
  Ptr<CModelConfiguration> mi_pmcConfiguration;
  CShaderModifierList *mi_psmlModifiers = nullptr;     // owned
  CModelEnvelopeProvider *mi_pmepEnvProvider = nullptr; // owned
  CModelMutator *mi_pmmMutator = nullptr;               // owned
  CModelInstanceCache *mi_pmicCache = nullptr;          // owned through the cache pool; not saved
};

CModelInstance *mdlNewModelInstance();
// Null is ignored.
void mdlDeleteModelInstance(CModelInstance *pmi);

// Twelve lines of a bone glyph (a double pyramid from the base to the tip at -length on z, with a ring at
// twice a twentieth of the length), under the placement.
void mdlDrawBoneGlyph(const Matrix34f &mPlacement, FLOAT fLength, COLOR col);
