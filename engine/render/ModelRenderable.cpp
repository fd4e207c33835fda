/*
 * Draws, ray-tests and bakes a model instance that this code reaches only through the call-out
 * table, so a missing instance or call-out turns an operation into a no-op or a fallback. Prepare
 * queues a render command and picks its sort key from the fade distance; Render later draws from
 * the distances and placement stored in that command. The envelope provider forwards editing
 * requests to the instance's own provider and converts matrices between that provider's space and
 * the renderable's absolute placement.
 */
#include "engine/render/ModelRenderable.h"

#include <algorithm>
#include <cmath>

#include "core/base/Quaternion.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/render/Culling.h"
#include "engine/render/RenderCommands.h"
#include "engine/render/RenderMath.h"
#include "engine/render/RenderSettings.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CModelRenderable, CRenderable, 4, MDO_CREATABLE)
  MD_MEMBER(mr_pmiModelInstance, "1").Label("Model instance").Flags(SMF_OWNED)
  MD_MEMBER(mr_fCullDistance, "2").Label("Cull distance")
  MD_MEMBER(mr_fFadeLength, "3").Label("Fade length")
  MD_MEMBER(mr_bBoxDistance, "4").Label("Box distance")
MD_END_CLASS();

MD_BEGIN_CLASS(CEditorModelRenderable, CModelRenderable, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CModelRenderableEnvelopeProvider, CEnvelopeProvider, 1, MDO_CREATABLE)
  MD_MEMBER(mrep_pmrOwner, "1").Label("Owner")
MD_END_CLASS();

namespace {

// The configuration's numbers, FALSE without an instance, a configuration or the models' call-out.
BOOL GetModelInfo(CModelInstance *pmi, CRenderModelInfo &rmi) {
  // Callers must check the result before using rmi as model data, because a FALSE return here
  // leaves the structure as it was passed in.
  auto pf = renGetCallOuts().rco_pfGetModelInfo;
  if (pmi == nullptr || pf == nullptr) return FALSE;
  return pf(pmi, rmi);
}

} // namespace

FLOAT renLargestStretch(const Vector3f &vStretch) {
  // Absolute values make a mirrored axis count by its size: a stretch of (1, -2, 0.5) gives 2.
  return std::max({std::fabs(vStretch.x), std::fabs(vStretch.y), std::fabs(vStretch.z)});
}

// ------------------------------------------------------------------------------------------------ model

CModelRenderable::CModelRenderable() {
  if (auto pf = renGetCallOuts().rco_pfNewModelInstance) mr_pmiModelInstance = pf();
}

CModelRenderable::~CModelRenderable() {
  if (mr_pmiModelInstance != nullptr) {
    // The instance came from a call-out, so it is given back through one and not deleted here.
    if (auto pf = renGetCallOuts().rco_pfDeleteModelInstance) pf(mr_pmiModelInstance);
    mr_pmiModelInstance = nullptr;
  }
  if (mr_pepEnvelopeProvider != nullptr) {
    delete mr_pepEnvelopeProvider;
    mr_pepEnvelopeProvider = nullptr;
  }
}

Box3f &CModelRenderable::GetBoundingBox(Box3f &boxOut) {
  CRenderModelInfo rmi;
  if (GetModelInfo(mr_pmiModelInstance, rmi)) {
    boxOut = rmi.rmi_boxBounds;
  } else {
    // Without model data a cube of side 1.1 around the origin stands in, so the renderable still
    // has a volume.
    boxOut = {-0.55f, -0.55f, -0.55f, 0.55f, 0.55f, 0.55f};
  }
  return boxOut;
}

// The renderable's own distance can only shorten the model's. With a largest stretch of 2 and a
// model maximum of 100 the limit is 200: an own distance of 150 gives 150, while 500 or a negative
// value gives 200. Without model data the own distance is returned unchecked, negative or not.
FLOAT CModelRenderable::GetCullDistance() {
  CRenderModelInfo rmi;
  if (!GetModelInfo(mr_pmiModelInstance, rmi)) return mr_fCullDistance;
  const FLOAT d = renLargestStretch(rmi.rmi_vStretch) * rmi.rmi_fMaxDistance;
  if (mr_fCullDistance >= 0.0f && mr_fCullDistance < d) return mr_fCullDistance;
  return d;
}

