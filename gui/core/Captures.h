#pragma once
// Mouse and keyboard captures: for a while every mouse event, or every key, goes to one receiver wherever the
// mouse is and whichever node is active (a dragged control, a splitter, a slider, an editor tool). A capture
// is a regulator that the capture functions add with priority 100000 to the current scope of the mouse or
// keyboard controller, so it sees the input before every other regulator of that scope and before the nodes.
// There is at most one mouse capture and one keyboard capture at a time.
//
// Nodes capture through two adapters (made by the service "GNodeHandlers") that forward to the node's own
// mouse and keyboard handling; other receivers derive from CMouseCapture or CKeyboardCapture.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "gui/core/EventRegulator.h"
#include "gui/core/GuiEventTypes.h"

class CGuiNode;

class CMouseCapture : public CObject {
  MD_DECLARE_CLASS(CMouseCapture)
public:
  // One captured mouse event.
  virtual INDEX OnCapturedMouse(MouseEventType met) = 0;
  // The capture ended; the regulator is gone already.
  virtual void OnCaptureReleased() = 0;
  // Whether a node may receive node-level mouse events during the capture.
  virtual BOOL AllowsNode(CGuiNode *pgn, MouseEventType met);
  // The cursor to show during the capture; empty for none.
  virtual void GetCursor(IDENT &idCursor);
};

class CKeyboardCapture : public CObject {
  MD_DECLARE_CLASS(CKeyboardCapture)
public:
  virtual INDEX OnCapturedKey(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) = 0;
  virtual void OnCaptureReleased() = 0;
};

class CCaptureMouseRegulator : public CMouseRegulator {
  MD_DECLARE_CLASS(CCaptureMouseRegulator)
public:
  BOOL cmr_bHiddenCursor = FALSE;
  CMouseCapture *cmr_pmcCapturer = nullptr;
  Vector2l cmr_vHiddenAt = {0, 0}; // where the cursor was when it was hidden

  // Takes the platform's mouse capture for the main window, hides the cursor when asked and becomes the
  // current mouse capture.
  void Activate() override;
  // Gives all of it back.
  void Deactivate() override;
  // The current capture takes every event for its capturer.
  INDEX PreMouse(MouseEventType met) override;
  BOOL AllowsNode(CGuiNode *pgn, MouseEventType met) override;
  void GetCursor(IDENT &idCursor) override;
};

class CCaptureKeyboardRegulator : public CKeyboardRegulator {
  MD_DECLARE_CLASS(CCaptureKeyboardRegulator)
public:
  CKeyboardCapture *ckr_pkc = nullptr;

  void Activate() override;
  void Deactivate() override;
  INDEX PreKeyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) override;
};

// The node adapters.
class CGNodeMouseCapture : public CMouseCapture {
  MD_DECLARE_CLASS(CGNodeMouseCapture)
public:
  CGuiNode *gnmc_pgnCapturer = nullptr;

  // The event goes to the node's OnMouse with the mouse in the node's client coordinates.
  INDEX OnCapturedMouse(MouseEventType met) override;
  void OnCaptureReleased() override;
  // Only the capturing node.
  BOOL AllowsNode(CGuiNode *pgn, MouseEventType met) override;
  // The capturing node's cursor augment answers, inside its client box or not.
  void GetCursor(IDENT &idCursor) override;
};

class CGNodeKeyboardCapture : public CKeyboardCapture {
  MD_DECLARE_CLASS(CGNodeKeyboardCapture)
public:
  CGuiNode *gnkc_pbcCapturer = nullptr;

  // The key goes to the node's keyboard pass.
  INDEX OnCapturedKey(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) override;
  void OnCaptureReleased() override;
};

// Capture locks: given the capture, they take every event and let no node have one, so the mouse or the
// keyboard is dead until the capture is released (long work that must not be disturbed).
class CLockMouseCapture : public CMouseCapture {
  MD_DECLARE_CLASS(CLockMouseCapture)
public:
  INDEX OnCapturedMouse(MouseEventType) override { return 1; }
  void OnCaptureReleased() override {}
  BOOL AllowsNode(CGuiNode *, MouseEventType) override { return FALSE; }
};

class CLockKeyboardCapture : public CKeyboardCapture {
  MD_DECLARE_CLASS(CLockKeyboardCapture)
public:
  INDEX OnCapturedKey(KeyboardEventType, INDEX, INDEX) override { return 1; }
  void OnCaptureReleased() override {}
};

// The program's two locks (one of each for the whole run).
CLockMouseCapture *guiGetMouseLock();
CLockKeyboardCapture *guiGetKeyboardLock();
// Releases the keyboard capture when the keyboard lock holds it; reported otherwise.
void guiUnlockKeyboard();

// Creates the node adapters empty (the start of "GNodeHandlers") and deletes them (its stop).
void guiCreateNodeCaptureAdapters();
void guiDeleteNodeCaptureAdapters();

// The node captures the mouse through the adapter: 0 without a report while a mouse capture is current; 0
// with a report when the adapter is missing or holds a node, or when the capture cannot start (the adapter then
// keeps no node); else 1.
BOOL guiCaptureMouse(CGuiNode *pgn, BOOL bHideCursor);
BOOL guiBeginMouseCapture(CGuiNode *pgn, BOOL bHideCursor);
// The node that holds the mouse capture through the adapter; null when none.
CGuiNode *guiGetMouseCapture();
// That node when it is a control (a decorator), else null.
CGuiNode *guiGetMouseCaptureControl();
CGuiNode *guiGetMouseCaptureDecorator();
BOOL guiIsMouseCaptured();
// Starts a capture for any receiver; refused with a report (FALSE) while a capture is current, without a
// mouse controller, or for a null receiver.
BOOL guiStartMouseCapture(CMouseCapture *pmc, BOOL bHideCursor);
// Ends the current capture: the regulator leaves the controller, the receiver hears of it, the regulator is
// deleted. Refused with a report when there is none.
void guiReleaseMouseCapture();

BOOL guiCaptureKeyboard(CGuiNode *pgn);
BOOL guiBeginKeyboardCapture(CGuiNode *pgn);
CGuiNode *guiGetKeyboardCapture();
CKeyboardCapture *guiGetKeyboardCapturer();
BOOL guiIsKeyboardCaptured();
BOOL guiStartKeyboardCapture(CKeyboardCapture *pkc);
void guiReleaseKeyboardCapture();

// Ends the mouse and the keyboard capture that the node holds through the adapters; nodes call it when they
// are hidden, detached or terminated.
void guiReleaseNodeCaptures(CGuiNode *pgn);
