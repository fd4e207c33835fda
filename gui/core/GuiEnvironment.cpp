/*
 * Offers process-wide GUI services as free functions over one static state, with the saved mouse
 * position held apart. Questions about the layers above go through installed function pointers and
 * give null while none is installed. Documents pass guiIsDocumentNode before a hook receives them,
 * and pushing or popping makes the become and cease calls only when the current document really
 * changes. Pushes and pops must be nested, for documents as for the wait cursor, since a pop
 * removes whatever is on top.
 */
#include "gui/core/GuiEnvironment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Ident.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/platform/Cursor.h"
#include "core/platform/KeyboardState.h"
#include "core/platform/MessagePump.h"
#include "core/resources/ResourceStock.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/Texture.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/NodeInterface.h"

#include <deque>

MD_MODULE("EngineGui");

namespace {

struct CEnvironmentState {
  FGetActiveNode es_pfActiveNode = nullptr;
  FGetGuiNode es_pfHoveredNode = nullptr;
  FGetGuiNode es_pfWorkPanelNode = nullptr;
  CDocumentHooks es_dhDocuments;
  // The stack of temporarily current documents and the document-target override live for the whole run; a
  // node is held by its handle, so one destroyed meanwhile reads as null instead of freed memory.
  CStaticStackArray<Handle<CGuiNode>> es_ahgnDocuments;
  Handle<CGuiNode> es_hgnDocumentTarget;
  Handle<CGuiNode> es_hgnCurrentView;
  // Stable storage: the actions are handed out by pointer while later registrations append.
  std::deque<CResourceAction> es_araActions;
  CEnvironmentState() { es_ahgnDocuments.ssa_ctGrowStep = 16; }
};

CEnvironmentState &Env() {
  static CEnvironmentState s_es;
  return s_es;
}

CGuiNode *AsDocument(CGuiNode *pgn) { return guiIsDocumentNode(pgn) ? pgn : nullptr; }

// A slot whose node was destroyed, is terminating or no longer counts as a document reads as null
// but stays on the stack until its pop.
CGuiNode *DocumentAt(INDEX i) { return AsDocument(Env().es_ahgnDocuments[i].Get()); }

void CallDocument(FDocumentCall pf, CGuiNode *pgn) {
  // Both tests sit here so that push and pop can pass a missing neighbour document or an
  // uninstalled hook without checking.
  if (pf != nullptr && pgn != nullptr) pf(pgn);
}

Vector2l &SavedMousePosition() {
  static Vector2l v{0, 0};
  return v;
}

const char *const WAIT_CURSOR = "Cursor.Wait";

} // namespace

void guiSetMousePosition(const Vector2l &vScreen) { sysSetCursorPos(vScreen); }

void guiHideMouse() {
  // A second hide must not save again: the hidden cursor may have been moved by a drag, and the
  // place the user knows would be lost.
  if (!sysIsCursorShown()) return;
  SavedMousePosition() = sysGetCursorPos();
  sysHideCursor();
}

void guiShowMouse() {
  // Without this test, a show with no hide before it would throw the visible cursor to an old
  // saved position, or to (0, 0).
  if (sysIsCursorShown()) return;
  // Relative mouse drags move the hidden cursor about; it comes back where the user last saw it.
  sysSetCursorPos(SavedMousePosition());
  sysShowCursor();
}

Vector2l guiGetSavedMousePosition() { return SavedMousePosition(); }

FGetActiveNode guiSetActiveNodeReader(FGetActiveNode pfReader) {
  // The former reader is returned so that it can be restored; installing null makes
  // guiGetActiveDocumentNode answer null.
  const FGetActiveNode pfOld = Env().es_pfActiveNode;
  Env().es_pfActiveNode = pfReader;
  return pfOld;
}

FGetGuiNode guiSetHoveredNodeReader(FGetGuiNode pfReader) {
  const FGetGuiNode pfOld = Env().es_pfHoveredNode;
  Env().es_pfHoveredNode = pfReader;
  return pfOld;
}

FGetGuiNode guiSetWorkPanelNodeReader(FGetGuiNode pfReader) {
  const FGetGuiNode pfOld = Env().es_pfWorkPanelNode;
  Env().es_pfWorkPanelNode = pfReader;
  return pfOld;
}

CGuiNode *guiGetWorkPanelNode() {
  return Env().es_pfWorkPanelNode != nullptr ? Env().es_pfWorkPanelNode() : nullptr;
}

