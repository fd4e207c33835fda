#pragma once
// Node timers: a GUI timer that sends "Message.Timer" to a node, the timer's identifier as the message's
// argument. A node has at most one timer of an identifier; its timers stop and are deleted when the node
// terminates, so none outlives it.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/core/GuiTimers.h"

class CGuiNode;

class CNodeTimer : public CBaseTimer {
  MD_DECLARE_CLASS(CNodeTimer)
public:
  Handle<CGuiNode> nt_hgnNode;
  IDENT nt_idTimer;
  ULONG nt_ulKey = 0; // the timer's own key among GUI timers of the identifier

  // Sends "Message.Timer" with the identifier on a frame of its own; a freed node gets nothing. Answers 1.
  INDEX OnTimer(IDENT idOwner) override;
};

// Starts a timer of the period for the node. Refused with a report: a null node, and an identifier that
// already runs for the node. TRUE when the timer runs (no timer runs while the GUI is windowless).
BOOL guiStartNodeTimer(CGuiNode *pgn, FLOAT fSeconds, IDENT idTimer);
// Stops and deletes the node's timer of the identifier; reported when there is none.
void guiStopNodeTimer(CGuiNode *pgn, IDENT idTimer);
// Whether the node has a timer of the identifier.
BOOL guiIsNodeTimerRunning(CGuiNode *pgn, IDENT idTimer);
