/*
 * Implements the behaviour shared by controls: binding to a data source, polling it when idle,
 * execution, and the translation of node messages into virtual calls. A bound control is entered
 * in the list of its path's root source, and each change of path has to keep that list and
 * bc_pdpDataPath in step. Captions, fonts, backgrounds and selection are kept in augments, so the
 * operations for them look up the augment and report when it is missing. The free functions and
 * the IBaseControl methods lead an interface object to the same control, and registration installs
 * hooks through which lower layers reach controls.
 */
#include "gui/controls/BaseControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/BackgroundAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/HoverAugment.h"
#include "gui/augments/InfoTips.h"
#include "gui/augments/LockerAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/DataSource.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_FLAGS(ControlFlags)
  MD_VALUE(BCF_AUTOFOCUS, "Auto focus")
  MD_VALUE(BCF_STICKYFOCUS, "Sticky focus")
  MD_VALUE(BCF_FIRSTCLICKACTIVATES, "First click activate")
  MD_VALUE(BCF_CANHAVEFOCUS, "Can have focus")
  MD_VALUE(BCF_SELECTED, "Selected")
  MD_VALUE(BCF_ENABLED, "Enabled")
  MD_VALUE(BCF_DISABLEDBYPARENT, "Disabled by parent")
  MD_VALUE(BCF_USE_SHORTCUTS, "Use shortcuts")
  MD_VALUE(BCF_SYNC_ALLWAYS, "Sync to data ignoring focus")
  MD_VALUE(BCF_HOLDER_CONTROL, "Allow child control to get focus")
  MD_VALUE(BCF_DELETED)
  MD_VALUE(BCF_HIDDEN)
MD_END_ENUM();

MD_BEGIN_CLASS(CBaseControl, CGuiNode, 1, MDO_CREATABLE)
  MD_MEMBER(bc_pdpDataPath, "1").Flags(SMF_OWNED)
  MD_MEMBER(bc_ulControlFlags, "2").Type("ControlFlags").Label("Flags")
MD_END_CLASS();

// The path object exists from the start, so other methods test HasRoot for a binding and never the
// pointer itself.
CBaseControl::CBaseControl() : bc_pdpDataPath(memNew<CDataPath>()), bc_ulControlFlags(BCF_ENABLED) {}

CBaseControl::~CBaseControl() {
  // The source must drop the control before the path goes, as the path is the way to the source
  // and its list would otherwise keep a dead control.
  if (bc_pdpDataPath->HasRoot()) bc_pdpDataPath->GetRoot()->RemoveControl(this);
  memDelete(bc_pdpDataPath);
  bc_pdpDataPath = nullptr;
}

void CBaseControl::OnInitialize() {
  // Attaching the augment here gives every control that runs this method hover support; an
  // override that skips it loses that.
  IHoverAugment::Attach(this);
  CGuiNode::OnInitialize();
}

void CBaseControl::SetDataPath(const CDataPath &dp, const CString &) {
  // A copy first: the caller may hand in the control's own path.
  const CDataPath dpNew(dp);
  // Leave the old source while the path still names it, then assign, then join the new one.
  // Reversed, the removal would go to the new source and the old one would keep the control. The
  // path object is reused, so a pointer from GetDataPath survives this call.
  if (bc_pdpDataPath->HasRoot()) bc_pdpDataPath->GetRoot()->RemoveControl(this);
  *bc_pdpDataPath = dpNew;
  if (bc_pdpDataPath->HasRoot()) bc_pdpDataPath->GetRoot()->AddControl(this);
  // Runs after the binding is complete and before the first load, so an override can prepare what
  // LoadFromData needs.
  OnDataPathSet(dpNew);
  LoadFromData();
}

void CBaseControl::OnDataSourceDestroyed(CDataSource *pds) {
  // A source other than the root of this path is ignored, so the call does no harm to a control
  // bound elsewhere.
  if (bc_pdpDataPath->GetRoot() == pds) ClearDataPath();
}

void CBaseControl::ClearDataPath() {
  // Called first, while the old path is still in place for an override to read.
  OnDataPathCleared();
  if (bc_pdpDataPath->HasRoot()) bc_pdpDataPath->GetRoot()->RemoveControl(this);
  memDelete(bc_pdpDataPath);
  // A fresh empty path keeps the pointer non-null. Unlike SetDataPath this replaces the object, so
  // pointers obtained earlier from GetDataPath are no longer valid.
  bc_pdpDataPath = memNew<CDataPath>();
}

