/*
 * Shows the selection of an object list as a one-line caption and changes it through a menu.
 * FillDefaultMenu gives every check entry the object's index as message argument and as part of
 * its ident; a click comes back through HandleMessage, which changes the source alone. OnIdle then
 * sees the source's change counters move, renews the caption and sets the open menu's marks. Click
 * and display are thus joined only by the source, so changes made elsewhere show up by the same
 * path. Without a source, messages and idle passes do nothing.
 */
#include "gui/valuecontrols/SelectionDropDownControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/BackgroundAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/Decorators.h"
#include "gui/core/GuiObject.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SDDSelectionSource.h"
#include "gui/core/SkinRegistries.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuPanel.h"
#include "gui/valuecontrols/ValueControlKinds.h"
#include "gui/valuecontrols/ValueMenus.h"

#include <algorithm>

MD_MODULE("EngineGui");

MD_BEGIN_FLAGS(SelectionDDControlFlags)
  MD_VALUE(SDDCF_MULTISELECT, "Multi select")
MD_END_ENUM();

MD_BEGIN_CLASS(CSDDCustomCommands, void, 1, MDO_CREATABLE)
  MD_MEMBER(cc_strCaption, "1")
  MD_MEMBER(cc_idCommand, "2")
  MD_MEMBER(cc_pcalArgList, "3").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CSelectionDropDownControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const SINGLE = "Control.SelectionDropDown";
const char *const MULTI = "Control.SelectionDropDown_MS";

// Checked downcast for the menu callbacks: a control of another class gives null, and the
// callbacks then leave the menu as it is.
CSelectionDropDownControl *DropDownOf(CBaseControl *pbc) {
  return guiIsOfClass(pbc, CSelectionDropDownControl::mdGetStaticType()) ? static_cast<CSelectionDropDownControl *>(pbc)
                                                                          : nullptr;
}

// The menu augment takes plain functions, so this and FillActions pass the call on to the
// control's methods.
void FillDefault(CBaseControl *pbc, IMenuPanel *pimp) {
  if (CSelectionDropDownControl *psdd = DropDownOf(pbc)) psdd->FillDefaultMenu(pimp);
}

// Serves two places: the menu of the right button and the "Actions" submenu that FillDefaultMenu
// adds.
void FillActions(CBaseControl *pbc, IMenuPanel *pimp) {
  if (CSelectionDropDownControl *psdd = DropDownOf(pbc)) psdd->FillActionsMenu(pimp);
}

// An empty name becomes "<unnamed>", so that a nameless object still has readable text in the
// caption and the menu.
CString NameText(IDENT idName) { return idName.IsEmpty() ? CString("<unnamed>") : CString(idName.ConstData()); }

// The argument list is copied, so the caller keeps its own. The local entry deletes its copy when
// the function ends; the array's element stays valid because copying an entry copies its list too.
void AddCommand(CStaticStackArray<CSDDCustomCommands> &acc, const CString &strCaption, IDENT idCommand,
                const CCmdArgList *pcal) {
  CSDDCustomCommands cc;
  cc.cc_strCaption = strCaption;
  cc.cc_idCommand = idCommand;
  cc.cc_pcalArgList = pcal != nullptr ? guiCopyCmdArgList(pcal) : nullptr;
  acc.Push(cc);
}

void AddItems(IMenuPanel *pimp, const CStaticStackArray<CSDDCustomCommands> &acc) {
  for (const CSDDCustomCommands &cc : acc) pimp->AddItem(cc.cc_strCaption, cc.cc_idCommand, cc.cc_pcalArgList, IDENT());
}

// What the menu needs of one object, gathered before sorting. or_iObject is the index in the
// source, which the row keeps when sorting moves it.
struct CObjectRow {
  CString or_strName;
  CString or_strIdent;
  INDEX or_iObject;
  BOOL or_bSelected;
};

// Makes the control for both kinds; they differ only by the style that ApplyStyle gets later.
CGuiObject *CreateDropDown() { return memNew<CSelectionDropDownControl>(); }

} // namespace

