/*
 * Gives callers that hold plain node pointers a flat set of functions over the node tree. Controls
 * are created by kind, checked against the expected interface class and then taken through the
 * initialization steps in a fixed order. Integer coordinates are decoded into coordinate objects
 * and joined to a rectangle. The remaining functions check for a null node and then forward to the
 * toolkit, except for the reordering and the search by identifier, which work on the child lists
 * here.
 */
#include "gui/core/FlatControlApi.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "gui/core/GuiNode.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(GNodeOrder)
  MD_VALUE(GNO_PREV)
  MD_VALUE(GNO_NEXT)
  MD_VALUE(GNO_EXACT)
MD_END_ENUM();
MD_BEGIN_ENUM(BrowserViewMode)
  MD_VALUE(BVM_DEFAULT, "Default")
  MD_VALUE(BVM_SPECIAL, "Special")
MD_END_ENUM();
MD_BEGIN_ENUM(VirtualDrives)
  MD_VALUE(VD_ROOT, "Root of all drives")
  MD_VALUE(VD_DISK, "Disk drive")
  MD_VALUE(VD_CUSTOM, "Custom drive")
MD_END_ENUM();
MD_BEGIN_ENUM(TextureChannels)
  MD_VALUE(TC_NONE, "None")
  MD_VALUE(TC_RGBA, "RGBA")
  MD_VALUE(TC_RGB, "RGB")
  MD_VALUE(TC_R, "R")
  MD_VALUE(TC_G, "G")
  MD_VALUE(TC_B, "B")
  MD_VALUE(TC_A, "A")
MD_END_ENUM();
MD_BEGIN_ENUM(ValueChangeType)
  MD_VALUE(VCT_AUTO)
  MD_VALUE(VCT_FIXED_STEP)
MD_END_ENUM();

MD_BEGIN_CLASS(IBaseControl, IGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IHolderControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(ILabelControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

CGNodeCoord *guiCoordFromLegacyValue(SLONG slValue) {
  // Tested from the top down, because a ratio value is also above 200000. 895000 gives 1 - 5000 *
  // 0.0001 = 0.5, the middle of the parent, and 890000 gives 0, the near edge. 299990 is glued 10
  // pixels from the far edge, while 25 is fixed at 25 pixels.
  if (slValue > 800000) {
    const FLOAT fRatio = 1.0f - FLOAT(900000 - slValue) * 0.0001f;
    return memNew<CGNCRatio>(fRatio, 0, GNCM_LOGICAL);
  }
  if (slValue > 200000) return memNew<CGNCGlued>(300000 - slValue);
  return memNew<CGNCFixed>(slValue);
}

CGNodeRect guiRectFromLegacyValues(const SLONG aslRect[4]) {
  CGNodeCoord *apgnc[4];
  for (INDEX i = 0; i < 4; i++) apgnc[i] = guiCoordFromLegacyValue(aslRect[i]);
  CGNodeRect rc(*apgnc[0], *apgnc[1], *apgnc[2], *apgnc[3]);
  // The four coordinates are owned here and freed before the rectangle is returned, so the
  // rectangle must not refer to them.
  for (CGNodeCoord *pgnc : apgnc) memDeleteObject(pgnc);
  return rc;
}

void guiSetNodeLegacyRect(CGuiNode *pgn, const SLONG aslRect[4]) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiSetRelativeRect(pgn, guiRectFromLegacyValues(aslRect));
}

IBaseControl *guiCreateControlOfClass(IDENT idKind, const CDataType *pdtInterface, CGuiNode *pgnParent,
                                      const CGNodeRect &rc, IDENT idIdentifier) {
  IGuiObject *pgoi = guiCreateObject(idKind);
  // The first check makes the cast to IBaseControl valid, the second the cast to the caller's own
  // class in CreateControl. An object that fails either is destroyed before any initialization and
  // is not handed out.
  IBaseControl *pi = guiIsOfClass(pgoi, IBaseControl::mdGetStaticType()) && guiIsOfClass(pgoi, pdtInterface)
                         ? static_cast<IBaseControl *>(pgoi)
                         : nullptr;
  if (pi == nullptr) {
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiInitializeObject(pi);
  CGuiNode *pgn = pi->GetNode();
  // Parent, identifier and rectangle are set between guiPreInitializeNode and guiInitializeNode,
  // so the latter finds the node already in the tree under its name; completing the object comes
  // last.
  guiPreInitializeNode(pgn);
  pi->SetParent(pgnParent);
  pi->SetIdent(idIdentifier);
  pi->SetRelativeRect(rc);
  guiInitializeNode(pgn);
  guiCompleteObject(pi);
  return pi;
}

namespace {

template <class I> I *CreateControl(const char *strKind, CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  return static_cast<I *>(guiCreateControlOfClass(IDENT(strKind), I::mdGetStaticType(), pgnParent, rc, idIdentifier));
}

} // namespace

IHolderControl *guiCreateHolderControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  return CreateControl<IHolderControl>("Control.Holder", pgnParent, rc, idIdentifier);
}

ILabelControl *guiCreateLabelControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  return CreateControl<ILabelControl>("Control.Label", pgnParent, rc, idIdentifier);
}