void CModelRenderable::Prepare() {
  CRenderModelInfo rmi;
  if (!GetModelInfo(mr_pmiModelInstance, rmi)) {
    // Without model data there is no distance to cull by, so a value near the largest FLOAT is
    // passed and the command is queued as opaque, with no fading.
    CRenderableRenCmd *pcmd = QueueRenderCommand(3e38f, TRUE);
    if (pcmd != nullptr) pcmd->rc_ulKey = RCK_OPAQUE;
    return;
  }
  const FLOAT s = renLargestStretch(rmi.rmi_vStretch);
  // A model shrunk to nothing, or one whose stretch is not a number, has nothing to show; culling it by a
  // distance of 0 or NaN would only happen to keep it by accident.
  if (!(s > 0.0f) || !std::isfinite(s)) return;
  const FLOAT c = GetCullDistance();
  CRenderableRenCmd *pcmd = QueueRenderCommand(c, mr_bBoxDistance);
  if (pcmd == nullptr) return;

  // Finds where fading begins. The model's own start is scaled by the stretch, and a fade length
  // of 0 or more can only pull it nearer: with a cull distance of 150 and a length of 20, fading
  // starts at 130 at the latest. A negative length keeps the model's own start.
  FLOAT f = s * rmi.rmi_fFadeOutStart;
  if (mr_fFadeLength >= 0.0f) f = std::min(f, c - mr_fFadeLength);
  // From the fade start onwards the model must blend, so a scaled distance of 140 against a start
  // of 130 makes the command translucent. This test comes before the shadow flag, so a fading
  // model does not get the shadow-caster key.
  if (f <= pcmd->rrc_fLODFactor * pcmd->rrc_fLODDistance) {
    pcmd->rc_ulKey = RCK_TRANSLUCENT;
    // The negated depth makes translucent commands sort in the opposite direction to the others,
    // unless ren_bInverseDepthSort negates those too.
    pcmd->rc_fDepth = -pcmd->rc_fDepth;
  } else {
    pcmd->rc_ulKey = (as_ulFlags & ASF_DYNAMICSHADOW) ? RCK_SHADOWCASTER : RCK_OPAQUE;
    if (ren_bInverseDepthSort) pcmd->rc_fDepth = -pcmd->rc_fDepth;
  }
  // The flag is added to the key, not or-ed in, so this must happen once and only after the key
  // has been assigned.
  if ((gfx_ulAPIFlags & GFX_OCCLUSION_QUERIES) && ren_bOcclusionCulling) pcmd->rc_ulKey += RCF_OCCLUSION_TEST;
}

void CModelRenderable::Render(CRenderableRenCmd *pcmd) {
  if (mr_pmiModelInstance == nullptr) return;
  const CRenderCallOuts &rco = renGetCallOuts();
  CRenderModelInfo rmi;
  GetModelInfo(mr_pmiModelInstance, rmi);
  const FLOAT s = renLargestStretch(rmi.rmi_vStretch);
  if (!(s > 0.0f) || !std::isfinite(s)) return;
  // Prepare multiplies the model's distances by the stretch, so the renderable's own distances are
  // divided by it here: 150 at a stretch of 2 is passed as 75. The stretch is positive at this
  // point, so a negative setting keeps its sign.
  if (rco.rco_pfSetFadeLengthOverride != nullptr) rco.rco_pfSetFadeLengthOverride(mr_fFadeLength / s);
  if (rco.rco_pfSetCullDistanceOverride != nullptr) rco.rco_pfSetCullDistanceOverride(mr_fCullDistance / s);
  if (rco.rco_pfSetCurrentFadeDistance != nullptr) {
    rco.rco_pfSetCurrentFadeDistance(pcmd->rrc_fLODFactor * pcmd->rrc_fLODDistance);
  }
  const Matrix34f mPlacement = renPlacementMatrix(pcmd->rrc_qvPlacement);
  if (rco.rco_pfUpdateModifiersPlacement != nullptr) rco.rco_pfUpdateModifiersPlacement(mr_pmiModelInstance, mPlacement);
  if (rco.rco_pfRenderModel != nullptr) {
    // The level-of-detail distance is scaled by rrc_fLODBias, whereas the fade distance above uses
    // rrc_fLODFactor; the two must not be swapped.
    rco.rco_pfRenderModel(mr_pmiModelInstance, mPlacement, pcmd->rrc_fLODBias * pcmd->rrc_fLODDistance,
                          (as_ulFlags & ASF_DYNAMICSHADOW) ? TRUE : FALSE);
  }
  // The fade distance is set outside this object, so it is put back to -1 after drawing and does
  // not carry over to what is drawn next.
  if (rco.rco_pfSetCurrentFadeDistance != nullptr) rco.rco_pfSetCurrentFadeDistance(-1.0f);
}

