#pragma once
// The call-outs through which rendering reaches what lies above it: model instances, the model renderer,
// collision and physics. Those areas are built on this one, so they fill their entries when they are linked
// into the program (from a static initialiser, before the entry point) and tests fill them with recorders.
// An empty entry means "nothing there": the caller skips it and goes on as if the object had nothing to
// draw or test. Main thread only.
//
// Each area appends its entries at the end of the table, on lines of their own, so the table's order is the
// order in which the areas arrived.

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/Matrix.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"

class CEnvelopeProvider;
class CJointTemplate;
class CModelInstance;
class CMotionHandler;

// The collision module's ray query as renderables answer it: they take the ray into their own space and
// accept a hit farther than the minimum and nearer than the best so far, which it then becomes.
struct CRenderRayQuery {
  Vector3f rrq_vOrigin;
  Vector3f rrq_vDirection;
  FLOAT rrq_fMinDistance = 0.0f;   // the ray's start less a tolerance
  FLOAT rrq_fBestDistance = 3e38f; // lowered by every accepted hit
};

// What the model renderable reads of an instance and of its model configuration.
struct CRenderModelInfo {
  Vector3f rmi_vStretch{1.0f, 1.0f, 1.0f}; // the instance's stretch per axis, signs kept
  FLOAT rmi_fMaxDistance = 3e38f;          // the configuration's farthest drawing distance
  FLOAT rmi_fFadeOutStart = 3e38f;         // where the configuration starts to fade out
  Box3f rmi_boxBounds = Box3f::Empty();                   // the instance's box (the configuration's, stretched)
  CString rmi_strFileName;                 // the configuration's file
};

struct CRenderCallOuts {
  // Entries follow, one group per area that fills them.
  // Physics: draws a joint template at a placement in a colour.
  void (*rco_pfRenderJointTemplate)(class CJointTemplate *pjt, const struct QuatVect &qvPlacement, COLOR col) = nullptr;
  // Collision: the ray query that is running now (cldRayQueryState), null when none is.
  CRenderRayQuery *(*rco_pfRayQueryState)() = nullptr;
  // Models: a new instance, and the deletion of one (null is ignored).
  CModelInstance *(*rco_pfNewModelInstance)() = nullptr;
  void (*rco_pfDeleteModelInstance)(CModelInstance *pmi) = nullptr;
  // Fills in what the model renderable needs of the instance, a pending configuration resolved first;
  // FALSE when the instance has no configuration (the stretch is filled in still).
  BOOL (*rco_pfGetModelInfo)(CModelInstance *pmi, CRenderModelInfo &rmiOut) = nullptr;
  // Models: the model renderer (RenderModel). Draws the instance under the model-to-view placement through
  // the current shader; the distance chooses the level of detail.
  void (*rco_pfRenderModel)(CModelInstance *pmi, const Matrix34f &mPlacement, FLOAT fLODDistance,
                            BOOL bDynamicShadow) = nullptr;
  // Models: the model ray test (mdlTestRay): the running ray query against the instance under the placement;
  // TRUE when the model became the best hit.
  BOOL (*rco_pfTestModelRay)(CModelInstance *pmi, const Matrix34f &mPlacement, BOOL bEditMode) = nullptr;
  // Models: the renderer's settings for the draws that follow (mdlSetFadeLengthOverride,
  // mdlSetCullDistanceOverride, and the current fade distance mdlCurrentFadeDistance); -1 for none.
  void (*rco_pfSetFadeLengthOverride)(FLOAT fFadeLength) = nullptr;
  void (*rco_pfSetCullDistanceOverride)(FLOAT fCullDistance) = nullptr;
  void (*rco_pfSetCurrentFadeDistance)(FLOAT fFadeDistance) = nullptr;
  // Models: lets each shader modifier of the instance bake itself for the placement (BakeModifiers).
  void (*rco_pfBakeModifiers)(CModelInstance *pmi, const Matrix34f &mPlacement) = nullptr;
  // Models: tells each shader modifier of the instance its placement (mdlUpdateModifiersPlacement).
  void (*rco_pfUpdateModifiersPlacement)(CModelInstance *pmi, const Matrix34f &mPlacement) = nullptr;
  // Models: takes a motion handler out of the instance's animation queue, keeping the others' order.
  void (*rco_pfRemoveMotionHandler)(CModelInstance *pmi, CMotionHandler *pmh) = nullptr;
  // Models: the instance's own envelope provider, made on first use and owned by the instance.
  CEnvelopeProvider *(*rco_pfGetEnvelopeProvider)(CModelInstance *pmi) = nullptr;
  // Physics: a new joint template of a creatable class (null for an unknown or abstract one), and the
  // deletion of one through its actual class (null is ignored).
  CJointTemplate *(*rco_pfNewJointTemplate)(const char *strClass) = nullptr;
  void (*rco_pfDeleteJointTemplate)(CJointTemplate *pjt) = nullptr;
  // Collision, for the model shadows: a fresh query of the ray (unit direction) over the length, skipping the
  // entity's hulls (null: none) and matching the category; TRUE on a hit, with its point and normal.
  BOOL (*rco_pfCastShadowRay)(const Vector3f &vOrigin, const Vector3f &vDirection, FLOAT fLength,
                              class CEntity *penIgnored, IDENT idCategory, Vector3f &vHitPoint,
                              Vector3f &vHitNormal) = nullptr;
  // Collision: appends, each once, the current world's hulls near the world box (nothing without a world).
  void (*rco_pfGetHullsNearBox)(CStaticStackArray<class CHull *> &aphuOut, const Box3f &box) = nullptr;
  // Collision: what a shadow receiver needs of a model hull: its category, its model instance and its
  // absolute placement; FALSE for null or a hull of another kind.
  BOOL (*rco_pfGetModelHullInfo)(class CHull *phu, IDENT &idCategory, CModelInstance *&pmiModel,
                                 struct QuatVect &qvAbsPlacement) = nullptr;
};

// The process-wide table, for the areas above to fill.
CRenderCallOuts &renGetCallOuts();