Vector2l guiGetRecenteredMousePosition() {
  const Vector2l vMouse = sysGetCursorPos();
  CGuiNode *pgnPanel = guiGetWorkPanelNode();
  if (pgnPanel == nullptr) return vMouse;
  const Box2l box = guiGetAbsoluteBox(pgnPanel);
  const SLONG slMargin = 35;
  // For a box from (0, 0) to (800, 600), x from 35 to 765 and y from 35 to 565 are accepted,
  // limits included. In a panel less than 70 pixels wide or high no position passes, so each call
  // recentres.
  if (vMouse.x >= box.x0 + slMargin && vMouse.y >= box.y0 + slMargin && vMouse.x <= box.x1 - slMargin &&
      vMouse.y <= box.y1 - slMargin) {
    return vMouse;
  }
  // Half the extent is added to the near edge, so panels not starting at zero work too: edges 100
  // and 901 give 100 + 400 = 500.
  const Vector2l vCentre{box.x0 + (box.x1 - box.x0) / 2, box.y0 + (box.y1 - box.y0) / 2};
  sysSetCursorPos(vCentre);
  // The new point is returned, not the one the mouse had, so a caller measuring movement must take
  // it as its next starting point.
  return vCentre;
}

void guiWakeWindowUnderMouse() { sysWakeWindowAt(sysGetCursorPos()); }

BOOL guiGetCharFromKeyMessage(CStaticStackArray<UBYTE> &aubText) { return sysGetTypedCharacters(aubText); }

void guiSetGuiRenderState() {
  // The blend function is set although blending is switched off next, so drawing code that enables
  // blending later gets alpha blending without further setup.
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA);
  gfxDisableBlend();
  gfxDisableAlphaTest();
  gfxDisableDepthWrite();
  gfxDisableDepthTest();
  gfxCullFace(GFX_BACK);
  gfxFrontFace(GFX_CCW);
}

// The flag is TRUE exactly while this guard has one push on the cursor stack that it still has to
// pop.
CWaitCursorGuard::CWaitCursorGuard() : wcg_bActive(TRUE) {
  guiPushGlobalCursor(IDENT(WAIT_CURSOR));
}

CWaitCursorGuard::~CWaitCursorGuard() {
  // The pop updates the cursor: a regulator's cursor first, then the stack's new top, then the node's.
  if (wcg_bActive) guiPopGlobalCursor();
}

void CWaitCursorGuard::End() {
  // A second pop would take away a cursor that somebody else pushed.
  if (!wcg_bActive) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiPopGlobalCursor();
  wcg_bActive = FALSE;
}

void CWaitCursorGuard::Begin() {
  // A second push would be remembered by the same single flag, so one wait cursor would stay on
  // the stack after the guard is gone.
  if (wcg_bActive) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiPushGlobalCursor(IDENT(WAIT_CURSOR));
  wcg_bActive = TRUE;
}

CGuiNode *guiGetHoveredControl() {
  CGuiNode *pgn = Env().es_pfHoveredNode != nullptr ? Env().es_pfHoveredNode() : nullptr;
  if (pgn == nullptr) return nullptr;
  // The class test looks at the node's interface, while the answer is the node itself.
  return guiIsOfClass(CGuiObject::GetInterface(pgn), IBaseControl::md_pdtClassType) ? pgn : nullptr;
}

CDocumentHooks guiSetDocumentHooks(const CDocumentHooks &dh) {
  const CDocumentHooks dhOld = Env().es_dhDocuments;
  Env().es_dhDocuments = dh;
  return dhOld;
}

BOOL guiIsDocumentNode(CGuiNode *pgn) {
  CDataType *pdtClass = Env().es_dhDocuments.dh_pdtNodeClass;
  // Refusing a terminating node keeps the document hooks from being called on one that is being
  // torn down. Without an installed class every node fails, so guiPushActiveDocument reports each
  // attempt.
  if (pgn == nullptr || pdtClass == nullptr || CGuiObject::IsTerminating(pgn)) return FALSE;
  return guiIsOfClass(pgn, pdtClass);
}

CGuiNode *guiGetActiveDocumentNode() {
  if (Env().es_pfActiveNode == nullptr) return nullptr;
  return AsDocument(Env().es_pfActiveNode(IDENT("ActivationGroup.ActiveDocument")));
}

CGuiNode *guiGetCurrentDocumentNode() {
  const INDEX ct = Env().es_ahgnDocuments.Count();
  // A top slot that reads as null gives null; neither the slot below nor the active document takes
  // its place.
  return ct == 0 ? guiGetActiveDocumentNode() : DocumentAt(ct - 1);
}