// Copies the argument list itself and not just the pointer: each entry deletes its list in the
// destructor, so two entries sharing one would delete it twice.
CSDDCustomCommands::CSDDCustomCommands(const CSDDCustomCommands &cc)
    : cc_strCaption(cc.cc_strCaption), cc_idCommand(cc.cc_idCommand),
      cc_pcalArgList(cc.cc_pcalArgList != nullptr ? guiCopyCmdArgList(cc.cc_pcalArgList) : nullptr) {}

CSDDCustomCommands &CSDDCustomCommands::operator=(const CSDDCustomCommands &cc) {
  // Must come first: on self-assignment the next line would delete the list that is about to be
  // copied.
  if (&cc == this) return *this;
  guiDeleteCmdArgList(cc_pcalArgList);
  cc_strCaption = cc.cc_strCaption;
  cc_idCommand = cc.cc_idCommand;
  cc_pcalArgList = cc.cc_pcalArgList != nullptr ? guiCopyCmdArgList(cc.cc_pcalArgList) : nullptr;
  return *this;
}

CSDDCustomCommands::~CSDDCustomCommands() { guiDeleteCmdArgList(cc_pcalArgList); }

void CSelectionDropDownControl::ApplyStyle(IDENT idStyle) {
  // Every style other than the single one turns multiple selection on, not just the "_MS" name.
  // The flag is only added here, so the control stays multiple once it has been set.
  if (idStyle != IDENT(SINGLE)) sdd_ulFlags |= SDDCF_MULTISELECT;
  IBorderDecorator::Attach(guiGetNodeInterface(this), IDENT("Thin3DBorder"), FALSE, IDENT());
  IActivationAugment *piaa = IActivationAugment::Attach(this);
  if (piaa != nullptr) piaa->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
  ICaptionAugment *pica = ICaptionAugment::Attach(this, "Selection");
  if (pica != nullptr) {
    pica->SetMargin(Box2l{2, 0, 9, 0});
    pica->SetTextFlag8(TRUE);
    pica->SetTextFlags64And128(TRUE, FALSE);
  }
  guiAttachBackgroundAugment(this);
  // Two separate menus: the left button opens the default one with commands and objects, the right
  // button the additional one with the action commands. The double-click events are listed too, so
  // that the second press of two quick ones also counts.
  const IDENT idDefault("Menu.Default"), idAdditional("Menu.Additional");
  if (IMenuAugment *pima = vcAddControlMenu(this, idDefault, &FillDefault)) {
    pima->AddAutoSpawnEvent(0, MET_LMOUSE_DOWN, idDefault);
    pima->AddAutoSpawnEvent(0, MET_LMOUSE_DOWN2X, idDefault);
    pima->EnableAutoSpawn(idDefault);
    pima->EnableSpawnOnExecute(idDefault);
    pima->DisableSpawnAtCursor(idDefault);
  }
  if (IMenuAugment *pima = vcAddControlMenu(this, idAdditional, &FillActions)) {
    pima->AddAutoSpawnEvent(0, MET_RMOUSE_DOWN, idAdditional);
    pima->AddAutoSpawnEvent(0, MET_RMOUSE_DOWN2X, idAdditional);
    pima->EnableAutoSpawn(idAdditional);
    pima->DisableSpawnAtCursor(idAdditional);
  }
}

void CSelectionDropDownControl::SetSource(ISDDSelectionSource *psl) {
  sdd_psl = psl;
  // Forgets what was seen of the previous source. Without this, a new source whose counters happen
  // to equal the old ones would leave the old caption standing.
  sdd_slSeenFirstCounter = sdd_slSeenSecondCounter = -1;
}

void CSelectionDropDownControl::AddMenuCommand(const CString &strCaption, IDENT idCommand, const CCmdArgList *pcal) {
  AddCommand(sdd_accMenuCommands, strCaption, idCommand, pcal);
}

void CSelectionDropDownControl::AddActionCommand(const CString &strCaption, IDENT idCommand,
                                                 const CCmdArgList *pcal) {
  AddCommand(sdd_accActionCommands, strCaption, idCommand, pcal);
}