BOOL CModelRenderable::TestRay() {
  auto pf = renGetCallOuts().rco_pfTestModelRay;
  if (mr_pmiModelInstance == nullptr || pf == nullptr) return FALSE;
  // SetEnvelopesActive on the envelope provider switches this flag, so starting or ending envelope
  // editing changes how the ray test is asked for.
  const BOOL bEditMode = (as_ulFlags & ASF_INEDITMODE) ? TRUE : FALSE;
  return pf(mr_pmiModelInstance, renPlacementMatrix(as_qvAbsPlacement), bEditMode);
}

void CModelRenderable::RenderShadowCaster() {
  auto pf = renGetCallOuts().rco_pfRenderModel;
  if (mr_pmiModelInstance == nullptr || pf == nullptr) return;
  // Only models with a static shadow and no dynamic one are drawn here; those with a dynamic
  // shadow get their key in Prepare. The distance of 0 below keeps the viewer's distance out of
  // the drawing.
  if (!(as_ulFlags & ASF_STATICSHADOW) || (as_ulFlags & ASF_DYNAMICSHADOW)) return;
  pf(mr_pmiModelInstance, renPlacementMatrix(as_qvAbsPlacement), 0.0f, FALSE);
}

void CModelRenderable::Bake() {
  auto pf = renGetCallOuts().rco_pfBakeModifiers;
  if (mr_pmiModelInstance == nullptr || pf == nullptr) return;
  pf(mr_pmiModelInstance, renPlacementMatrix(as_qvAbsPlacement));
}

CString &CModelRenderable::GetDescription(CString &strOut) {
  CRenderModelInfo rmi;
  strOut = GetModelInfo(mr_pmiModelInstance, rmi) ? rmi.rmi_strFileName : CString("None");
  return strOut;
}

void CModelRenderable::RemoveMotionHandler(CMotionHandler *pmh) {
  auto pf = renGetCallOuts().rco_pfRemoveMotionHandler;
  if (mr_pmiModelInstance == nullptr || pf == nullptr) return;
  pf(mr_pmiModelInstance, pmh);
}

// ----------------------------------------------------------------------------------------- editor model

void CEditorModelRenderable::Prepare() {
  // With editor models switched off nothing is queued, and TestRay reports no hit, so a hidden
  // model cannot be picked.
  if (renIsFlagSet(RSF_EDITORMODELS)) CModelRenderable::Prepare();
}

BOOL CEditorModelRenderable::TestRay() {
  return renIsFlagSet(RSF_EDITORMODELS) ? CModelRenderable::TestRay() : FALSE;
}

// ------------------------------------------------------------------------------------ envelope provider

CEnvelopeProvider *CModelRenderableEnvelopeProvider::InstanceProvider() {
  // The instance's provider is looked up again on every call and not kept, so a replaced model
  // instance is followed at once. A non-null result also proves that mrep_pmrOwner is set, which
  // the matrix methods below rely on.
  auto pf = renGetCallOuts().rco_pfGetEnvelopeProvider;
  if (mrep_pmrOwner == nullptr || mrep_pmrOwner->mr_pmiModelInstance == nullptr || pf == nullptr) return nullptr;
  return pf(mrep_pmrOwner->mr_pmiModelInstance);
}

