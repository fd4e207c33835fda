/*
 * Gives the drop-down value controls their lists of creatable classes and their caption-with-arrow
 * look. The class list arrives as a heap array that the function asking for it frees. A chosen
 * class travels as a type name in message argument 0, which edClassNameArgument reads back in the
 * handler. edStyleDropDownRow attaches the caption and icon augments, and the paint and caption
 * functions look them up again on the control, doing nothing when they are absent.
 */
#include "editor/MetaControlSupport.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/IconAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/GuiObject.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"
#include "gui/valuecontrols/ValueMenus.h"

CString edClassCaption(CDataType *pdt) {
  if (pdt == nullptr) return CString();
  const CDataType_Struct *pdts = pdt->AsStruct();
  // A type that is not a struct, or a struct with an empty display name, falls through to its type
  // name.
  if (pdts != nullptr && !pdts->dst_idDisplayName.IsEmpty())
    return CString(pdts->dst_idDisplayName.ConstData());
  return CString(pdt->GetNameText());
}

void edAddClassItems(IMenuPanel *pimp, CDataType *pdtBase, CGuiObject *pgoTarget, IDENT idMessage) {
  if (pimp == nullptr || pdtBase == nullptr) return;
  CStaticStackArray<CDataType *> *papdt = mdtGetCreatableDerivedTypes(pdtBase);
  if (papdt == nullptr) return;
  for (CDataType *pdt : *papdt) {
    // The item carries the type name and not the caption, because the receiving controls look the
    // class up with mdtFindTypeByName.
    const CCmdArgHolder cah(pdt->GetNameText());
    pimp->AddMessageItem(edClassCaption(pdt), pgoTarget, idMessage, cah.cah_pcalList, IDENT());
  }
  memDelete(papdt);
}

INDEX edCountConcreteClasses(CDataType *pdtBase, CDataType **ppdtFirst) {
  // Cleared before the early returns, so the caller reads null whenever the count is 0.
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
  // Typedefs come off first, or the switch would see the typedef's kind and return null.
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
  // Empty until the data gives the row its text: a value that does not resolve shows nothing.
  if (pica == nullptr) pica = ICaptionAugment::Attach(pbc, "");
  if (pica != nullptr) {
    pica->SetMargin(Box2l{2, 0, 9, 0});
    pica->SetTextFlag8(TRUE);
  }
  // The icon is attached just once; the caption margin above is set again on each styling.
  if (guiFindIconAugment(pbc) == nullptr) {
    IIconAugment *piia = guiAttachIconAugment(pbc);
    if (piia != nullptr)
      IIconAugment::SetIcon(piia, IDENT("DropDown.Icon"), IDENT("Icon.Direction.Down_Enabled"));
  }
}

void edPaintDropDownRow(CBaseControl *pbc, CDrawPort *pdp, BOOL bCaption) {
  if (bCaption) {
    if (ICaptionAugment *pica = ICaptionAugment::Find(pbc)) pica->PaintCaption(pdp, !pbc->IsEnabled());
  }
  if (IIconAugment *piia = guiFindIconAugment(pbc)) {
    IIconAugment::PaintIcon(piia, pdp, CGNodeAlign{GNAH_RIGHT, GNAV_CENTER}, Vector2l{4, 0},
                            IDENT("DropDown.Icon"));
  }
}

CString edGetCaption(CBaseControl *pbc) {
  ICaptionAugment *pica = ICaptionAugment::Find(pbc);
  return pica != nullptr ? pica->GetText() : CString();
}

BOOL edSetCaptionIfChanged(CBaseControl *pbc, const CString &strCaption) {
  ICaptionAugment *pica = ICaptionAugment::Find(pbc);
  // A control without a caption augment reports no change, so callers do not repaint for it.
  if (pica == nullptr || pica->GetText() == strCaption) return FALSE;
  pica->SetCaption(strCaption);
  pbc->Invalidate();
  return TRUE;
}
