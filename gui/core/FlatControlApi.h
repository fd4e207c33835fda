#pragma once
// The thin layer over nodes and controls that installer pages, dialogs and editors call with plain pointers:
// the control interfaces with their creation functions, and the legacy integer encoding of node coordinates.
//
// A legacy value v stands for one coordinate: above 800000 a ratio of the parent, 1 - (900000 - v) * 0.0001
// (900000 is the far edge); above 200000 up to 800000 glued at 300000 - v pixels from the far edge; else
// fixed at v pixels. A legacy rectangle is four values: left, top, right, bottom.
//
// The label and holder controls are made by the controls' layer, which registers their kinds ("Control.Label",
// "Control.Holder"); until it does, creating one is reported and gives null.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeRect.h"

// Enums of the GUI that the metadata declares for the controls (4-byte values).
enum GNodeOrder : INDEX {
  GNO_PREV = 0,
  GNO_NEXT = 1,
  GNO_EXACT = 2,
};
MD_DECLARE_ENUM(GNodeOrder);

enum BrowserViewMode : INDEX {
  BVM_DEFAULT = 0,
  BVM_SPECIAL = 1,
};
MD_DECLARE_ENUM(BrowserViewMode);

enum VirtualDrives : INDEX {
  VD_ROOT = 0,
  VD_DISK = 1,
  VD_CUSTOM = 2,
};
MD_DECLARE_ENUM(VirtualDrives);

enum TextureChannels : INDEX {
  TC_NONE = 0,
  TC_RGBA = 1,
  TC_RGB = 2,
  TC_R = 3,
  TC_G = 4,
  TC_B = 5,
  TC_A = 6,
};
MD_DECLARE_ENUM(TextureChannels);

enum ValueChangeType : INDEX {
  VCT_AUTO = 0,
  VCT_FIXED_STEP = 1,
};
MD_DECLARE_ENUM(ValueChangeType);

class CBaseControl;
enum LabelTextAlignment : INDEX;

// The operations every control interface offers. The controls' layer defines them (a program that creates
// controls links it): each first makes sure the object behind the interface is a control; when it is not, or
// when the control lacks the augment the operation needs, the call is reported once and does nothing ("" for
// the caption).
class IBaseControl : public IGuiNode {
  MD_DECLARE_CLASS(IBaseControl)
public:
  void SetCaption(const CString &strCaption);
  CString GetCaption();
  // Through the control's caption augment.
  void SetFont(IDENT idFont);
  // Through the control's background augment.
  void SetBackColor(IDENT idColor);
  void SetBackImage(IDENT idImage);
  // Through the control's selection augment.
  void Select(IDENT idGroup);
  void Deselect(IDENT idGroup);
  // The control behind the interface; null, without a report, for another object.
  CBaseControl *GetControl();
};
class IHolderControl : public IBaseControl {
  MD_DECLARE_CLASS(IHolderControl)
};
class ILabelControl : public IBaseControl {
  MD_DECLARE_CLASS(ILabelControl)
public:
  // Reported once, and nothing changes, when the object is no label.
  void SetAlignment(LabelTextAlignment lta);
};

// A new coordinate for the value; the caller owns it.
CGNodeCoord *guiCoordFromLegacyValue(SLONG slValue);
CGNodeRect guiRectFromLegacyValues(const SLONG aslRect[4]);
// Replaces the node's relative rectangle; a null node is reported.
void guiSetNodeLegacyRect(CGuiNode *pgn, const SLONG aslRect[4]);

// A control of the kind, made in the toolkit's order (parent, identifier, rectangle); null, reported, when
// the kind is missing or makes another class.
IHolderControl *guiCreateHolderControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);
ILabelControl *guiCreateLabelControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);
// The same for any kind whose interface is of the class (an IBaseControl or one derived from it), for the
// kinds that other layers register.
IBaseControl *guiCreateControlOfClass(IDENT idKind, const CDataType *pdtInterface, CGuiNode *pgnParent,
                                      const CGNodeRect &rc, IDENT idIdentifier);

// Node forwarders. Each reports a null node once and then does nothing, answering 0, FALSE, the empty
// identifier or the invalid box.
void guiShowNodeLegacy(CGuiNode *pgn);
void guiHideNodeLegacy(CGuiNode *pgn);
BOOL guiIsNodeHiddenLegacy(CGuiNode *pgn);
void guiInvalidateNodeLegacy(CGuiNode *pgn);
// A resize and a repaint.
void guiInvalidateNodeLayoutLegacy(CGuiNode *pgn);
void guiDestroyNodeLegacy(CGuiNode *pgn);
Box2l guiGetClientBoxLegacy(CGuiNode *pgn);
Box2l guiGetAbsoluteBoxLegacy(CGuiNode *pgn);
IDENT guiGetNodeIdentLegacy(CGuiNode *pgn);
void guiSetNodeIdentLegacy(CGuiNode *pgn, IDENT id);
SLONG guiGetPreferredWidth(CGuiNode *pgn);
SLONG guiGetPreferredHeight(CGuiNode *pgn);
// Between window (root) coordinates and the node's logical ones.
Vector2l guiRootToClientLegacy(CGuiNode *pgn, const Vector2l &vPoint);
Vector2l guiClientToRootLegacy(CGuiNode *pgn, const Vector2l &vPoint);

// Positions of guiMoveNodeInOrder besides a sibling node.
#define GUI_ORDER_FRONT ((CGuiNode *)1)
#define GUI_ORDER_BACK ((CGuiNode *)2)
// Moves the node before the sibling, to the front (GUI_ORDER_FRONT) or to the back (GUI_ORDER_BACK or null),
// then queues a reorder of the parent. A node without a parent, the node itself or a position that is no
// sibling is reported and changes nothing.
void guiMoveNodeInOrder(CGuiNode *pgn, CGuiNode *pgnPosition);
// Depth first over the visible children (into each child before its next sibling when recursive), then,
// with bHidden, over the hidden ones the same way: the first node of the identifier, or null.
CGuiNode *guiFindNodeByIdentifier(CGuiNode *pgn, IDENT id, BOOL bRecursive, BOOL bHidden);

// The child that guiFindChild finds (flags GFC_RECURSIVE, GFC_HIDDEN) as its label interface, or null when
// there is none or its interface is no label's.
ILabelControl *guiFindChildInterface(CGuiNode *pgn, IDENT id, ULONG ulFlags);

// Subscribes the function to the node's event, described as "Desc.OldControlInterface".
void guiSubscribeEventLegacy(CGuiNode *pgn, IDENT idEvent, FSimpleICE pfFunction, void *pArgument);
