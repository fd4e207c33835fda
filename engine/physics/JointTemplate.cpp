/*
 * Gives joint templates their default drawing, picking and bounds, and hooks them into the
 * renderer during static initialisation. The installed call-out goes through the virtual Render,
 * so a kind that overrides it is drawn its own way.
 */
#include "engine/physics/JointTemplate.h"

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "engine/physics/TemplateDrawing.h"
#include "engine/render/RenderCallOuts.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CJointTemplate, void, 4, MDO_ABSTRACT)
  MD_MEMBER(jt_qvRelPlacement, "1").Label("Rel. placement")
MD_END_CLASS();

namespace {

// The rendering of joints draws their templates through the call-out that this area fills.
const bool phy_bJointTemplateCallOut = [] {
  renGetCallOuts().rco_pfRenderJointTemplate = [](CJointTemplate *pjt, const QuatVect &qvPlacement, COLOR col) {
    if (pjt != nullptr) pjt->Render(qvPlacement, col);
  };
  // The value only gives the initialiser something to store; running the lambda is the point.
  return true;
}();

} // namespace

void CJointTemplate::Render(const QuatVect &qvPlacement, COLOR) {
  phyRenderTemplatePrimitive(qvPlacement, phyPrimitive(PRT_SPHERE, 0.2f, 0.2f, 0.2f), PHY_JOINT_TEMPLATE_COLOR);
}

BOOL CJointTemplate::HitTest(const QuatVect &qvPlacement, const Ray3f &ray) {
  return phyHitTestTemplatePrimitive(qvPlacement, ray, phyPrimitive(PRT_SPHERE, 0.025f, 0.025f, 0.025f));
}

Box3f &CJointTemplate::GetBox(Box3f &boxOut) {
  boxOut = Box3f::FromCorners({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f});
  return boxOut;
}

Box3f &CJointTemplate::GetSphereBox(Box3f &boxOut) {
  // The same size as the sphere in HitTest; change both together or the box no longer matches what
  // can be picked.
  phyPrimitive(PRT_SPHERE, 0.025f, 0.025f, 0.025f).GetBoundingBox(boxOut);
  return boxOut;
}

void memDeleteObject(CJointTemplate *pjt) {
  if (pjt == nullptr) return;
  // The cast finds the start of the most-derived object, which is the block to free. It and the
  // type lookup need a live object, so both come before the destructor.
  void *pBlock = dynamic_cast<void *>(pjt);
  memReportFree(pBlock, mdtGetStats(pjt->mdGetDataType()));
  pjt->~CJointTemplate();
  memFree(pBlock);
}