void CSelectionDropDownControl::UpdateCaption() {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (sdd_psl == nullptr || pica == nullptr) return;
  const SLONG ctSelected = sdd_psl->GetSelectedCount();
  if (ctSelected == 0) {
    pica->SetCaption("(none)");
  } else if (ctSelected == 1) {
    // GetSelectedObject(0) gives the list index of the first selected object, and the name is
    // looked up by that index. With three selected, the other branch gives "3 object(s)".
    pica->SetCaption(NameText(sdd_psl->GetObjectName(sdd_psl->GetSelectedObject(0))));
  } else {
    pica->SetCaption(strPrintF("%1 object(s)", ctSelected));
  }
}

BOOL CSelectionDropDownControl::OnIdle() {
  if (sdd_psl == nullptr) return FALSE;
  // The counters are read before the caption is made and stored afterwards, so a change that comes
  // in between still differs at the next pass.
  const SLONG slSecond = sdd_psl->GetSecondChangeCounter();
  const SLONG slFirst = sdd_psl->GetChangeCounter();
  if (slSecond != sdd_slSeenSecondCounter || slFirst != sdd_slSeenFirstCounter) {
    UpdateCaption();
    guiInvalidateNode(this);
    sdd_slSeenSecondCounter = slSecond;
    sdd_slSeenFirstCounter = slFirst;
  }
  IMenuPanel *pimp = vcGetOpenControlMenu(this, IDENT("Menu.Default"));
  if (pimp == nullptr) return TRUE;
  const SLONG ctObjects = sdd_psl->GetObjectCount();
  // Entries are found by "Object" and the source index, not by position, because the menu is
  // sorted by name. With the names "b", "a" the first entry shown is "Object 1".
  for (INDEX i = 0; i < ctObjects; i++) {
    IMenuCheck *pimc = guiFindMenuCheck(pimp->GetNode(), IDENT(strPrintF("Object %1", i).ConstData()));
    // An object without an entry: the menu no longer shows the list as it is.
    if (pimc == nullptr) {
      CloseMenu();
      return FALSE;
    }
    const BOOL bSelected = sdd_psl->IsObjectSelected(i);
    // Only marks that differ are touched, so an unchanged selection costs no calls on the entries.
    if (pimc->IsChecked() == bSelected) continue;
    if (bSelected) {
      pimc->Check();
    } else {
      pimc->Uncheck();
    }
  }
  return TRUE;
}