BOOL CBaseControl::Idle() {
  BOOL bResult = FALSE;
  const BOOL bBound = bc_pdpDataPath->HasRoot();
  // BCF_SYNC_ALLWAYS lifts the focus rule. A focused control without it skips its data here and
  // catches up on an idle pass after the focus has left.
  const BOOL bAllowed = (bc_ulControlFlags & BCF_SYNC_ALLWAYS) || !HasFocus();
  if (bBound && bAllowed) bResult = UpdateFromData();
  // The node's own idle work runs even when the data was skipped, and either part can make the
  // result TRUE.
  if (CGuiNode::Idle()) bResult = TRUE;
  return bResult;
}

void CBaseControl::SetCaption(const CString &strCaption) {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  // The text lives in the caption augment and the control keeps no copy. Without that augment the
  // new text is dropped and GetCaption answers "".
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pica->SetCaption(strCaption);
}

CString CBaseControl::GetCaption() {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return "";
  }
  return pica->GetCaption();
}

CBaseControl *CBaseControl::GetParentControl() {
  // Looks one level up and no further: a plain node between two controls makes the answer null.
  CGuiNode *pgnParent = guiGetParent(this);
  return guiIsOfClass(pgnParent, CBaseControl::mdGetStaticType()) ? static_cast<CBaseControl *>(pgnParent) : nullptr;
}

void CBaseControl::Invalidate() { guiInvalidateNode(this); }
BOOL CBaseControl::HasFocus() { return guiGetFocusedControl() == this; }
BOOL CBaseControl::IsHovered() { return guiGetHoveredNode() == this; }

BOOL CBaseControl::IsSelected() {
  // No selection augment is attached to controls in this toolkit: the question has no answer.
  DBG_CODEGUARD_ONCE();
  return FALSE;
}

namespace {

// A lock in "LockGroup.DisableState", the node's own or one that reaches it from an ancestor.
BOOL IsDisabledByLock(CGuiNode *pgn) {
  // A node without a locker counts as not disabled.
  ILockerAugment *pila = ILockerAugment::Find(pgn);
  CGuiObject *pgo = pila == nullptr ? nullptr : IGuiObject::GetObject(pila);
  // The lock groups are read from fields of the concrete class, so the cast below needs this
  // check.
  if (!guiIsOfClass(pgo, CLockerAugment::mdGetStaticType())) return FALSE;
  const CLockerAugment *pla = static_cast<CLockerAugment *>(pgo);
  const IDENT idDisable("LockGroup.DisableState");
  for (INDEX i = 0; i < pla->la_algGroups.Count(); i++) {
    const CLockGroup &lg = pla->la_algGroups[i];
    if (lg.lg_idGroup == idDisable && (lg.lg_bLocked || lg.lg_bParentLocked)) return TRUE;
  }
  return FALSE;
}

} // namespace

BOOL CBaseControl::Execute() {
  // A control that the user cannot press is not pressed by a program either.
  if (!IsEnabled() || IsDisabledByLock(this)) return FALSE;
  // The event goes out even when OnExecute returns FALSE, and a non-zero result from sending it is
  // enough for TRUE. The control is used again for the event, so an OnExecute override must not
  // destroy it.
  const BOOL bExecuted = OnExecute();
  const INDEX iSent = guiSendEvent(this, IDENT("Execute event"));
  return (bExecuted || iSent != 0) ? TRUE : FALSE;
}

namespace {

// The name in argument i, or the empty identifier (with the argument error flag cleared) when it is
// missing, of another kind or empty.
IDENT NameArgument(INDEX i) {
  // The depth is tested first, so the count is not asked for when there is no argument frame.
  if (guiGetCmdArgDepth() == 0 || i >= guiGetCmdArgCount()) {
    guiCmdArgsOK();
    return IDENT();
  }
  const CVariant var = guiGetCmdArg(i);
  // The flag is cleared before the value is judged, so an unsuitable argument leaves no error
  // behind for later argument reads.
  guiCmdArgsOK();
  if (!var.IsString() || var.GetString().Length() == 0) return IDENT();
  return IDENT(var.GetString().ConstData());
}

} // namespace

