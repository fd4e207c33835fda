/*
 * Creates the body that each template kind describes and lets the editor draw and pick it.
 * CreateBody allocates the body, has SetUpBody apply what all kinds share, then copies the values
 * its own kind uses. Render, HitTest and, for two kinds, GetBox read one shape per kind, so what
 * is drawn and what is hit agree.
 */
#include "engine/physics/BodyTemplate.h"

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "engine/physics/Body.h"
#include "engine/physics/TemplateDrawing.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CBodyTemplate, void, 3, MDO_ABSTRACT)
  MD_MEMBER(bot_bUseRandomizedFriction, "1").Type("BOOL").Label("Random friction")
  MD_MEMBER(bot_fBounceMultiplier, "2").Label("Bounce multiplier")
  MD_MEMBER(bot_fFrictionMultiplier, "3").Label("Friction multiplier")
MD_END_CLASS();

MD_BEGIN_CLASS(CKinematicBodyTemplate, CBodyTemplate, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("Kinematic body")
MD_END_CLASS();
MD_BEGIN_CLASS(CHibridBodyTemplate, CBodyTemplate, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("Hibrid body")
MD_END_CLASS();
MD_BEGIN_CLASS(CDynamicBodyTemplate, CBodyTemplate, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("Dynamic body")
MD_END_CLASS();

namespace {

// Built on the first call and shared afterwards, so phyPrimitive does not run during static
// initialisation.
const CPrimitiveDesc &KinematicShape() {
  static const CPrimitiveDesc s_pd = phyPrimitive(PRT_SPHERE, 0.05f, 0.05f, 0.05f);
  return s_pd;
}
const CPrimitiveDesc &HybridShape() {
  static const CPrimitiveDesc s_pd = phyPrimitive(PRT_CYLINDER, 0.05f, 0.1f, 0.05f);
  return s_pd;
}
const CPrimitiveDesc &DynamicShape() {
  static const CPrimitiveDesc s_pd = phyPrimitive(PRT_BOX, 0.05f, 0.05f, 0.05f);
  return s_pd;
}

} // namespace

void CBodyTemplate::Render(const QuatVect &, COLOR) {}
BOOL CBodyTemplate::HitTest(const QuatVect &, const Ray3f &) { return FALSE; }

// For kinds without a box of their own: 0.02 along each axis, centred on the origin.
Box3f &CBodyTemplate::GetBox(Box3f &boxOut) {
  boxOut = Box3f::FromCorners({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f});
  return boxOut;
}

// Writes the mass straight to the field, because SetMass can also change the inertia. Both
// branches write the friction bit, so the result does not depend on its earlier state.
void CBodyTemplate::SetUpBody(CBody *pbo, FLOAT fMass) const {
  pbo->bo_fMass = fMass;
  if (bot_bUseRandomizedFriction) {
    pbo->as_ulFlags |= ASF_RANDOMFRICTION;
  } else {
    pbo->as_ulFlags &= ~ULONG(ASF_RANDOMFRICTION);
  }
}

CBody *CKinematicBodyTemplate::CreateBody(const Vector3f &, FLOAT fMass) {
  CBody *pbo = memNew<CKinematicBody>();
  SetUpBody(pbo, fMass);
  return pbo;
}

void CKinematicBodyTemplate::Render(const QuatVect &qvPlacement, COLOR col) {
  phyRenderTemplatePrimitive(qvPlacement, KinematicShape(), col);
}

BOOL CKinematicBodyTemplate::HitTest(const QuatVect &qvPlacement, const Ray3f &ray) {
  return phyHitTestTemplatePrimitive(qvPlacement, ray, KinematicShape());
}

// The inertia argument is ignored: a hybrid body reports zero tensors whatever bo_vI holds.
CBody *CHibridBodyTemplate::CreateBody(const Vector3f &, FLOAT fMass) {
  CBody *pbo = memNew<CHybridBody>();
  SetUpBody(pbo, fMass);
  pbo->bo_fBounceMultiplier = bot_fBounceMultiplier;
  pbo->bo_fFrictionMultiplier = bot_fFrictionMultiplier;
  return pbo;
}

void CHibridBodyTemplate::Render(const QuatVect &qvPlacement, COLOR col) {
  phyRenderTemplatePrimitive(qvPlacement, HybridShape(), col);
}

BOOL CHibridBodyTemplate::HitTest(const QuatVect &qvPlacement, const Ray3f &ray) {
  return phyHitTestTemplatePrimitive(qvPlacement, ray, HybridShape());
}

Box3f &CHibridBodyTemplate::GetBox(Box3f &boxOut) {
  HybridShape().GetBoundingBox(boxOut);
  return boxOut;
}

// The mass and each moment must be non-zero, since CDynamicBody divides by them: a moment of 4
// gives an inverse of 0.25.
CBody *CDynamicBodyTemplate::CreateBody(const Vector3f &vI, FLOAT fMass) {
  CBody *pbo = memNew<CDynamicBody>();
  SetUpBody(pbo, fMass);
  pbo->bo_fBounceMultiplier = bot_fBounceMultiplier;
  pbo->bo_fFrictionMultiplier = bot_fFrictionMultiplier;
  pbo->bo_vI = vI;
  return pbo;
}

void CDynamicBodyTemplate::Render(const QuatVect &qvPlacement, COLOR col) {
  phyRenderTemplatePrimitive(qvPlacement, DynamicShape(), col);
}

BOOL CDynamicBodyTemplate::HitTest(const QuatVect &qvPlacement, const Ray3f &ray) {
  return phyHitTestTemplatePrimitive(qvPlacement, ray, DynamicShape());
}

Box3f &CDynamicBodyTemplate::GetBox(Box3f &boxOut) {
  DynamicShape().GetBoundingBox(boxOut);
  return boxOut;
}

void memDeleteObject(CBodyTemplate *pbot) {
  if (pbot == nullptr) return;
  // The cast gives the start of the whole object, which is the block to free even where the base
  // lies at an offset. The cast and the data type both need a live object, so they come before the
  // destructor.
  void *pBlock = dynamic_cast<void *>(pbot);
  memReportFree(pBlock, mdtGetStats(pbot->mdGetDataType()));
  pbot->~CBodyTemplate();
  memFree(pBlock);
}
