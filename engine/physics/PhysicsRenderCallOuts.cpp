// Fills the rendering's call-outs through which the joint renderable makes and deletes the joint
// template it owns. (Drawing a template is filled beside the template itself.)

#include "core/meta/DataType.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/JointTemplate.h"
#include "engine/render/RenderCallOuts.h"

namespace {

CJointTemplate *NewJointTemplate(const char *strClass) {
  CDataType *pdt = mdtFindTypeByName(strClass);
  CDataType *pdtBase = CJointTemplate::mdGetStaticType();
  if (pdt == nullptr || pdtBase == nullptr || !mdtIsDerivedFrom(pdt, pdtBase) || mdtIsAbstract(pdt)) {
    return nullptr;
  }
  const CMetaPointer mp = mdtNewObject(CTypePtr(pdt));
  // Every template class derives from CJointTemplate alone, so the object starts with its template part.
  return static_cast<CJointTemplate *>(mp.mp_pObject);
}

const bool phy_bJointRenderCallOuts = [] {
  CRenderCallOuts &rco = renGetCallOuts();
  rco.rco_pfNewJointTemplate = &NewJointTemplate;
  rco.rco_pfDeleteJointTemplate = [](CJointTemplate *pjt) { memDeleteObject(pjt); };
  return true;
}();

} // namespace