// Two kinds of answer are mixed here. Branches written with a comma return 1 whatever the handler
// says, so the message counts as handled; the others pass on the handler's own result, and an
// override's return value matters there.
INDEX CBaseControl::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Event.Activate")) return (OnActivate(), 1);
  if (idMessage == IDENT("Event.Deactivate")) return (OnDeactivate(), 1);
  if (idMessage == IDENT("Message.HoverStatusGained")) return (OnHoverGained(), 1);
  if (idMessage == IDENT("Message.HoverStatusLost")) return (OnHoverLost(), 1);
  if (idMessage == IDENT("Message.NodeSelected")) return (OnSelected(), 1);
  if (idMessage == IDENT("Message.NodeDeselected")) return (OnDeselected(), 1);
  if (idMessage == IDENT("Message.FillMenuPanel")) {
    CObject *pMenuPanel = nullptr;
    // Argument 0 is the panel's handle and argument 1 the menu's name. With fewer than two
    // arguments the panel stays null and the message is reported and answered with 0.
    if (guiGetCmdArgDepth() > 0 && guiGetCmdArgCount() >= 2) {
      const CVariant var = guiGetCmdArg(0);
      if (var.IsHANDLE()) pMenuPanel = var.GetHandle().GetObject();
    }
    guiCmdArgsOK();
    const IDENT idMenu = NameArgument(1);
    if (pMenuPanel == nullptr || idMenu == IDENT()) {
      DBG_CODEGUARD_ONCE();
      return 0;
    }
    return OnFillMenuPanel(pMenuPanel, idMenu);
  }
  // These three carry a name as argument 0, so it is read and checked once for them. An empty name
  // is reported and ends the message here, without passing it to CGuiNode.
  if (idMessage == IDENT("Message.MenuSpawned") || idMessage == IDENT("Message.MenuTerminated") ||
      idMessage == IDENT("Message.Timer")) {
    const IDENT idName = NameArgument(0);
    if (idName == IDENT()) {
      DBG_CODEGUARD_ONCE();
      return 0;
    }
    if (idMessage == IDENT("Message.MenuSpawned")) return OnMenuSpawned(idName);
    if (idMessage == IDENT("Message.MenuTerminated")) return (OnMenuTerminated(idName), 1);
    return OnTimer(idName);
  }
  // Goes directly to OnExecute: the enabled and lock checks and the "Execute event" belong to
  // Execute and do not take part.
  if (idMessage == IDENT("Message.Execute")) return (OnExecute(), 1);
  if (idMessage == IDENT("Message.Accelerate")) return (OnAccelerate(), 1);
  if (idMessage == IDENT("Message.BeginDataDrag")) return OnBeginDataDrag();
  if (idMessage == IDENT("Message.EndDataDrag")) return OnEndDataDrag();
  if (idMessage == IDENT("Message.DropData")) return OnDropData();
  if (idMessage == IDENT("Message.CreateInfoTip")) return OnCreateInfoTip();
  if (idMessage == IDENT("Message.UpdateInfoTip")) return OnUpdateInfoTip();
  if (idMessage == IDENT("Message.DestroyInfoTip")) return OnDestroyInfoTip();
  // A derived control that overrides this method should end the same way, or the messages handled
  // here and in the node no longer arrive.
  return CGuiNode::HandleMessage(idMessage);
}

CBaseControl *guiGetControl(IGuiObject *pibc) {
  if (pibc == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pibc);
  return guiIsOfClass(pgo, CBaseControl::mdGetStaticType()) ? static_cast<CBaseControl *>(pgo) : nullptr;
}

namespace {

CBaseControl *GuardedControl(IGuiObject *pibc) {
  CBaseControl *pbc = guiGetControl(pibc);
  // This function is one report site shared by the operations that use it, so an object that is no
  // control is reported once for them together, not once per operation.
  if (pbc == nullptr) DBG_CODEGUARD_ONCE();
  return pbc;
}

} // namespace

void guiControlSetCaption(IGuiObject *pibc, const CString &strCaption) {
  CBaseControl *pbc = GuardedControl(pibc);
  if (pbc != nullptr) pbc->SetCaption(strCaption);
}

CString guiControlGetCaption(IGuiObject *pibc) {
  CBaseControl *pbc = GuardedControl(pibc);
  return pbc != nullptr ? pbc->GetCaption() : CString("");
}

namespace {

// The augment of the control that an operation works through; null when the object is no control or the
// control has no such augment, each reported. Every operation passes a lambda of its own, which makes an
// instance of its own and so a report of its own: a missing augment is reported once per operation.
template <class TAugment, class TSite>
TAugment *GuardedAugment(IGuiObject *pibc, TAugment *(*pfFind)(CGuiNode *), TSite) {
  // A null here has already been reported, so the function returns without adding a second report
  // about the augment.
  CBaseControl *pbc = GuardedControl(pibc);
  if (pbc == nullptr) return nullptr;
  TAugment *pia = pfFind(pbc);
  if (pia == nullptr) DBG_CODEGUARD_ONCE();
  return pia;
}

} // namespace

