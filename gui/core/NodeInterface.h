#pragma once
// The node interface: the free functions through which the rest of the program works on nodes, and IGuiNode,
// the interface object of every node, whose members take the node from the interface and forward to them.
// Both check their arguments and report misuse once per call site instead of failing; the neutral result of
// each is given beside it.

#include "core/base/String.h"
#include "core/meta/DataType.h"
#include "core/resources/MetaHandle.h"
#include "gui/core/GuiNode.h"

// The interface of every node.
class IGuiNode : public IGuiObject {
  MD_DECLARE_CLASS(IGuiNode)
public:
  // The node; null without a report when the interface has no node.
  CGuiNode *GetNode();
  CGuiNode *GetParent();
  void SetParent(CGuiNode *pgnParent);
  IDENT GetIdent();
  void SetIdent(IDENT id);
  void SetRelativeRect(const CGNodeRect &rc);
  void SetRelativeBox(Box2l box);
  void SetRelativeBoxLegacy(SLONG slLeft, SLONG slTop, SLONG slRight, SLONG slBottom);
  void SetClientSize(Vector2l vSize);
  void Show();
  void Hide();
  BOOL IsHidden();
  void Invalidate();
  void InvalidateLayout();
  Box2l GetAbsoluteBox();
  Box2l GetClientBox();
  Box2l GetScreenBox();
  // The node's own preferred size, without its non-client children.
  Vector2l GetOwnPreferredSize();
  Vector2l GetPreferredSize();
  BOOL RequestClose(BOOL bForce);
};

// Structure and identity.
CGuiNode *guiGetParent(CGuiNode *pgn); // [null]
// Detaches the node from its parent and appends it to the new one; "Event.ParentChanged" when they differ.
void guiSetParent(CGuiNode *pgn, CGuiNode *pgnParent);
IDENT guiGetNodeIdent(CGuiNode *pgn); // [empty]
void guiSetNodeIdent(CGuiNode *pgn, IDENT id);
// [a shared rectangle of four fixed zeros]
CGNodeRect &guiGetRelativeRect(CGuiNode *pgn);
void guiGetChildren(CGuiNode *pgn, CStaticStackArray<CGuiNode *> &agn);
void guiGetVisibleChildren(CGuiNode *pgn, CStaticStackArray<CGuiNode *> &agn);
void guiGetHiddenChildren(CGuiNode *pgn, CStaticStackArray<CGuiNode *> &agn);
// guiFindChild flags.
inline constexpr ULONG GFC_RECURSIVE = 1;
inline constexpr ULONG GFC_HIDDEN = 2;
// A direct child with the identifier wins over any deeper node; below that the search goes child by child.
CGuiNode *guiFindChild(CGuiNode *pgn, IDENT id, ULONG ulFlags); // [null]

// The parent's child-list operations, which guiSetParent, guiShowNode and guiHideNode call.
void guiAddChildNode(CGuiNode *pgnParent, CGuiNode *pgn);
void guiRemoveChildNode(CGuiNode *pgnParent, CGuiNode *pgn);
void guiShowChildNode(CGuiNode *pgnParent, CGuiNode *pgn);
void guiHideChildNode(CGuiNode *pgnParent, CGuiNode *pgn);

// Rectangle.
void guiSetRelativeRect(CGuiNode *pgn, const CGNodeRect &rc);
void guiSetRelativeBox(CGuiNode *pgn, const Box2l &box);
// Docks the node to a side of its parent: slSize thick along that side and spanning the rest of the parent.
// A value that is not a side leaves the rectangle as it is.
void guiDockToSide(CGuiNode *pgn, GNodeSide gns, SLONG slSize);
// The rectangle from four values of the old single-number encoding (guiCoordFromLegacyValue).
void guiSetRelativeBoxLegacy(CGuiNode *pgn, SLONG slLeft, SLONG slTop, SLONG slRight, SLONG slBottom);
// Keeps the left and top and gives the node a client area of the size.
void guiSetNodeClientSize(CGuiNode *pgn, const Vector2l &vSize);

// Visibility and flags.
void guiShowNode(CGuiNode *pgn);
void guiHideNode(CGuiNode *pgn);
BOOL guiIsNodeHidden(CGuiNode *pgn);
BOOL guiIsNodeHiddenByParent(CGuiNode *pgn);
BOOL guiIsNodeOrParentHidden(CGuiNode *pgn);
// Whether the node is shown, not terminating, and the mouse lies in its box (edges included).
BOOL guiIsMouseOverNode(CGuiNode *pgn);
BOOL guiIsNodeInitialized(CGuiNode *pgn);
BOOL guiIsNonClientNode(CGuiNode *pgn);
void guiSetCustomPaint(CGuiNode *pgn);
BOOL guiIsTerminated(CGuiObject *pgo);

// Invalidation.
void guiInvalidateNode(CGuiNode *pgn);
void guiInvalidateNodeLayout(CGuiNode *pgn);
void guiInvalidateNodeOrder(CGuiNode *pgn);

// Sends a message to the node and then, in child order, to its subtree (hidden children and what is below
// them only when bIncludeHidden); the OR of the answers. A null node means the root.
INDEX guiBroadcastMessage(CGuiNode *pgn, IDENT idMessage, BOOL bIncludeHidden);

// The root node, as the GUI service keeps it. The service fills this in at start-up; without it there is
// no root.
using FGetRootNode = CGuiNode *(*)();
FGetRootNode guiSetRootNodeGetter(FGetRootNode pfGetter);
CGuiNode *guiFindRootNode();

// Frames (a null node gives the invalid vector).
Vector2l guiLocalToRoot(CGuiNode *pgn, const Vector2l &vPoint);
Vector2l guiClientToRoot(CGuiNode *pgn, const Vector2l &vPoint);
Vector2l guiRootToLocal(CGuiNode *pgn, const Vector2l &vPoint);
Vector2l guiRootToClient(CGuiNode *pgn, const Vector2l &vPoint);

// Casts and descriptions.
IGuiNode *guiGetNodeInterface(CGuiNode *pgn);
CGuiNode *guiCastToNode(const CMetaPointer &mp);
CMetaPointer guiGetMetaPointer(CGuiObject *pgo);
CMetaHandle guiGetMetaHandle(CGuiObject *pgo);
// The caption of the node's caption augment, else the name of its data type.
CString guiGetNodeCaption(CGuiNode *pgn);
// The augment layer answers the caption of a node's caption augment (FALSE when it has none).
using FGetCaptionAugmentText = BOOL (*)(CGuiNode *pgn, CString &strCaption);
FGetCaptionAugmentText guiSetCaptionAugmentReader(FGetCaptionAugmentText pfReader);
// The caption of the node's caption augment; FALSE (and the string left alone) when it has none.
BOOL guiGetCaptionAugmentText(CGuiNode *pgn, CString &strCaption);
// The augment layer sets the caption of a node's caption augment (FALSE when it has none).
using FSetCaptionAugmentText = BOOL (*)(CGuiNode *pgn, const CString &strCaption);
FSetCaptionAugmentText guiSetCaptionAugmentWriter(FSetCaptionAugmentText pfWriter);
BOOL guiSetCaptionAugmentText(CGuiNode *pgn, const CString &strCaption);