INDEX CSelectionDropDownControl::HandleMessage(IDENT idMessage) {
  if (idMessage != IDENT("Message.SelectOrToggleObject")) return CBaseControl::HandleMessage(idMessage);
  // The arguments have to be fetched before guiCmdArgsOK can tell whether the fetch worked;
  // iObject is not used until then.
  const INDEX iObject = guiGetCmdArgINDEX(0);
  if (!guiCmdArgsOK()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  if (iObject < 0) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // Only the control's own entries send the message, while a list is set; a message from elsewhere without
  // one has nothing to act on.
  if (sdd_psl == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // Read before anything is deselected: after DeselectAll the object would count as unselected,
  // and a shift click could no longer switch it off.
  const BOOL bSelected = sdd_psl->IsObjectSelected(iObject);
  const BOOL bShift = (guiGetModifierState() & (1UL << 29)) != 0;
  // A plain click replaces the selection, a shift click toggles one object and leaves the others.
  // From objects 0 and 2, a plain click on 1 leaves just 1, while a shift click on 2 leaves just
  // 0.
  if (sdd_ulFlags & SDDCF_MULTISELECT) {
    if (!bShift) {
      sdd_psl->DeselectAll();
      sdd_psl->SelectObject(iObject);
    } else if (bSelected) {
      sdd_psl->DeselectObject(iObject);
    } else {
      sdd_psl->SelectObject(iObject);
    }
  } else if (!bShift) {
    sdd_psl->DeselectAll();
    sdd_psl->SelectObject(iObject);
    // In single mode a plain click completes the choice, so the menu goes away; a shift click
    // leaves it open.
    CloseMenu();
  } else {
    // A shift click in single mode can also empty the selection: the chosen object is switched
    // off, another one replaces it.
    sdd_psl->DeselectAll();
    if (!bSelected) sdd_psl->SelectObject(iObject);
  }
  return TRUE;
}

BOOL CSelectionDropDownControl::OnPaint(CDrawPort *pdp) {
  // Painted from back to front: the background first, then the caption, and the arrow on top of
  // both.
  if (IBackgroundAugment *piba = guiFindBackgroundAugment(this)) IBackgroundAugment::PaintBackground(piba, pdp);
  if (ICaptionAugment *pica = ICaptionAugment::Find(this)) pica->PaintCaption(pdp, !IsEnabled());
  // The arrow at the right, centred vertically, 4 pixels in.
  const IDENT idIcon("Icon.Direction.Down_Enabled");
  const CRegisteredIcon *pri = guiFindIcon(idIcon);
  if (pri != nullptr) {
    const SLONG slW = pri->ri_slX1 - pri->ri_slX0, slH = pri->ri_slY1 - pri->ri_slY0;
    // In a control 100 wide and 20 high, an icon of 8 by 6 pixels goes to x = 100 - 4 - 8 = 88 and
    // y = (20 - 6) / 2 = 7.
    guiDrawIcon(pdp, pdp->GetWidth() - 4 - slW, (pdp->GetHeight() - slH) / 2, idIcon);
  }
  return TRUE;
}

void CSelectionDropDownControl::CloseMenu() {
  IMenuAugment *pima = guiFindMenuAugment(this);
  if (pima != nullptr && pima->GetMenu() != nullptr) pima->CloseMenu();
}

// Builds the menu in the order commands, objects, actions. Marks are set from the selection at
// this moment; OnIdle keeps them right while the menu is open.
void CSelectionDropDownControl::FillDefaultMenu(IMenuPanel *pimp) {
  AddItems(pimp, sdd_accMenuCommands);
  if (sdd_psl != nullptr) {
    CStaticStackArray<CObjectRow> aor;
    const SLONG ctObjects = sdd_psl->GetObjectCount();
    for (INDEX i = 0; i < ctObjects; i++) {
      aor.Push(CObjectRow{NameText(sdd_psl->GetObjectName(i)), strPrintF("Object %1", i), i,
                          sdd_psl->IsObjectSelected(i)});
    }
    // Upper and lower case sort together. Objects of equal name may come in either order, which
    // does no harm as each row carries its own index.
    std::sort(aor.begin(), aor.end(), [](const CObjectRow &a, const CObjectRow &b) {
      return strCompareNoCase(a.or_strName.ConstData(), b.or_strName.ConstData()) < 0;
    });
    for (const CObjectRow &orw : aor) {
      IMenuCheck *pimc = pimp->AddCheck(orw.or_strName);
      if (pimc == nullptr) continue;
      const CCmdArgHolder cah(orw.or_iObject);
      pimc->SetMessage(this, IDENT("Message.SelectOrToggleObject"), cah.cah_pcalList);
      // OnIdle looks the entry up by this ident; an entry without it would make the next idle pass
      // close the menu.
      pimc->SetIdent(IDENT(orw.or_strIdent.ConstData()));
      if (orw.or_bSelected) pimc->Check();
    }
  }
  // Without action commands neither the separator nor an empty submenu is added.
  if (sdd_accActionCommands.Count() > 0) {
    pimp->AddSeparator();
    vcAddControlSubMenu(pimp, "Actions", this, &FillActions);
  }
}

void CSelectionDropDownControl::FillActionsMenu(IMenuPanel *pimp) { AddItems(pimp, sdd_accActionCommands); }

void guiRegisterSelectionDropDownKinds() {
  // Both names get the same creation function, so a further style needs its name here and its
  // handling in ApplyStyle.
  for (const char *strKind : {SINGLE, MULTI}) vcRegisterControlKind(strKind, &CreateDropDown, nullptr);
}

SVC_DECLARE_SERVICE(SelectionDropDownControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterSelectionDropDownKinds,
                    nullptr);