void guiControlSetFont(IGuiObject *pibc, IDENT idFont) {
  // The empty lambda is never called; its unique type is what selects a separate instance of the
  // template. Moving it into a shared variable or helper would merge the reports.
  ICaptionAugment *pica = GuardedAugment(pibc, &ICaptionAugment::Find, [] {});
  if (pica != nullptr) pica->SetFont(idFont);
}

// The control's own background augment takes the setting.
void guiControlSetBackColor(IGuiObject *pibc, IDENT idColor) {
  IBackgroundAugment *piba = GuardedAugment(pibc, &guiFindBackgroundAugment, [] {});
  if (piba != nullptr) IBackgroundAugment::SetColor(piba, idColor);
}
void guiControlSetBackImage(IGuiObject *pibc, IDENT idImage) {
  IBackgroundAugment *piba = GuardedAugment(pibc, &guiFindBackgroundAugment, [] {});
  if (piba != nullptr) IBackgroundAugment::SetImage(piba, idImage);
}

// No control of this toolkit attaches a selection augment by itself; one that was given one is selected
// through it.
void guiControlSelect(IGuiObject *pibc, IDENT idGroup) {
  ISelectionAugment *pisa = GuardedAugment(pibc, &guiFindSelectionAugment, [] {});
  if (pisa != nullptr) ISelectionAugment::Select(pisa, idGroup);
}
void guiControlDeselect(IGuiObject *pibc, IDENT idGroup) {
  ISelectionAugment *pisa = GuardedAugment(pibc, &guiFindSelectionAugment, [] {});
  if (pisa != nullptr) ISelectionAugment::Deselect(pisa, idGroup);
}

// The interface forms: callers that hold a control interface call these.
void IBaseControl::SetCaption(const CString &strCaption) { guiControlSetCaption(this, strCaption); }
CString IBaseControl::GetCaption() { return guiControlGetCaption(this); }
void IBaseControl::SetFont(IDENT idFont) { guiControlSetFont(this, idFont); }
void IBaseControl::SetBackColor(IDENT idColor) { guiControlSetBackColor(this, idColor); }
void IBaseControl::SetBackImage(IDENT idImage) { guiControlSetBackImage(this, idImage); }
void IBaseControl::Select(IDENT idGroup) { guiControlSelect(this, idGroup); }
void IBaseControl::Deselect(IDENT idGroup) { guiControlDeselect(this, idGroup); }
// Uses the unguarded lookup, so asking an object that is no control gives null without a report,
// unlike the operations above.
CBaseControl *IBaseControl::GetControl() { return guiGetControl(this); }

BOOL guiExecuteControl(CGuiNode *pgn) {
  if (!guiIsOfClass(pgn, CBaseControl::mdGetStaticType())) return FALSE;
  return static_cast<CBaseControl *>(pgn)->Execute();
}

namespace {

CGuiObject *CreateControl() { return memNew<CBaseControl>(); }
IGuiObject *CreateControlInterface() { return memNew<IBaseControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}
// A plain function for the hook that still ends in a virtual call, so a control holding further
// paths can clear those too.
void UnbindControl(CBaseControl *pbc, CDataSource *pdsDying) { pbc->OnDataSourceDestroyed(pdsDying); }

// The label of a text tip is made by the augment layer, which knows no controls: it captions it through here.
void SetTipCaption(CGuiNode *pgn, const CString &strCaption) {
  // The tip's label can be a null or non-control node as far as the caller knows, so the type is
  // checked before the cast.
  if (pgn == nullptr || !guiIsOfClass(pgn, CBaseControl::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  static_cast<CBaseControl *>(pgn)->SetCaption(strCaption);
}

} // namespace

void guiRegisterBaseControlKind() {
  // Both hooks let a lower layer call up into controls without knowing their class. Without the
  // first, a dying source could not have its controls drop their paths through it; without the
  // second, text tips would have no way to caption their label here.
  guiSetDataSourceUnbindHook(&UnbindControl);
  guiSetInfoTipCaptionSetter(&SetTipCaption);
  guiRegisterObjectKind(IDENT("Control.Base"), IDENT(), &CreateControl, &CreateControlInterface, &InitializeNothing,
                        nullptr, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(BaseControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterBaseControlKind, nullptr);
