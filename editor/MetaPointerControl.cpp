/*
 * Implements a property cell for a pointer or handle: it shows what the value points at and lets
 * the user create, clear, delete, drag or drop the object. The data path holds the truth:
 * RefreshState copies caption and menu flags from it, and the edits resolve it again instead of
 * keeping an address. Menu choices come back as messages to HandleMessage, which runs the matching
 * edit. Pointer writes stand between PreChange and PostChange for the object index written. A drag
 * carries a container owned by the control, whose list must be emptied before it is deleted.
 */
#include "editor/MetaPointerControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"
#include "editor/MetaControlSupport.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/augments/TabStopAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/DataDrag.h"
#include "gui/core/DataSource.h"
#include "gui/core/MetaContainer.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"
#include "gui/valuecontrols/ValueControlKinds.h"
#include "gui/valuecontrols/ValueMenus.h"

MD_MODULE("EngineGui");

MD_BEGIN_FLAGS(MetaPointerControlFlags)
  MD_VALUE(MPCF_ALLOW_NEW, "Allow new")
  MD_VALUE(MPCF_ALLOW_NONE, "Allow none")
  MD_VALUE(MPCF_ALLOW_DELETE, "Allow delete")
MD_END_ENUM();

// mpc_pmcDragData is not registered here: it is a raw owned pointer that lives no longer than one
// drag.
MD_BEGIN_CLASS(CMetaPointerControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(mpc_ulFlags, "1").Type("MetaPointerControlFlags")
  MD_MEMBER(m_vDragStartMousePos, "2").Flags(SMF_TEMPORARY)
MD_END_CLASS();

namespace {

// These masks apply both to the state guiGetModifierState returns and to the key states given to
// AddAutoSpawnEvent, so the menu presses in ApplyStyle and the gestures in OnMouse divide the same
// bits between them.
constexpr ULONG MODIFIER_CTRL = 1UL << 31;
constexpr ULONG MODIFIER_ALT = 1UL << 30;
constexpr ULONG MODIFIER_SHIFT = 1UL << 29;
constexpr ULONG MODIFIER_LEFT_BUTTON = 1UL << 27;
// A drag starts once the mouse has moved more than this from the press, along either axis.
constexpr SLONG DRAG_THRESHOLD = 15;

// Smart pointers are refused here although edReferencedClass knows them, so GetPointerValue
// returns the empty pair for such a value and the edits leave it alone.
BOOL IsPointerKind(CDataType *pdt) {
  CDataType *pdtStripped = mdtStripTypedefs(pdt);
  return pdtStripped != nullptr &&
         (pdtStripped->dt_eKind == DTT_POINTER || pdtStripped->dt_eKind == DTT_HANDLE);
}

// The menu callbacks receive a plain CBaseControl, so the class is checked at run time before the
// cast. For another class the result is null and the filler adds nothing.
CMetaPointerControl *PointerControlOf(CBaseControl *pbc) {
  return guiIsOfClass(pbc, CMetaPointerControl::mdGetStaticType()) ? static_cast<CMetaPointerControl *>(pbc)
                                                                    : nullptr;
}

void FillDefault(CBaseControl *pbc, IMenuPanel *pimp) {
  if (CMetaPointerControl *pmpc = PointerControlOf(pbc)) pmpc->FillDefaultMenu(pimp);
}

void FillNew(CBaseControl *pbc, IMenuPanel *pimp) {
  if (CMetaPointerControl *pmpc = PointerControlOf(pbc)) pmpc->FillNewMenu(pimp);
}

// The object a (class, object) pair stands for, as its actual class.
CMetaPointer MostDerived(const CMetaPointer &mp) {
  // A null pointer has no object whose class could be looked up, so the pair goes back unchanged.
  if (mp.mp_pObject == nullptr) return mp;
  return mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
}

// The one (class, object) entry of the data dragged now when it is a meta container holding exactly one set
// entry; else the empty pair.
CMetaPointer SingleDraggedObject() {
  const CMetaPointer mp = guiGetDragData();
  // The class test has to come before the cast below, because mp_pObject is an untyped address.
  if (!mp.IsValid() || !mdtIsDerivedFrom(mp.mp_pdtDataType, CMetaContainer::mdGetStaticType()))
    return CMetaPointer();
  const CMetaContainer *pmc = static_cast<const CMetaContainer *>(static_cast<CObject *>(mp.mp_pObject));
  if (pmc->Count() != 1 || !pmc->Get(0).IsValid()) return CMetaPointer();
  return pmc->Get(0);
}

CGuiObject *CreatePointerControl() { return memNew<CMetaPointerControl>(); }

} // namespace

CMetaPointerControl::CMetaPointerControl() : mpc_ulFlags(0) { bc_ulControlFlags |= BCF_SYNC_ALLWAYS; }

CMetaPointerControl::~CMetaPointerControl() {
  // A drag still running from here carries a container that does not own the pointed object.
  if (mpc_pmcDragData != nullptr) {
    // The global drag data is reset just when it is still this container; a drag begun by another
    // control stays as it is. This happens before the delete, so the drag data never refers to a
    // freed container.
    if (guiGetDragData().mp_pObject == mpc_pmcDragData) guiSetDragData(nullptr, nullptr);
    mpc_pmcDragData->mc_ampObjects.Clear();
    memDeleteObject(mpc_pmcDragData);
    mpc_pmcDragData = nullptr;
  }
}

void CMetaPointerControl::ApplyStyle(IDENT) {
  IActivationAugment *piaa = IActivationAugment::Attach(this);
  if (piaa != nullptr) piaa->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
  if (guiFindTabStopAugment(this) == nullptr) guiAttachTabStopAugment(this);
  edStyleDropDownRow(this);
  const IDENT idMenu("Menu.Default");
  // pima stays null when the control already has a menu augment, so a second styling does not
  // register the spawn events again.
  IMenuAugment *pima =
      guiFindMenuAugment(this) == nullptr ? vcAddControlMenu(this, idMenu, &FillDefault) : nullptr;
  if (pima != nullptr) {
    // Four presses times six key states make 24 spawn entries. Of the eight combinations of Shift,
    // Ctrl and Alt, the two holding both Ctrl and Alt are left out and reach OnMouse as gestures.
    for (MouseEventType met : {MET_LMOUSE_DOWN, MET_LMOUSE_DOWN2X, MET_RMOUSE_DOWN, MET_RMOUSE_DOWN2X}) {
      // Every modifier state but Ctrl+Alt, whose presses are the pointing gestures.
      for (ULONG ulKeys : {ULONG(0), MODIFIER_SHIFT, MODIFIER_CTRL, MODIFIER_ALT,
                           MODIFIER_CTRL | MODIFIER_SHIFT, MODIFIER_ALT | MODIFIER_SHIFT}) {
        pima->AddAutoSpawnEvent(ulKeys, met, idMenu);
      }
    }
    pima->EnableAutoSpawn(idMenu);
    pima->EnableSpawnOnExecute(idMenu);
    pima->DisableSpawnAtCursor(idMenu);
  }
  if (guiFindSelectionAugment(this) == nullptr) guiAttachSelectionAugment(this);
}

CMetaPointer CMetaPointerControl::GetPointerValue() {
  // Index 0 makes the first object of the source speak for the whole selection, for display as
  // well as for most edits.
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  if (!mp.IsValid() || !IsPointerKind(mp.mp_pdtDataType)) return CMetaPointer();
  return mp;
}

CMetaPointer CMetaPointerControl::GetPointedObject() {
  const CMetaPointer mp = GetPointerValue();
  if (!mp.IsValid()) return CMetaPointer();
  return mdtGetPointerTarget(mp.mp_pdtDataType, mp.mp_pObject);
}

BOOL CMetaPointerControl::RefreshState() {
  const CMetaPointer mpValue = GetPointerValue();
  // An unresolved value leaves the caption and the flags as they were and reports no change.
  if (!mpValue.IsValid()) return FALSE;
  const ULONG ulMemberFlags = bc_pdpDataPath->GetFlags(0);
  const CMetaPointer mpTarget = mdtGetPointerTarget(mpValue.mp_pdtDataType, mpValue.mp_pObject);
  const BOOL bSet = mpTarget.mp_pObject != nullptr;
  const CString strCaption =
      bSet ? mdtGetObjectDescription(mpTarget.mp_pdtDataType, mpTarget.mp_pObject) : CString("(none)");
  ULONG ulFlags = 0;
  // A null pointer offers neither None nor Delete, since there is nothing to clear or destroy.
  if ((ulMemberFlags & SMF_NONE) && bSet) ulFlags |= MPCF_ALLOW_NONE;
  if ((ulMemberFlags & SMF_DELETE) && bSet) ulFlags |= MPCF_ALLOW_DELETE;
  const ULONG ulBoth = MPCF_ALLOW_NONE | MPCF_ALLOW_DELETE;
  // New is withheld while both None and Delete are offered. With all three member flags and an
  // object set, ulFlags is 2 | 4 = 6, equal to ulBoth, so it stays 6. Once the pointer is null,
  // ulFlags starts at 0 and becomes 1. With just SMF_NEW and SMF_DELETE and an object set, it is 4
  // and becomes 5, the case in which CreateObject replaces and destroys the old object.
  if ((ulMemberFlags & SMF_NEW) && (ulFlags & ulBoth) != ulBoth) ulFlags |= MPCF_ALLOW_NEW;
  BOOL bChanged = FALSE;
  if (ulFlags != mpc_ulFlags) {
    mpc_ulFlags = ulFlags;
    bChanged = TRUE;
  }
  // Kept as a statement of its own instead of being joined to the flag test with a logical or,
  // which would skip the caption update whenever the flags had changed.
  if (edSetCaptionIfChanged(this, strCaption)) bChanged = TRUE;
  if (bChanged) Invalidate();
  return bChanged;
}

// Loading and updating can share one function because RefreshState compares before it writes, so
// repeated calls on unchanged data cost no repaint.
void CMetaPointerControl::LoadFromData() { RefreshState(); }

BOOL CMetaPointerControl::UpdateFromData() { return RefreshState(); }

void CMetaPointerControl::FillDefaultMenu(IMenuPanel *pimp) {
  // The value may have changed since the last idle pass: the menu offers what it holds now.
  RefreshState();
  if (mpc_ulFlags & MPCF_ALLOW_NEW) vcAddControlSubMenu(pimp, "New", this, &FillNew);
  if (mpc_ulFlags & MPCF_ALLOW_NONE) {
    pimp->AddMessageItem("None", this, IDENT("Message.ClearMetaPointer"), nullptr, IDENT());
  }
  if (mpc_ulFlags & MPCF_ALLOW_DELETE) {
    pimp->AddMessageItem("Delete", this, IDENT("Message.DeleteMetaPointerObject"), nullptr, IDENT());
  }
}

void CMetaPointerControl::FillNewMenu(IMenuPanel *pimp) {
  const CMetaPointer mp = GetPointerValue();
  if (!mp.IsValid()) return;
  // The items send the class name back to this control, where CreateObject reads it from argument
  // 0 and checks it again.
  edAddClassItems(pimp, edReferencedClass(mp.mp_pdtDataType), this, IDENT("Message.CreateMetaPointerObject"));
}

INDEX CMetaPointerControl::HandleMessage(IDENT idMessage) {
  // The comma expression runs the action and then yields 1, so the message is reported as handled
  // even when the action gives up early.
  if (idMessage == IDENT("Message.CreateMetaPointerObject")) return (CreateObject(), 1);
  if (idMessage == IDENT("Message.DeleteMetaPointerObject")) return (DeleteObject(), 1);
  if (idMessage == IDENT("Message.ClearMetaPointer")) return (ClearPointers(), 1);
  if (idMessage == IDENT("Message.ModificationRequested")) {
    IMenuAugment *pima = guiFindMenuAugment(this);
    if (pima != nullptr) pima->SpawnMenu(IDENT("Menu.Default"), nullptr);
    return 1;
  }
  return CBaseControl::HandleMessage(idMessage);
}

// Everything that can fail comes before PreChange: reading the name, resolving the value, checking
// the class and creating the object. A failure therefore leaves the value untouched and never
// leaves a PreChange without its PostChange.
void CMetaPointerControl::CreateObject() {
  const CString strClass = edClassNameArgument();
  if (strClass.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const CMetaPointer mpValue = GetPointerValue();
  if (!mpValue.IsValid()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A class outside the pointer's own would leave it pointing at an object it cannot hold.
  CDataType *pdtClass = mdtFindTypeByName(strClass.ConstData());
  CDataType *pdtReferenced = edReferencedClass(mpValue.mp_pdtDataType);
  if (pdtClass == nullptr || pdtReferenced == nullptr || !mdtIsDerivedFrom(pdtClass, pdtReferenced)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const CMetaPointer mpNew = mdtNewObject(CTypePtr(pdtClass));
  if (!mpNew.IsValid()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CDataPath::PreChange(*bc_pdpDataPath, 0);
  // RefreshState sets this flag just for a member with SMF_DELETE whose pointer was set. Without
  // it the old object stays alive and the pointer simply moves on to the new one.
  if (mpc_ulFlags & MPCF_ALLOW_DELETE) {
    // The delete is given the object's actual class: a pointer declared for a base class may hold
    // a derived object, and the declared class would describe just part of it.
    const CMetaPointer mpOld = MostDerived(mdtGetPointerTarget(mpValue.mp_pdtDataType, mpValue.mp_pObject));
    if (mpOld.mp_pObject != nullptr) mdtDeleteValue(mpOld.mp_pdtDataType, mpOld.mp_pObject);
  }
  mdtSetPointerTarget(mpValue.mp_pdtDataType, mpValue.mp_pObject, mpNew.mp_pdtDataType, mpNew.mp_pObject);
  CDataPath::PostChange(*bc_pdpDataPath, 0);
}

void CMetaPointerControl::DeleteObject() {
  const CMetaPointer mpValue = GetPointerValue();
  if (!mpValue.IsValid()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const CMetaPointer mpTarget = mdtGetPointerTarget(mpValue.mp_pdtDataType, mpValue.mp_pObject);
  // The other objects of the source that point at the same object would be left pointing at freed memory.
  CStaticStackArray<INDEX> aiSharing;
  if (mpTarget.mp_pObject != nullptr) {
    const INDEX ctObjects = bc_pdpDataPath->GetObjectCount();
    // Starts at 1 because object 0 is handled on its own below. The list is gathered while the
    // target still exists, so that the targets can be read and compared. With three objects where
    // 0 and 2 point at the same target and 1 elsewhere, aiSharing ends up holding just 2.
    for (INDEX i = 1; i < ctObjects; i++) {
      const CMetaPointer mp = bc_pdpDataPath->Resolve(i);
      if (!mp.IsValid() || !IsPointerKind(mp.mp_pdtDataType)) continue;
      if (mdtGetPointerTarget(mp.mp_pdtDataType, mp.mp_pObject).mp_pObject == mpTarget.mp_pObject)
        aiSharing.Push(i);
    }
  }
  CDataPath::PreChange(*bc_pdpDataPath, 0);
  if (mpTarget.mp_pObject != nullptr) {
    // The actual class is looked up while the object is alive, then the pointer is set to null,
    // and the delete comes last, so this value never refers to freed memory.
    const CMetaPointer mpObject = MostDerived(mpTarget);
    mdtSetPointerTarget(mpValue.mp_pdtDataType, mpValue.mp_pObject, nullptr, nullptr);
    mdtDeleteValue(mpObject.mp_pdtDataType, mpObject.mp_pObject);
  }
  CDataPath::PostChange(*bc_pdpDataPath, 0);
  for (INDEX i : aiSharing) {
    // The stored index is resolved again, so no address is kept across the delete and the change
    // notices that ran in between.
    const CMetaPointer mp = bc_pdpDataPath->Resolve(i);
    if (!mp.IsValid()) continue;
    CDataPath::PreChange(*bc_pdpDataPath, i);
    mdtSetPointerTarget(mp.mp_pdtDataType, mp.mp_pObject, nullptr, nullptr);
    CDataPath::PostChange(*bc_pdpDataPath, i);
  }
}

// Sets the pointers to null without destroying what they pointed at. An object that does not
// resolve ends the loop, while a value of another kind is just skipped. With four objects where
// index 2 does not resolve, 0 and 1 are cleared and 2 and 3 keep their values.
void CMetaPointerControl::ClearPointers() {
  const INDEX ctObjects = bc_pdpDataPath->GetObjectCount();
  for (INDEX i = 0; i < ctObjects; i++) {
    const CMetaPointer mp = bc_pdpDataPath->Resolve(i);
    if (!mp.IsValid()) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    if (!IsPointerKind(mp.mp_pdtDataType)) continue;
    CDataPath::PreChange(*bc_pdpDataPath, i);
    mdtSetPointerTarget(mp.mp_pdtDataType, mp.mp_pObject, nullptr, nullptr);
    CDataPath::PostChange(*bc_pdpDataPath, i);
  }
}

BOOL CMetaPointerControl::OnPaint(CDrawPort *pdp) {
  IBlockerAugment *piba = guiFindBlockerAugment(this);
  // The caption is hidden just when a blocker augment exists and blocks that state; the arrow is
  // painted in both cases.
  const BOOL bCaption = piba == nullptr || !piba->IsBlocked(IDENT("NodeState.ForbidenCaption"));
  edPaintDropDownRow(this, pdp, bCaption);
  return TRUE;
}

namespace {

// One row of the gesture table: a press, the Shift state it needs, and five values that follow the
// object as command arguments. Their order is the argument order, so reordering them changes what
// the command receives.
struct CPointGesture {
  MouseEventType pg_met;
  BOOL pg_bShift;
  INDEX pg_aiValues[5];
};

// What Ctrl+Alt gestures hand to "Command.PointObject"; a gesture missing here is not one.
const CPointGesture g_apgGestures[] = {
    {MET_LMOUSE_DOWN, FALSE, {0, 1, 0, 0, 0}},   {MET_LMOUSE_DOWN2X, FALSE, {0, 1, 1, 0, 0}},
    {MET_LMOUSE_DOWN2X, TRUE, {0, 1, 1, 1, 0}},  {MET_RMOUSE_DOWN, FALSE, {1, 1, 0, 0, 0}},
    {MET_RMOUSE_DOWN2X, FALSE, {0, 1, 0, 0, 1}},
};

BOOL IsButtonPress(MouseEventType met) {
  return met == MET_LMOUSE_DOWN || met == MET_LMOUSE_DOWN2X || met == MET_RMOUSE_DOWN ||
         met == MET_RMOUSE_DOWN2X;
}

} // namespace

BOOL CMetaPointerControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  // The modifiers are read once, so the tests below all judge the same state.
  const ULONG ulModifiers = guiGetModifierState();
  const BOOL bCtrlAlt = (ulModifiers & MODIFIER_CTRL) && (ulModifiers & MODIFIER_ALT);
  const BOOL bShift = (ulModifiers & MODIFIER_SHIFT) != 0;
  if (bCtrlAlt && IsButtonPress(met)) {
    const BOOL bLeft = met == MET_LMOUSE_DOWN || met == MET_LMOUSE_DOWN2X;
    // Left presses are the control's in every Shift state; right presses with Shift are not gestures.
    if (!bLeft && bShift) return CGuiNode::OnMouse(met, vPoint);
    for (const CPointGesture &pg : g_apgGestures) {
      // At most one row matches, since both ways out of a match break the loop. A left double
      // press with Ctrl, Alt and Shift takes the third row and sends 0, 1, 1, 1, 0. A single left
      // press with the same keys matches no row, so it is consumed without running a command.
      if (pg.pg_met != met || pg.pg_bShift != bShift) continue;
      const CMetaPointer mpObject = GetPointedObject();
      if (mpObject.mp_pObject == nullptr) break;
      // The command gets an argument level of its own, with the object first and the five values
      // after it. The pop must stay paired with this push, or later readers would find these
      // arguments as the current ones.
      guiPushCmdArgs();
      guiAddCmdArgMetaPointer(MostDerived(mpObject));
      for (INDEX iValue : pg.pg_aiValues) guiAddCmdArgINDEX(iValue);
      guiExecuteCommand(IDENT("Command.PointObject"));
      guiPopCmdArgs();
      break;
    }
    return TRUE;
  }
  if (met == MET_LMOUSE_DOWN) {
    // Remembers where the press happened for the distance test below, then lets the base class
    // handle the press as usual.
    m_vDragStartMousePos = vPoint;
    return CGuiNode::OnMouse(met, vPoint);
  }
  // Moves keep arriving during a drag, so an active drag source stops a second drag from starting.
  if (met == MET_MOUSE_MOVE && (ulModifiers & MODIFIER_LEFT_BUTTON) && guiGetActiveDragSource() == nullptr) {
    // Each axis is tested by itself and 15 is still too near. After a press at (100, 100), a move
    // to (115, 100) gives 15 and starts nothing, (116, 100) gives 16 and does, and (112, 112) does
    // not, although the pointer moved on both axes.
    const SLONG slDX = vPoint.x - m_vDragStartMousePos.x, slDY = vPoint.y - m_vDragStartMousePos.y;
    const BOOL bFar =
        slDX > DRAG_THRESHOLD || slDX < -DRAG_THRESHOLD || slDY > DRAG_THRESHOLD || slDY < -DRAG_THRESHOLD;
    if (bFar && GetPointedObject().mp_pObject != nullptr &&
        guiStartDataDrag(this, DE_MOVE | DE_COPY, DE_COPY)) {
      return TRUE;
    }
    return CGuiNode::OnMouse(met, vPoint);
  }
  if (met == MET_DATA_DRAG_OVER) {
    const CMetaPointer mpEntry = SingleDraggedObject();
    const CMetaPointer mpValue = GetPointerValue();
    if (!mpEntry.IsValid() || !mpValue.IsValid()) return FALSE;
    // An object of a derived class fits a pointer to its base, but not the other way round.
    // OnDropData applies the same test, so a drop accepted here is not refused later for its
    // class.
    if (!mdtIsDerivedFrom(mpEntry.mp_pdtDataType, edReferencedClass(mpValue.mp_pdtDataType))) return FALSE;
    guiAcceptDataDrop(this);
    return TRUE;
  }
  return CGuiNode::OnMouse(met, vPoint);
}

BOOL CMetaPointerControl::OnBeginDataDrag() {
  const CMetaPointer mpObject = GetPointedObject();
  if (mpObject.mp_pObject == nullptr) return FALSE;
  // A container left from an earlier drag is released the same way as in OnEndDataDrag, otherwise
  // its address would be lost below.
  if (mpc_pmcDragData != nullptr) {
    mpc_pmcDragData->mc_ampObjects.Clear();
    memDeleteObject(mpc_pmcDragData);
  }
  // The container lists the object without owning it: the pointer keeps it. Its list is emptied before the
  // container goes, so that the drag never destroys what it shows.
  mpc_pmcDragData = memNew<CMetaContainer>();
  // The entry carries the actual class, so an object held through a base pointer can still be
  // dropped on a pointer to its derived class.
  mpc_pmcDragData->Add(MostDerived(mpObject));
  guiSetDragData(CMetaContainer::mdGetStaticType(), mpc_pmcDragData);
  return TRUE;
}

BOOL CMetaPointerControl::OnEndDataDrag() {
  if (mpc_pmcDragData == nullptr) return FALSE;
  mpc_pmcDragData->mc_ampObjects.Clear();
  memDeleteObject(mpc_pmcDragData);
  // Reset so that neither the destructor nor the next drag deletes the container a second time.
  mpc_pmcDragData = nullptr;
  return TRUE;
}

// Reads the drag data anew and repeats the checks of the drag-over step, because nothing is
// remembered between the two calls. The drop copies the address and not the object: afterwards
// this pointer and the one it was dragged from refer to the same object.
BOOL CMetaPointerControl::OnDropData() {
  const CMetaPointer mpData = guiGetDragData();
  if (!mpData.IsValid() || !mdtIsDerivedFrom(mpData.mp_pdtDataType, CMetaContainer::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const CMetaContainer *pmc = static_cast<const CMetaContainer *>(static_cast<CObject *>(mpData.mp_pObject));
  if (pmc->Count() != 1) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const CMetaPointer mpEntry = pmc->Get(0);
  const CMetaPointer mpValue = GetPointerValue();
  if (!mpEntry.IsValid() || !mpValue.IsValid()) return FALSE;
  CDataType *pdtReferenced = edReferencedClass(mpValue.mp_pdtDataType);
  if (!mdtIsDerivedFrom(mpEntry.mp_pdtDataType, pdtReferenced)) return FALSE;
  CDataPath::PreChange(*bc_pdpDataPath, 0);
  // Just object 0 takes the dropped object, even when the source holds several.
  mdtSetPointerTarget(mpValue.mp_pdtDataType, mpValue.mp_pObject, mpEntry.mp_pdtDataType, mpEntry.mp_pObject);
  CDataPath::PostChange(*bc_pdpDataPath, 0);
  return TRUE;
}

void edRegisterMetaPointerControlKind() {
  // The name is the same text that GetControlIdent returns for this class.
  vcRegisterControlKind("Control.MetaPointer", &CreatePointerControl, nullptr);
}

SVC_DECLARE_SERVICE(MetaPointerControl, EngineGUI, 1, 100, SST_AUTOMATIC, edRegisterMetaPointerControlKind,
                    nullptr);
