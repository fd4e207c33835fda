/*
 * Shows one toolbar at a time out of a list of registered members, chosen through a drop-down that
 * sits in a holder decorator on the control. Styling builds the holder and the drop-down and
 * subscribes to its "Value change" event. Each such event passes the drop-down's selection to
 * SetActiveToolbar, which hides the previous toolbar and shows the one registered under that
 * identifier. The kind registered at service start styles a new control on completion unless that
 * has already happened.
 */
#include "gui/controls/CommandBarControl.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/controls/DropDownControl.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CommandBarMember, void, 1, MDO_CREATABLE)
  MD_MEMBER(tbm_idRegisteredToolbar, "1")
  MD_MEMBER(tbm_strMemberName, "2")
  MD_MEMBER(tbm_hbcToolbarControl, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(CCommandBarControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(cbc_idBackColor, "1")
  MD_MEMBER(cbc_idActiveToolbar, "2")
  MD_MEMBER(cbc_atbmMembers, "3")
  MD_MEMBER(cbc_iCounter, "4")
MD_END_CLASS();
MD_BEGIN_CLASS(ICommandBarControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const HOLDER_IDENT = "@@ Command bar control control holder decorator @@";
const char *const DROP_DOWN_IDENT = "@@ Command bar groups drop down control @@";

// pContext is the control that ApplyStyle passed when subscribing, so the cast holds only for
// subscriptions made with a CCommandBarControl.
INDEX OnGroupChosen(void *pContext, CGuiObject *pgoSender) {
  CCommandBarControl *pcbc = static_cast<CCommandBarControl *>(pContext);
  pcbc->SetActiveToolbar(guiDropDownGetSelection(CGuiObject::GetInterface(pgoSender)));
  return 1;
}

} // namespace

// Returns the first match, so of two members with the same identifier the later one is never
// reached; -1 when there is none.
INDEX CCommandBarControl::FindMember(IDENT idToolbar) const {
  for (INDEX i = 0; i < cbc_atbmMembers.Count(); i++) {
    if (cbc_atbmMembers[i].tbm_idRegisteredToolbar == idToolbar) return i;
  }
  return -1;
}

void CCommandBarControl::SetActiveToolbar(IDENT idToolbar) {
  // The old toolbar goes before the new identifier is looked up, so an empty or unknown identifier
  // leaves no toolbar active.
  if (!cbc_idActiveToolbar.IsEmpty()) {
    const INDEX i = FindMember(cbc_idActiveToolbar);
    CBaseControl *pbc = i >= 0 ? cbc_atbmMembers[i].tbm_hbcToolbarControl.Get() : nullptr;
    if (pbc != nullptr) guiHideNodeLegacy(pbc);
    cbc_idActiveToolbar = IDENT();
  }
  if (idToolbar.IsEmpty()) return;
  const INDEX i = FindMember(idToolbar);
  if (i < 0) return;
  CBaseControl *pbc = cbc_atbmMembers[i].tbm_hbcToolbarControl.Get();
  if (pbc != nullptr) guiShowNodeLegacy(pbc);
  // Recorded even when the member's handle gives no control; the hiding step above makes the same
  // null check.
  cbc_idActiveToolbar = idToolbar;
}

// Looks the drop-down up by identifier on each call instead of keeping a pointer; null when the
// holder or the drop-down is not found.
CBaseControl *CCommandBarControl::GetDropDown() {
  IHolderDecorator *pihd = IHolderDecorator::Find(guiGetNodeInterface(this), IDENT(HOLDER_IDENT), 0);
  if (pihd == nullptr) return nullptr;
  CGuiNode *pgn = guiFindNodeByIdentifier(pihd->GetNode(), IDENT(DROP_DOWN_IDENT), FALSE, TRUE);
  return guiIsOfClass(pgn, CBaseControl::mdGetStaticType()) ? static_cast<CBaseControl *>(pgn) : nullptr;
}

void CCommandBarControl::ApplyStyle(IDENT) {
  // Set before the steps that can fail, so CompleteCommandBar does not try again after an early
  // return.
  cbc_bStyled = TRUE;
  IHolderDecorator *pihd = IHolderDecorator::Attach(guiGetNodeInterface(this), GNS_TOP, 18, IDENT(HOLDER_IDENT));
  if (pihd == nullptr) return;
  IGuiObject *pgoi = guiCreateObject(IDENT("Control.DropDown"));
  CDropDownControl *pddc = guiGetDropDownControl(pgoi);
  if (pddc == nullptr) {
    // An object that is not a drop-down has no parent yet, so it is destroyed here.
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    return;
  }
  guiInitializeObject(pgoi);
  guiPreInitializeNode(pddc);
  guiSetParent(pddc, pihd->GetNode());
  const SLONG aslFull[4] = {0, 0, 300000, 300000};
  guiSetRelativeRect(pddc, guiRectFromLegacyValues(aslFull));
  guiSetNodeIdent(pddc, IDENT(DROP_DOWN_IDENT));
  pddc->ApplyStyle(IDENT("Control.DropDown"));
  guiInitializeNode(pddc);
  guiCompleteObject(pgoi);
  // Subscribed last, so value changes during the setup above do not reach OnGroupChosen.
  guiSubscribeEvent(pddc, IDENT("Value change"), this, &OnGroupChosen, "Desc.CommandBarControl");
}

CCommandBarControl *guiGetCommandBarControl(IGuiObject *pgoi) {
  if (pgoi == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CCommandBarControl::mdGetStaticType()) ? static_cast<CCommandBarControl *>(pgo) : nullptr;
}

namespace {

CGuiObject *CreateCommandBar() { return memNew<CCommandBarControl>(); }
IGuiObject *CreateCommandBarInterface() { return memNew<ICommandBarControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void CompleteCommandBar(IDENT idKind, IGuiObject *pgoi) {
  CCommandBarControl *pcbc = guiGetCommandBarControl(pgoi);
  // The flag prevents a second drop-down when the control was styled before completion.
  if (pcbc != nullptr && !pcbc->cbc_bStyled) pcbc->ApplyStyle(idKind);
}
void ClassInitNothing() {}

} // namespace

void guiRegisterCommandBarKind() {
  guiRegisterObjectKind(IDENT("Control.CommandBar"), IDENT("Control.Base"), &CreateCommandBar,
                        &CreateCommandBarInterface, &InitializeNothing, &CompleteCommandBar, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(CommandBarControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterCommandBarKind, nullptr);