void CModelRenderableEnvelopeProvider::SetEnvelopesActive(BOOL bActive) {
  if (mrep_pmrOwner == nullptr) return;
  if (bActive) {
    mrep_pmrOwner->as_ulFlags |= ASF_INEDITMODE;
  } else {
    mrep_pmrOwner->as_ulFlags &= ~ULONG(ASF_INEDITMODE);
  }
}

CAnimHost *CModelRenderableEnvelopeProvider::GetAnimHost() {
  CEnvelopeProvider *pep = InstanceProvider();
  return pep != nullptr ? pep->GetAnimHost() : nullptr;
}

CAnimQueue *CModelRenderableEnvelopeProvider::GetAnimQueue() {
  CEnvelopeProvider *pep = InstanceProvider();
  return pep != nullptr ? pep->GetAnimQueue() : nullptr;
}

void CModelRenderableEnvelopeProvider::GetEnvelopeTargets(CStaticStackArray<CEnvelopeTarget> &aetTargets) {
  // Without a provider the caller's array is left as it was, so it is not cleared here.
  if (CEnvelopeProvider *pep = InstanceProvider()) pep->GetEnvelopeTargets(aetTargets);
}

void CModelRenderableEnvelopeProvider::GetChannelDefaults(IDENT idTarget,
                                                          CStaticStackArray<CChannelDefault> &acdDefaults) {
  if (CEnvelopeProvider *pep = InstanceProvider()) pep->GetChannelDefaults(idTarget, acdDefaults);
}

Matrix34f CModelRenderableEnvelopeProvider::GetEnvelopeMatrix(IDENT idTarget) {
  CEnvelopeProvider *pep = InstanceProvider();
  if (pep == nullptr) return CEnvelopeProvider::GetEnvelopeMatrix(idTarget);
  // Takes the target's matrix out of the model's space by applying the owner's placement last:
  // with an unrotated owner at x = 10, a target at x = 2 comes out at x = 12.
  return renPlacementMatrix(mrep_pmrOwner->as_qvAbsPlacement) * pep->GetEnvelopeMatrix(idTarget);
}

Matrix34f CModelRenderableEnvelopeProvider::ConvertEnvelopeMatrix(IDENT idTarget, const Matrix34f &m) {
  CEnvelopeProvider *pep = InstanceProvider();
  if (pep == nullptr) return CEnvelopeProvider::ConvertEnvelopeMatrix(idTarget, m);
  Matrix34f mInverse;
  // The opposite way to GetEnvelopeMatrix: the owner's placement is undone first, so x = 12 with
  // the owner at x = 10 reaches the instance's provider as x = 2.
  mthInvertPlacement(mInverse, renPlacementMatrix(mrep_pmrOwner->as_qvAbsPlacement));
  return pep->ConvertEnvelopeMatrix(idTarget, mInverse * m);
}

Matrix34f CModelRenderableEnvelopeProvider::GetPlacementMatrix() {
  if (mrep_pmrOwner == nullptr) return CEnvelopeProvider::GetPlacementMatrix();
  return renPlacementMatrix(mrep_pmrOwner->as_qvAbsPlacement);
}

Box3f CModelRenderableEnvelopeProvider::GetEnvelopeBox(IDENT idTarget) {
  CEnvelopeProvider *pep = InstanceProvider();
  // Unlike the matrix, the box is passed on as the provider gives it, without the owner's
  // placement.
  return pep != nullptr ? pep->GetEnvelopeBox(idTarget) : CEnvelopeProvider::GetEnvelopeBox(idTarget);
}

void CModelRenderableEnvelopeProvider::RenderEnvelopeBox(const Matrix34f &m, IDENT idTarget, BOOL bRender,
                                                         BOOL bSelected) {
  if (CEnvelopeProvider *pep = InstanceProvider()) pep->RenderEnvelopeBox(m, idTarget, bRender, bSelected);
}
