#pragma once
// The window augment ("Augment.Window"): binds a node to an OS window of the platform layer and to a canvas of
// the graphics front end. Its event handler is where the platform's window events enter the GUI: the main
// window's augment runs the root's update, pre-idle and idle passes, timers and display-mode changes for the
// whole tree; every window's augment paints its own node into its canvas, passes mouse and keys to the event
// controllers and turns the OS close and the OS window's moves into requests on its node. A node's box is its
// window's client area, where its canvas lies, so that the mouse hits what is painted. The augment also
// keeps the OS window in step with its node: box, visibility, title, parent window and z-order.
//
// Usual order: Attach, optionally SetExternalControl, OpenWindow, InstallEventHandler, SetWindowBox,
// CreateCanvas, SetBackColor, then the node's initialisation, which shows the window.
//
// Windowless GUI: no OS window is opened, CreateCanvas does nothing and SetWindowBox sets the node's box.

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/platform/SystemWindow.h"
#include "gui/core/NodeAugment.h"

class CCanvas;
class CGuiNode;

// Canvas state bits (wa_ulCanvasFlags).
inline constexpr ULONG WACF_CANVAS_PENDING = 0x1;  // wanted but missing: made at the next paint or resize, or GFX start
inline constexpr ULONG WACF_CANVAS_RELEASED = 0x2; // dropped while the node is hidden; made when it shows again

// The format value handed to the graphics API for a window canvas.
inline constexpr INDEX WA_CANVAS_FORMAT = 236;

class CWindowAugment : public CGNAugment {
  MD_DECLARE_CLASS(CWindowAugment)
public:
  CSystemWindow *wa_pswWindow = nullptr; // owned
  CCanvas *wa_pcnvCanvas = nullptr;      // owned
  ULONG wa_ulCreateFlags = 0;            // as given to OpenWindow without the show bit; reused when recreated
  ULONG wa_ulCanvasFlags = 0;
  BOOL wa_bExternalControl = FALSE; // the OS window's moves drive the node's box (the main window)
  IDENT wa_idBackColor;             // filled behind the node before each paint
  IDENT wa_idBackImage;             // drawn stretched behind the node instead of the colour

  CWindowAugment();
  ~CWindowAugment() override;

  INDEX HandleMessage(IDENT idMessage) override;
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;

  // The platform's handler of the augment's window (pData is the augment); TRUE when the event was used.
  static BOOL OnSystemWindowEvent(CSystemWindow *psw, SystemWindowEvent *pswe, void *pData);
};

class IWindowAugment : public IGNAugment {
  MD_DECLARE_CLASS(IWindowAugment)
public:
  // The node's window augment, or null.
  static IWindowAugment *Find(CGuiNode *pgn);
  // A new window augment on the node; null (reported) for a null node or one that has a window augment.
  static IWindowAugment *Attach(CGuiNode *pgn);

  // Opens the OS window (flags SWF_*, the show bit ignored: the augment shows it with its node); a node not
  // initialised yet gets a 32 by 32 placeholder at (-128, -128) until "Message.Initialize".
  CSystemWindow *OpenWindow(ULONG ulFlags, const CString &strTitle, BOOL bInstallHandler);
  void InstallEventHandler();
  void CreateCanvas();
  // The OS window's box (left, top, right, bottom; borders not added). A window under external control sets
  // its node's box to its client area at once.
  void SetWindowBox(const Box2l &box);
  void SetBackColor(IDENT idColor);
  void SetBackImage(IDENT idIcon);
  void SetExternalControl();
  CSystemWindow *GetWindow();
  CCanvas *GetCanvas();
  ULONG GetCanvasFlags();
};

void guiRegisterWindowAugmentKind();

// The OS window of the node or of its nearest ancestor whose window augment has one; null when none.
CSystemWindow *guiFindNodeWindow(CGuiNode *pgn);
// The node's absolute box moved into the coordinates of the window it would get: the offset of the client and
// absolute origins of its ancestors up to the first one that has a window.
Box2l guiGetNodeWindowBox(CGuiNode *pgn);
// The inverse: the node's relative box for the window's client area (the node's box is never the frame).
Box2l guiGetNodeBoxFromWindow(CGuiNode *pgn, CSystemWindow *psw);

// The starts and stops of the graphics API: pending canvases are made when it starts, and every canvas is
// dropped (pending again) when it stops.
void guiCreatePendingCanvases();
void guiReleaseWindowCanvases();