void guiPushActiveDocument(CGuiNode *pgnDocument) {
  if (!guiIsDocumentNode(pgnDocument)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The old current document must be read before the push, which makes the new one current.
  CGuiNode *pgnPrevious = guiGetCurrentDocumentNode();
  Env().es_ahgnDocuments.Push(Handle<CGuiNode>(pgnDocument));
  // The same document is still pushed so that its later pop has an entry to remove. With A active,
  // pushing A makes the stack one deep without calls, and popping A empties it without calls.
  if (pgnPrevious == pgnDocument) return;
  const CDocumentHooks &dh = Env().es_dhDocuments;
  // The push is already done, so during this call guiGetCurrentDocumentNode answers the new
  // document. The pop differs: there the leaving document is still on the stack when it is told.
  CallDocument(dh.dh_pfCeaseCurrent, pgnPrevious);
  CallDocument(dh.dh_pfBecomeCurrent, pgnDocument);
}

void guiPopActiveDocument(CGuiNode *pgnDocument) {
  CStaticStackArray<Handle<CGuiNode>> &ahgn = Env().es_ahgnDocuments;
  const INDEX ct = ahgn.Count();
  if (ct == 0) {
    // A pop without its push would pull the active document out from under its owner.
    DBG_CODEGUARD_ONCE();
    return;
  }
  // This is the document that will be current after the pop: with two entries the one at index 0,
  // with a single entry the active document.
  CGuiNode *pgnBelow = ct >= 2 ? DocumentAt(ct - 2) : guiGetActiveDocumentNode();
  // The argument is compared with the document below, not with the top. The top entry goes
  // whichever document is named, so callers must pop in the reverse order of their pushes.
  if (pgnBelow == pgnDocument) {
    ahgn.Delete(ct - 1);
    return;
  }
  const CDocumentHooks &dh = Env().es_dhDocuments;
  // A document that is already terminating is filtered out here and gets no cease call, but its
  // entry is removed all the same.
  CallDocument(dh.dh_pfCeaseCurrent, AsDocument(pgnDocument));
  ahgn.Delete(ct - 1);
  CallDocument(dh.dh_pfBecomeCurrent, pgnBelow);
}

void guiSuspendDocumentEditor(CGuiNode *pgnDocument) {
  // Suspends are not counted here: each call for a document reaches the hook, so nesting is up to
  // the caller.
  if (guiIsDocumentNode(pgnDocument)) CallDocument(Env().es_dhDocuments.dh_pfSuspendEditor, pgnDocument);
}

void guiResumeDocumentEditor(CGuiNode *pgnDocument) {
  if (guiIsDocumentNode(pgnDocument)) CallDocument(Env().es_dhDocuments.dh_pfResumeEditor, pgnDocument);
}

// The node is stored without the document check, so any node can be the target.
void guiSetDocumentTarget(CGuiNode *pgn) { Env().es_hgnDocumentTarget = Handle<CGuiNode>(pgn); }

CGuiNode *guiGetDocumentTarget() {
  CGuiNode *pgn = Env().es_hgnDocumentTarget.Get();
  // The handle covers destroyed nodes; this test also hides one whose destruction has begun.
  return CGuiObject::IsTerminating(pgn) ? nullptr : pgn;
}

void guiSetCurrentView(CGuiNode *pgnView) { Env().es_hgnCurrentView = Handle<CGuiNode>(pgnView); }

CGuiNode *guiGetCurrentView() {
  CGuiNode *pgn = Env().es_hgnCurrentView.Get();
  return CGuiObject::IsTerminating(pgn) ? nullptr : pgn;
}

IGNAugment *guiGetAugmentInterface(CGuiObject *pgo) {
  if (pgo == nullptr) return nullptr;
  IGuiObject *pgoi = CGuiObject::GetInterface(pgo);
  // The class is tested first because static_cast checks nothing itself.
  return guiIsOfClass(pgoi, IGNAugment::md_pdtClassType) ? static_cast<IGNAugment *>(pgoi) : nullptr;
}

Ptr<CTexture> guiObtainTexture(const CString &strPath) {
  if (strPath.Length() == 0) {
    DBG_CODEGUARD_ONCE();
    return Ptr<CTexture>();
  }
  try {
    const Ptr<CResource> pres = resObtainResource(CTexture::md_pdtClassType, strPath, "");
    // The stock was asked for CTexture's own type, which is what this unchecked cast relies on.
    return Ptr<CTexture>(static_cast<CTexture *>(pres.Get()));
  } catch (const CException &e) {
    // The exception ends here as a log line and a null pointer, so callers test the result instead
    // of catching.
    conError("Can't obtain texture '%1': %2\n", strPath, e.GetMessage());
    return Ptr<CTexture>();
  }
}

void guiRegisterResourceAction(CDataType *pdtType, const char *strName, FResourceAction pfAction, ULONG ulFlags) {
  // The name is tested for null before its first character is read.
  if (pdtType == nullptr || pfAction == nullptr || strName == nullptr || strName[0] == 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CResourceAction ra;
  ra.ra_pdtType = pdtType;
  ra.ra_strName = strName;
  ra.ra_pfAction = pfAction;
  ra.ra_ulFlags = ulFlags;
  // There is no search for duplicates, so an action registered twice is offered twice.
  Env().es_araActions.push_back(ra);
}

void guiGetResourceActions(CDataType *pdtResource, CStaticStackArray<const CResourceAction *> &apra) {
  if (pdtResource == nullptr) return;
  for (const CResourceAction &ra : Env().es_araActions) {
    // An action for a base type is offered for derived resources, not the other way round. Results
    // are added to what the array already holds, and they point into the shared list, so callers
    // must not free them.
    if (mdtIsDerivedFrom(pdtResource, ra.ra_pdtType)) apra.Push(&ra);
  }
}
