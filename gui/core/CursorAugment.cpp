/*
 * Keeps a stack of cursors per node and one for the whole program, and picks the one to show from
 * them. guiChooseCursor asks the mouse controller, then the program-wide stack, then the nodes
 * under the mouse from the deepest up, and stops at the first non-empty answer. It also remembers
 * whether a node supplied that answer, for guiGetNodeCursor. The global push and pop refresh the
 * shown cursor themselves; changes to a node's augment do not, and show up at the next
 * guiUpdateCursor.
 */
#include "gui/core/CursorAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CCursorAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(ca_bCustomCursor, "1")
  MD_MEMBER(ca_bClientOnly, "2")
  MD_MEMBER(ca_aidCursorStack, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(ICursorAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &CursorKind() {
  static const IDENT s_id("Augment.Cursor");
  return s_id;
}

// A function-local static, so the stack is constructed on first use, whichever caller comes first.
CStaticStackArray<IDENT> &GlobalCursors() {
  static CStaticStackArray<IDENT> s_aid;
  return s_aid;
}

// What the last choice took from the nodes under the mouse.
IDENT &LastNodeCursor() {
  static IDENT s_id;
  return s_id;
}

// Leads from the interface to its augment object with a class check; a null interface or an object
// of another class gives null, which the callers must test.
CCursorAugment *CursorOf(ICursorAugment *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CCursorAugment::mdGetStaticType()) ? static_cast<CCursorAugment *>(pgo) : nullptr;
}

CGuiObject *CreateCursorAugment() { return memNew<CCursorAugment>(); }
IGuiObject *CreateCursorInterface() { return memNew<ICursorAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

} // namespace

CCursorAugment::CCursorAugment() {
  goa_idIdentifier = CursorKind();
}

void ICursorAugment::PushCursor(IDENT idCursor) {
  CCursorAugment *pca = CursorOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pca->ca_aidCursorStack.Push(idCursor);
}

void ICursorAugment::PopCursor() {
  CCursorAugment *pca = CursorOf(this);
  if (pca == nullptr || pca->ca_aidCursorStack.Count() == 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pca->ca_aidCursorStack.Delete(pca->ca_aidCursorStack.Count() - 1);
}

void ICursorAugment::SetCustomCursor(BOOL bCustom) {
  CCursorAugment *pca = CursorOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The stack is left alone, so switching back to FALSE brings its last cursor into effect again.
  pca->ca_bCustomCursor = bCustom;
}

void ICursorAugment::GetCursor(IDENT &idCursor) {
  // Cleared first, so that each early return below leaves the caller an empty identifier instead
  // of an old value.
  idCursor = IDENT();
  CCursorAugment *pca = CursorOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pca->ca_bCustomCursor) {
    if (pca->gna_pgnNode == nullptr) return;
    // The node writes its answer into the string that the argument points to.
    CString strCursor;
    // The argument points to a local string, so it must be off the argument stack before this
    // block ends.
    guiPushCmdArgs();
    guiAddCmdArgMetaPointer(CMetaPointer("CString", &strCursor));
    guiSendMessage(pca->gna_pgnNode, IDENT("Message.GetCursorType"));
    guiPopCmdArgs();
    if (strCursor.Length() > 0) idCursor = IDENT(strCursor.ConstData());
    return;
  }
  const INDEX ct = pca->ca_aidCursorStack.Count();
  if (ct > 0) idCursor = pca->ca_aidCursorStack[ct - 1];
}

void guiRegisterCursorAugmentKind() {
  // Both the service start and guiGetCursorAugment come through here, so a repeated call must do
  // nothing.
  if (guiFindObjectKind(CursorKind()) != nullptr) return;
  guiRegisterObjectKind(CursorKind(), IDENT("Augment.Base"), &CreateCursorAugment, &CreateCursorInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}

ICursorAugment *guiFindCursorAugment(CGuiNode *pgn) {
  return static_cast<ICursorAugment *>(guiFindAugmentOfKind(pgn, CursorKind(), ICursorAugment::mdGetStaticType()));
}

ICursorAugment *guiGetCursorAugment(CGuiNode *pgn, IDENT idCursor) {
  guiRegisterCursorAugmentKind();
  ICursorAugment *pi =
      static_cast<ICursorAugment *>(guiCreateAugmentOfKind(pgn, CursorKind(), ICursorAugment::mdGetStaticType()));
  if (pi == nullptr) return nullptr;
  // The first cursor is on the stack before the object is completed.
  if (!idCursor.IsEmpty()) pi->PushCursor(idCursor);
  guiCompleteObject(pi);
  return pi;
}

void guiPushGlobalCursor(IDENT idCursor) {
  GlobalCursors().Push(idCursor);
  guiUpdateCursor();
}

void guiPopGlobalCursor() {
  CStaticStackArray<IDENT> &aid = GlobalCursors();
  if (aid.Count() == 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  aid.Delete(aid.Count() - 1);
  guiUpdateCursor();
}

IDENT guiChooseCursor() {
  // Reset before any early return, so that a regulator's or a global cursor leaves no node cursor
  // from an earlier choice behind.
  LastNodeCursor() = IDENT();
  IMouseController *pmc = guiGetMouseController();
  if (pmc != nullptr) {
    IDENT idRegulator;
    pmc->GetRegulatorCursor(idRegulator);
    if (!idRegulator.IsEmpty()) return idRegulator;
  }
  const CStaticStackArray<IDENT> &aid = GlobalCursors();
  if (aid.Count() > 0) return aid[aid.Count() - 1];
  const Vector2l vMouse = guiGetMousePosition();
  CStaticStackArray<CGuiNode *> apgn;
  guiGetNodesUnderPoint(apgn, vMouse);
  // Collected from the root down: the deepest node comes last and decides first.
  for (INDEX i = apgn.Count() - 1; i >= 0; i--) {
    CGuiNode *pgn = apgn[i];
    ICursorAugment *pi = guiFindCursorAugment(pgn);
    if (pi == nullptr) continue;
    // A node that the controller does not allow is passed over, and the search goes on with the
    // nodes above it.
    if (pmc != nullptr && !pmc->IsNodeAllowed(pgn, MET_MOUSE_MOVE)) continue;
    if (CursorOf(pi)->ca_bClientOnly) {
      const Box2l box = guiGetClientBox(pgn);
      // The client box is local to the node and the mouse is in root coordinates, so both corners
      // are converted first. The edges count as inside: with corners (10, 10) and (50, 30), a
      // mouse at (50, 30) passes and one at (51, 30) does not.
      const Vector2l vMin = guiLocalToRoot(pgn, {box.x0, box.y0});
      const Vector2l vMax = guiLocalToRoot(pgn, {box.x1, box.y1});
      if (vMouse.x < vMin.x || vMouse.x > vMax.x || vMouse.y < vMin.y || vMouse.y > vMax.y) continue;
    }
    IDENT idCursor;
    pi->GetCursor(idCursor);
    // An empty answer does not end the search: a node with an empty stack lets a shallower node
    // decide.
    if (!idCursor.IsEmpty()) {
      LastNodeCursor() = idCursor;
      return idCursor;
    }
  }
  return IDENT();
}

IDENT guiGetNodeCursor() { return LastNodeCursor(); }

void guiUpdateCursor() { guiSetCursor(guiChooseCursor()); }

// Ties the registration of the kind to the start of an automatic service; there is no function for
// its end.
SVC_DECLARE_SERVICE(CursorAugment, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterCursorAugmentKind, nullptr);
