#pragma once
// The busy state of the GUI: while long work runs, a progress bar blocks the user's input except on its own
// node (a progress panel, typically with a cancel button), shows the wait cursor, takes the keyboard and
// polls the work through a timer. Destroying the bar undoes all of it and destroys its node.
//
//   CProgressBar *ppb = memNew<CProgressBar>();
//   ppb->Start(pgnPanel, IDENT("Busy.Import"), 0.1f, PBF_NODE_USABLE, &PollImport, &import);
//   ... the nested loop runs until ppb->pb_bDone or guiIsBusyCancelRequested() ...
//   memDelete(ppb);

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Handle.h"
#include "gui/core/Captures.h"
#include "gui/core/EventRegulator.h"

class CGuiNode;
class CProgressBar;
class IGuiNode;

// pb_ulFlags: input blocked (the regulator installed, the keyboard captured); the mouse may reach the bar's
// node; neither of the two takes effect.
inline constexpr ULONG PBF_BLOCKED = 0x1;
inline constexpr ULONG PBF_NODE_USABLE = 0x2;
inline constexpr ULONG PBF_INERT = 0x8;

using FProgressPoll = INDEX (*)(CProgressBar *ppb, void *pArgument);

class CProgressMouseRegulator : public CMouseRegulator {
  MD_DECLARE_CLASS(CProgressMouseRegulator)
public:
  CProgressBar *pmr_ppbBar = nullptr;

  void Activate() override {}
  void Deactivate() override {}
  // Every event is taken, except over a usable node, where it reaches that node and what lies in it only.
  INDEX PreMouse(MouseEventType met) override;
  INDEX PostMouse(MouseEventType) override { return FALSE; }
  BOOL AllowsNode(CGuiNode *pgn, MouseEventType met) override;
  // The arrow over a usable node, else the wait cursor.
  void GetCursor(IDENT &idCursor) override;

private:
  // The bar's node when the mouse may reach it and lies over it; null otherwise (a missing bar or node is
  // reported once).
  CGuiNode *UsableNodeUnderMouse();
};

class CProgressBar {
  MD_DECLARE_STRUCT(CProgressBar)
public:
  ULONG pb_ulReserved0 = 0;
  BOOL pb_bDone = FALSE;
  ULONG pb_ulFlags = 0;
  void *pb_pArgument = nullptr;
  FProgressPoll pb_pfnPoll = nullptr;
  ULONG pb_ulReserved1 = 0;
  IDENT pb_idTimer;
  ULONG pb_ulReserved2 = 0;
  Handle<IGuiNode> pb_hNode;
  CProgressMouseRegulator *pb_pRegulator;

  CProgressBar();
  // Removes the timer, gives the mouse and the keyboard back (unless PBF_INERT) and destroys the node.
  ~CProgressBar();
  CProgressBar(const CProgressBar &) = delete;
  CProgressBar &operator=(const CProgressBar &) = delete;

  // Takes the node (destroyed with the bar), blocks the input unless PBF_INERT is among the flags (the node
  // stays usable with PBF_NODE_USABLE) and polls the function every period under the timer identifier.
  void Start(CGuiNode *pgnNode, IDENT idTimer, FLOAT fSeconds, ULONG ulFlags, FProgressPoll pfnPoll,
             void *pArgument);
  CGuiNode *GetNode() const;
};

// The timer's call: pb_bDone when there is no poll function or it answers 0 or less.
void pbPollTimer(CProgressBar *ppb);

// The keyboard capture of the busy state: it swallows every key and takes Escape or Ctrl+Pause as a request
// to cancel the work.
class CBusyKeyboardCapture : public CKeyboardCapture {
  MD_DECLARE_CLASS(CBusyKeyboardCapture)
public:
  BOOL bkc_bCancelRequested = FALSE;
  BOOL bkc_bControlDown = FALSE;
  INDEX OnCapturedKey(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) override;
  void OnCaptureReleased() override {}
};
CBusyKeyboardCapture *guiGetBusyCapture();
// TRUE when the user asked to cancel during the current busy state.
BOOL guiIsBusyCancelRequested();
