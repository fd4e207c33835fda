#include "editor/MetaControlSupport.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"
#include "core/resources/Handle.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/IconAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/GuiObject.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"

MD_MODULE("EngineGui");

namespace {

// A filler bound to one control; the control is held by handle, so a filler that outlives it fills nothing.
class CMetaControlMenuFiller : public CMenuFiller {
  MD_DECLARE_CLASS(CMetaControlMenuFiller)
public:
  Handle<CGuiObject> mcmf_hgoControl;
  FFillMetaControlMenu mcmf_pfFill = nullptr;

  void CopyFrom(const CMenuFiller &mf) override {
    if (!guiIsOfClass(const_cast<CMenuFiller *>(&mf), mdGetStaticType())) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    const CMetaControlMenuFiller &mcmf = static_cast<const CMetaControlMenuFiller &>(mf);
    mcmf_hgoControl = mcmf.mcmf_hgoControl;
    mcmf_pfFill = mcmf.mcmf_pfFill;
  }
  CMenuFiller *Clone() const override {
    CMetaControlMenuFiller *pmcmf = memNew<CMetaControlMenuFiller>();
    pmcmf->CopyFrom(*this);
    return pmcmf;
  }
  void Fill(IMenuPanel *pimp) override {
    CGuiObject *pgo = mcmf_hgoControl.Get();
    if (mcmf_pfFill == nullptr || !guiIsOfClass(pgo, CBaseControl::mdGetStaticType())) return;
    mcmf_pfFill(static_cast<CBaseControl *>(pgo), pimp);
  }
};

} // namespace

MD_BEGIN_CLASS(CMetaControlMenuFiller, CMenuFiller, 1, MDO_CREATABLE)
MD_END_CLASS();

CMenuFiller *edNewControlMenuFiller(CBaseControl *pbc, FFillMetaControlMenu pfFill) {
  CMetaControlMenuFiller *pmcmf = memNew<CMetaControlMenuFiller>();
  pmcmf->mcmf_hgoControl = pbc;
  pmcmf->mcmf_pfFill = pfFill;
  return pmcmf;
}

void edAddControlSubMenu(IMenuPanel *pimp, const CString &strCaption, CBaseControl *pbc,
                         FFillMetaControlMenu pfFill) {
  CMenuFiller *pmf = edNewControlMenuFiller(pbc, pfFill);
  pimp->AddSubMenu(strCaption, pmf);
  memDeleteObject(pmf);
}

CString edClassCaption(CDataType *pdt) {
  if (pdt == nullptr) return CString();
  const CDataType_Struct *pdts = pdt->AsStruct();
  if (pdts != nullptr && !pdts->dst_idDisplayName.IsEmpty()) return CString(pdts->dst_idDisplayName.ConstData());
  return CString(pdt->GetNameText());
}

void edAddClassItems(IMenuPanel *pimp, CDataType *pdtBase, CGuiObject *pgoTarget, IDENT idMessage) {
  if (pimp == nullptr || pdtBase == nullptr) return;
  CStaticStackArray<CDataType *> *papdt = mdtGetCreatableDerivedTypes(pdtBase);
  if (papdt == nullptr) return;
  for (CDataType *pdt : *papdt) {
    const CCmdArgHolder cah(pdt->GetNameText());
    pimp->AddMessageItem(edClassCaption(pdt), pgoTarget, idMessage, cah.cah_pcalList, IDENT());
  }
  memDelete(papdt);
}

INDEX edCountConcreteClasses(CDataType *pdtBase, CDataType **ppdtFirst) {
  if (ppdtFirst != nullptr) *ppdtFirst = nullptr;
  if (pdtBase == nullptr) return 0;
  CStaticStackArray<CDataType *> *papdt = mdtGetCreatableDerivedTypes(pdtBase);
  if (papdt == nullptr) return 0;
  const INDEX ct = papdt->Count();
  if (ct > 0 && ppdtFirst != nullptr) *ppdtFirst = (*papdt)[0];
  memDelete(papdt);
  return ct;
}

CDataType *edReferencedClass(CDataType *pdtValue) {
  CDataType *pdt = mdtStripTypedefs(pdtValue);
  if (pdt == nullptr) return nullptr;
  switch (pdt->dt_eKind) {
  case DTT_POINTER: return static_cast<CDataType_Pointer *>(pdt)->dp_tpPointed.GetType();
  case DTT_HANDLE: return static_cast<CDataType_Handle *>(pdt)->dh_tpTarget.GetType();
  case DTT_SMARTPOINTER: return static_cast<CDataType_SmartPointer *>(pdt)->dsp_tpPointed.GetType();
  default: return nullptr;
  }
}

CString edClassNameArgument() {
  if (guiGetCmdArgDepth() == 0 || guiGetCmdArgCount() < 1) {
    guiCmdArgsOK();
    return CString();
  }
  const CVariant var = guiGetCmdArg(0);
  guiCmdArgsOK();
  if (!var.IsString()) return CString();
  return var.GetString();
}

void edStyleDropDownRow(CBaseControl *pbc) {
  ICaptionAugment *pica = ICaptionAugment::Find(pbc);
  if (pica == nullptr) pica = ICaptionAugment::Attach(pbc, "DropDown");
  if (pica != nullptr) {
    pica->SetMargin(Box2l{2, 0, 9, 0});
    pica->SetTextFlag8(TRUE);
  }
  if (guiFindIconAugment(pbc) == nullptr) {
    IIconAugment *piia = guiAttachIconAugment(pbc);
    if (piia != nullptr) IIconAugment::SetIcon(piia, IDENT("DropDown.Icon"), IDENT("Icon.Direction.Down_Enabled"));
  }
}

void edPaintDropDownRow(CBaseControl *pbc, CDrawPort *pdp, BOOL bCaption) {
  if (bCaption) {
    if (ICaptionAugment *pica = ICaptionAugment::Find(pbc)) pica->PaintCaption(pdp, !pbc->IsEnabled());
  }
  if (IIconAugment *piia = guiFindIconAugment(pbc)) {
    IIconAugment::PaintIcon(piia, pdp, CGNodeAlign{GNAH_RIGHT, GNAV_CENTER}, Vector2l{4, 0}, IDENT("DropDown.Icon"));
  }
}

CString edGetCaption(CBaseControl *pbc) {
  ICaptionAugment *pica = ICaptionAugment::Find(pbc);
  return pica != nullptr ? pica->GetText() : CString();
}

BOOL edSetCaptionIfChanged(CBaseControl *pbc, const CString &strCaption) {
  ICaptionAugment *pica = ICaptionAugment::Find(pbc);
  if (pica == nullptr || pica->GetText() == strCaption) return FALSE;
  pica->SetCaption(strCaption);
  pbc->Invalidate();
  return TRUE;
}