// The result is left empty in functions that return nothing, where the macro then expands to a
// plain return.
#define GUARD_NODE(pgn, result)                                                                                \
  if ((pgn) == nullptr) {                                                                                      \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

void guiShowNodeLegacy(CGuiNode *pgn) {
  GUARD_NODE(pgn, );
  guiShowNode(pgn);
}
void guiHideNodeLegacy(CGuiNode *pgn) {
  GUARD_NODE(pgn, );
  guiHideNode(pgn);
}
BOOL guiIsNodeHiddenLegacy(CGuiNode *pgn) {
  GUARD_NODE(pgn, FALSE);
  return guiIsNodeHidden(pgn);
}
void guiInvalidateNodeLegacy(CGuiNode *pgn) {
  GUARD_NODE(pgn, );
  guiInvalidateNode(pgn);
}
void guiInvalidateNodeLayoutLegacy(CGuiNode *pgn) {
  GUARD_NODE(pgn, );
  guiInvalidateNodeLayout(pgn);
  guiInvalidateNode(pgn);
}
void guiDestroyNodeLegacy(CGuiNode *pgn) {
  GUARD_NODE(pgn, );
  guiDestroyNode(pgn);
}
Box2l guiGetClientBoxLegacy(CGuiNode *pgn) {
  GUARD_NODE(pgn, GN_INVALID_BOX);
  return guiGetClientBox(pgn);
}
Box2l guiGetAbsoluteBoxLegacy(CGuiNode *pgn) {
  GUARD_NODE(pgn, GN_INVALID_BOX);
  return guiGetAbsoluteBox(pgn);
}
IDENT guiGetNodeIdentLegacy(CGuiNode *pgn) {
  GUARD_NODE(pgn, IDENT());
  return guiGetNodeIdent(pgn);
}
void guiSetNodeIdentLegacy(CGuiNode *pgn, IDENT id) {
  GUARD_NODE(pgn, );
  guiSetNodeIdent(pgn, id);
}
SLONG guiGetPreferredWidth(CGuiNode *pgn) {
  GUARD_NODE(pgn, 0);
  return guiGetPreferredSize(pgn).x;
}
SLONG guiGetPreferredHeight(CGuiNode *pgn) {
  GUARD_NODE(pgn, 0);
  return guiGetPreferredSize(pgn).y;
}
Vector2l guiRootToClientLegacy(CGuiNode *pgn, const Vector2l &vPoint) {
  // For a null node the point comes back unchanged, not as zero.
  GUARD_NODE(pgn, vPoint);
  return guiRootToClient(pgn, vPoint);
}
Vector2l guiClientToRootLegacy(CGuiNode *pgn, const Vector2l &vPoint) {
  GUARD_NODE(pgn, vPoint);
  return guiClientToRoot(pgn, vPoint);
}

void guiMoveNodeInOrder(CGuiNode *pgn, CGuiNode *pgnPosition) {
  GUARD_NODE(pgn, );
  CGuiNode *pgnParent = guiGetParent(pgn);
  if (pgnParent == nullptr || pgnPosition == pgn) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CDynamicContainer<CGuiNode> &cgn = pgnParent->gn_pgnp->gnp_cgnChildNodes;
  if (pgnPosition == GUI_ORDER_FRONT) {
    if (cgn.Count() > 0 && cgn[0] == pgn) return;
    // GUI_ORDER_FRONT becomes the present first child, so the insertion below treats it like any
    // sibling. The two order constants are small numbers cast to pointers and may be compared but
    // not dereferenced.
    pgnPosition = cgn.Count() > 1 ? cgn[0] : GUI_ORDER_BACK;
  }
  // Checked before the removal, so a refused position leaves the child list untouched.
  if (pgnPosition != nullptr && pgnPosition != GUI_ORDER_BACK && cgn.GetIndex(pgnPosition) < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  cgn.RemoveOrdered(pgn);
  // The index is looked up after the removal, which may have shifted it. Moving A before C in A,
  // B, C leaves B, C, finds C at 1 and gives B, A, C.
  if (pgnPosition == nullptr || pgnPosition == GUI_ORDER_BACK) cgn.Add(pgn);
  else cgn.Insert(cgn.GetIndex(pgnPosition), pgn);
  guiInvalidateNodeOrder(pgnParent);
}

namespace {

// The start node itself is not compared. As bHidden is passed down, a hidden child of the first
// visible child is found before the second visible child when both flags are set.
CGuiNode *FindIn(CGuiNode *pgn, IDENT id, BOOL bRecursive, BOOL bHidden) {
  CStaticStackArray<CGuiNode *> agnVisible;
  guiGetVisibleChildren(pgn, agnVisible);
  for (INDEX i = 0; i < agnVisible.Count(); i++) {
    if (guiGetNodeIdent(agnVisible[i]) == id) return agnVisible[i];
    if (bRecursive) {
      CGuiNode *pgnFound = FindIn(agnVisible[i], id, bRecursive, bHidden);
      if (pgnFound != nullptr) return pgnFound;
    }
  }
  if (!bHidden) return nullptr;
  CStaticStackArray<CGuiNode *> agnHidden;
  guiGetHiddenChildren(pgn, agnHidden);
  for (INDEX i = 0; i < agnHidden.Count(); i++) {
    if (guiGetNodeIdent(agnHidden[i]) == id) return agnHidden[i];
    if (bRecursive) {
      CGuiNode *pgnFound = FindIn(agnHidden[i], id, bRecursive, bHidden);
      if (pgnFound != nullptr) return pgnFound;
    }
  }
  return nullptr;
}

} // namespace

CGuiNode *guiFindNodeByIdentifier(CGuiNode *pgn, IDENT id, BOOL bRecursive, BOOL bHidden) {
  GUARD_NODE(pgn, nullptr);
  return FindIn(pgn, id, bRecursive, bHidden);
}

ILabelControl *guiFindChildInterface(CGuiNode *pgn, IDENT id, ULONG ulFlags) {
  GUARD_NODE(pgn, nullptr);
  CGuiNode *pgnFound = guiFindChild(pgn, id, ulFlags);
  if (pgnFound == nullptr) return nullptr;
  IGuiObject *pgoi = CGuiObject::GetInterface(pgnFound);
  return guiIsOfClass(pgoi, ILabelControl::mdGetStaticType()) ? static_cast<ILabelControl *>(pgoi) : nullptr;
}

void guiSubscribeEventLegacy(CGuiNode *pgn, IDENT idEvent, FSimpleICE pfFunction, void *pArgument) {
  GUARD_NODE(pgn, );
  // The argument comes before the function here, the reverse of this function's own parameters.
  guiSubscribeEvent(pgn, idEvent, pArgument, pfFunction, "Desc.OldControlInterface");
}
