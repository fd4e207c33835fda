#pragma once
// CConsoleControl ("Control.Console"): the view of a remote console's output. Lines arrive through the
// client's output callback, each with its message type; the view shows those whose type passes the filter
// (or all after a right click), hides everything received so far on a middle click, and keeps itself scrolled
// to the newest line while the user has not scrolled away. Without a connected client it shows
// "<Client not connected: %1>" with the client's status.
//
// The records come from the network: the type and the text's length are checked before anything is kept, and
// the control keeps at most CC_MAX_LINES lines, dropping the oldest.

#include "core/base/Console.h"
#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "gui/controls/BaseControl.h"

class CRemoteConsoleClient;
class CStream;


// The most lines a console control keeps, and the longest text of one line (bytes) that it accepts.
inline constexpr INDEX CC_MAX_LINES = 10000;
inline constexpr SLONG CC_MAX_LINE_BYTES = 65536;

struct CConsoleLine {
  MD_DECLARE_STRUCT(CConsoleLine)
public:
  BOOL cl_bRead = FALSE;
  ULONG cl_cmtType = CMT_NONE;
  CString cl_strLine;
  Vector2l cl_slSize = {0, 0};
};

class CConsoleControl : public CBaseControl {
  MD_DECLARE_CLASS(CConsoleControl)
public:
  CConsoleControl();
  ~CConsoleControl() override;

  INDEX HandleMessage(IDENT idMessage) override;
  void OnPreTerminate() override;
  void OnInitialize() override;
  Vector2l CalculateLogicalSize(const Box2l &boxClient) override;
  BOOL OnResized() override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  BOOL OnTimer(IDENT idTimer) override;
  IDENT GetControlIdent() override { return IDENT("Control.Console"); }

  // Takes the client (owned from now on): its output callback, the idle step and the timer
  // "Timer.ConsoleTimer". A client attached before is detached first.
  void AttachClient(CRemoteConsoleClient *prcc);
  // Undoes the attaching and deletes the client; the lines go with it.
  void DetachClient();
  // One poll of the client: its output is delivered and its connection state read.
  void PollClient();
  // A line as the output callback adds it.
  void AddLine(ULONG ulType, const CString &strText);
  // Reads one output record; a record that is not well formed is reported and adds nothing.
  void ReadOutputRecord(CStream &strm);
  // Recomputes the shown lines when they are marked.
  void UpdateShownLines();
  void MarkShownLines() { cc_vLinesSize = {SLONG(0x80000000), SLONG(0x80000000)}; }
  BOOL AreShownLinesMarked() const { return cc_vLinesSize.x == SLONG(0x80000000) && cc_vLinesSize.y == SLONG(0x80000000); }

  ULONG cc_ulShowTypes = CMT_INFO | CMT_DEBUG | CMT_WARNING | CMT_ERROR;
  BOOL cc_bFollowEnd = TRUE;
  IDENT cc_idFont;
  Vector2l cc_vLinesSize = {SLONG(0x80000000), SLONG(0x80000000)};
  CStaticStackArray<CConsoleLine *> cc_apclLines;
  CStaticStackArray<INDEX> cc_aiShownLines;
  INDEX cc_iClearedUpTo = -1;
  BOOL cc_bShowAll = FALSE;
  BOOL cc_bConnected = FALSE;
  CRemoteConsoleClient *cc_prcClient = nullptr;
  // "Message.ConsoleLineAdded" is scheduled and not handled yet.
  BOOL cc_bLineAddedPending = FALSE;

private:
  BOOL Passes(const CConsoleLine &cl) const { return cc_bShowAll || (cl.cl_cmtType & cc_ulShowTypes) != 0; }
  void DropOldestLine();
  void FreeLines();
  void ViewChanged();
};

class IConsoleControl : public IBaseControl {
  MD_DECLARE_CLASS(IConsoleControl)
};

CConsoleControl *guiGetConsoleControl(IGuiObject *pgoi);
// The icon of a message type ("Icon.Console.Error" for types of no single known kind).
IDENT guiGetConsoleIcon(ULONG ulType);
// The kind "Control.Console"; the service start calls it.
void guiRegisterConsoleControlKind();
