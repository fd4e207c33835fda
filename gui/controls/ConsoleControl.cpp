/*
 * Turns the output records of a remote console client into a scrolling list of lines. The idle
 * step and the node timer both end in PollClient, whose client update delivers records through
 * OutputCallback to ReadOutputRecord, which checks them and hands the text to AddLine. The control
 * owns its lines by pointer, while the shown list holds only indices into them, so dropping a line
 * or changing the view marks that list for a rebuild, done on the next use. Layout and painting
 * both bring it up to date first, and one scheduled message per burst of lines asks for the resize
 * that keeps the view at its end.
 */
#include "gui/controls/ConsoleControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/controls/RemoteConsoleClient.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeTimers.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/ScheduledActions.h"
#include "gui/core/SkinRegistries.h"

#include <cstring>
#include <vector>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CConsoleLine, void, 1, MDO_CREATABLE)
  MD_MEMBER(cl_bRead, "1").Type("BOOL")
  MD_MEMBER(cl_cmtType, "2").Type("ConsoleMessageType")
  MD_MEMBER(cl_strLine, "3")
  MD_MEMBER(cl_slSize, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(CConsoleControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(IConsoleControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const TIMER_NAME = "Timer.ConsoleTimer";
const char *const INPUT_HOLDER = "Ident.ConsoleInputHolder";
// Every bit a message type may carry.
const ULONG ALL_TYPES = CMT_LOG | CMT_TRACE | CMT_INFO | CMT_DEBUG | CMT_WARNING | CMT_ERROR | CMT_FATAL;

void OutputCallback(void *pcc, INDEX iRecordKind, CStream &strm) {
  // Records of other kinds (connection events) carry no lines.
  if (iRecordKind != RCON_RECORD_OUTPUT) return;
  // The cast relies on AttachClient registering the callback with a CConsoleControl pointer; any
  // other pointer type passed there would be misread here.
  static_cast<CConsoleControl *>(pcc)->ReadOutputRecord(strm);
}

void IdleStep(void *pcc) { static_cast<CConsoleControl *>(pcc)->PollClient(); }

} // namespace

CConsoleControl::CConsoleControl() : cc_idFont("Font.Default_Normal") {}

// OnPreTerminate normally detaches the client and nulls the pointer, so this branch runs only when
// that pass did not happen.
CConsoleControl::~CConsoleControl() {
  // A control deleted without termination still lets go of its client (its node is past its passes).
  if (cc_prcClient != nullptr) {
    guiRemoveIdleCallback(&IdleStep, this);
    cc_prcClient->SetOutputCallback(nullptr, nullptr);
    if (cc_prcClient->HasTransport()) cc_prcClient->Disconnect();
    cc_prcClient->Destroy();
    cc_prcClient = nullptr;
  }
  FreeLines();
  cc_aiShownLines.Clear();
}

// Leaves cc_aiShownLines with stale indices, so callers clear that list themselves right after.
void CConsoleControl::FreeLines() {
  for (INDEX i = 0; i < cc_apclLines.Count(); i++) memDelete(cc_apclLines[i]);
  cc_apclLines.Clear();
}

void CConsoleControl::OnInitialize() {
  // The decorator is attached only when its kind is registered; without it the console still
  // works, just without scroll bars.
  if (guiFindObjectKind(IDENT("Decorator.Scroll")) != nullptr) {
    IScrollDecorator::Attach(guiGetNodeInterface(this), SB_ONDEMAND, SB_ONDEMAND, IDENT());
  }
  CBaseControl::OnInitialize();
}

// ---- Lines --------------------------------------------------------------------------------------------------

void CConsoleControl::UpdateShownLines() {
  if (!AreShownLinesMarked()) return;
  cc_aiShownLines.Clear();
  // The mark is a special value of this very size, so zeroing it also unmarks the list. It has to
  // happen before the sums below start: lines of 100x16 and 140x16 give 140x32.
  cc_vLinesSize = {0, 0};
  for (INDEX i = cc_bShowAll ? 0 : cc_iClearedUpTo + 1; i < cc_apclLines.Count(); i++) {
    const CConsoleLine &cl = *cc_apclLines[i];
    if (!Passes(cl)) continue;
    cc_aiShownLines.Push(i);
    if (cl.cl_slSize.x > cc_vLinesSize.x) cc_vLinesSize.x = cl.cl_slSize.x;
    cc_vLinesSize.y += cl.cl_slSize.y;
  }
}

void CConsoleControl::DropOldestLine() {
  memDelete(cc_apclLines[0]);
  cc_apclLines.Delete(0);
  // Every index moves down by one with the deletion, so the clear boundary follows: 4 becomes 3,
  // and 0 becomes -1, meaning nothing is hidden any more.
  if (cc_iClearedUpTo >= 0) cc_iClearedUpTo--;
  // The shown list holds indices: it is rebuilt from the lines that are left.
  MarkShownLines();
}

void CConsoleControl::AddLine(ULONG ulType, const CString &strText) {
  if (cc_apclLines.Count() >= CC_MAX_LINES) DropOldestLine();
  // Must run before the new line is pushed. A pending rebuild done afterwards would already
  // include the line, and the code below would then list it and add its height a second time.
  UpdateShownLines();
  CConsoleLine *pcl = memNew<CConsoleLine>();
  pcl->cl_cmtType = ulType;
  pcl->cl_strLine = strText;
  // Measured once on arrival; layout and painting use this stored size and do not measure the text
  // again.
  pcl->cl_slSize = {SLONG(guiGetTextWidth(strText.ConstData(), cc_idFont)),
                    SLONG(guiGetTextHeight(strText.ConstData(), cc_idFont))};
  cc_apclLines.Push(pcl);
  if (Passes(*pcl)) {
    cc_aiShownLines.Push(cc_apclLines.Count() - 1);
    if (pcl->cl_slSize.x > cc_vLinesSize.x) cc_vLinesSize.x = pcl->cl_slSize.x;
    cc_vLinesSize.y += pcl->cl_slSize.y;
  }
  // One message for a burst of lines: a server may send thousands between two idle passes.
  if (!cc_bLineAddedPending) guiScheduleMessage(this, IDENT("Message.ConsoleLineAdded"), nullptr, SAO_ONIDLE);
  cc_bLineAddedPending = TRUE;
}

void CConsoleControl::ReadOutputRecord(CStream &strm) {
  try {
    ULONG ulType = 0;
    strm.Read(&ulType, sizeof(ulType));
    SLONG slLength = 0;
    strm.Read(&slLength, sizeof(slLength));
    // Taken after both header fields are read, so it counts only the bytes left for the text. A
    // length of 50 with 20 bytes remaining is refused before a buffer is allocated.
    const SQUAD sqLeft = strm.GetSize() - strm.GetPos();
    if ((ulType & ~ALL_TYPES) != 0 || slLength < 0 || slLength > CC_MAX_LINE_BYTES || SQUAD(slLength) > sqLeft) {
      conWarning("Console: malformed output record ignored (type %1, length %2).\n", ulType, slLength);
      return;
    }
    // The extra zero byte terminates the text, since the record carries a length and no terminator
    // has to be in it.
    std::vector<char> ach(size_t(slLength) + 1, '\0');
    if (slLength > 0) strm.Read(ach.data(), slLength);
    // A NUL inside the text ends it, as it would any C text.
    AddLine(ulType, CString(ach.data()));
  } catch (const CException &ex) {
    conWarning("Console: malformed output record ignored (%1).\n", ex.GetMessage());
  }
}

// ---- The client ---------------------------------------------------------------------------------------------

void CConsoleControl::AttachClient(CRemoteConsoleClient *prcc) {
  // Detaching also destroys the earlier client and its lines, so the new client starts with an
  // empty view. A null argument therefore amounts to a plain detach.
  if (cc_prcClient != nullptr) DetachClient();
  if (prcc == nullptr) return;
  cc_prcClient = prcc;
  prcc->SetOutputCallback(&OutputCallback, this);
  guiAddIdleCallback(&IdleStep, this);
  guiStartNodeTimer(this, 0.1f, IDENT(TIMER_NAME));
}

void CConsoleControl::DetachClient() {
  if (cc_prcClient == nullptr) return;
  if (guiIsNodeTimerRunning(this, IDENT(TIMER_NAME))) guiStopNodeTimer(this, IDENT(TIMER_NAME));
  // The idle step and the output callback both hold a raw pointer to this control, so they are
  // withdrawn before the client is disconnected and destroyed.
  guiRemoveIdleCallback(&IdleStep, this);
  cc_prcClient->SetOutputCallback(nullptr, nullptr);
  if (cc_prcClient->HasTransport()) cc_prcClient->Disconnect();
  cc_prcClient->Destroy();
  cc_prcClient = nullptr;
  cc_bConnected = FALSE;
  if (CGuiNode *pgnInput = guiFindChild(this, IDENT(INPUT_HOLDER), 0)) guiDestroyNode(pgnInput);
  MarkShownLines();
  cc_bFollowEnd = TRUE;
  FreeLines();
  cc_aiShownLines.Clear();
  // Back to "nothing cleared"; an old boundary would hide the first lines of the next client.
  cc_iClearedUpTo = -1;
}

void CConsoleControl::PollClient() {
  if (cc_prcClient == nullptr) return;
  cc_prcClient->Update();
  // The update may have delivered lines; the client is still ours unless the control was terminated.
  if (cc_prcClient == nullptr) return;
  const BOOL bConnected = cc_prcClient->IsConnected() ? TRUE : FALSE;
  // Only a change of the connection state needs a new layout here, because lines that arrive
  // announce themselves through their own message.
  if (bConnected == cc_bConnected) return;
  cc_bConnected = bConnected;
  guiQueueResize(this);
  Invalidate();
}

// The timer's name is not checked: any timer on this node polls the client.
BOOL CConsoleControl::OnTimer(IDENT) {
  PollClient();
  return TRUE;
}

void CConsoleControl::OnPreTerminate() {
  DetachClient();
  CBaseControl::OnPreTerminate();
}

// ---- Layout, painting and the mouse -------------------------------------------------------------------------

INDEX CConsoleControl::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Message.ConsoleLineAdded")) {
    // Cleared first so that the next AddLine can schedule a message again.
    cc_bLineAddedPending = FALSE;
    guiQueueResize(this);
    Invalidate();
    return 1;
  }
  if (idMessage == IDENT("Message.PhysicalOffsetChanged")) {
    const Box2l boxClient = guiGetClientBox(this);
    // The end offset is the content height less the visible height: 1000 and 300 give 700.
    // Scrolling to exactly that offset turns following on again, and any other offset turns it
    // off.
    const SLONG slEnd = guiGetLogicalSize(this).y - (boxClient.y1 - boxClient.y0);
    cc_bFollowEnd = guiGetPhysicalOffset(this).y == slEnd;
    return 1;
  }
  return CBaseControl::HandleMessage(idMessage);
}

Vector2l CConsoleControl::CalculateLogicalSize(const Box2l &boxClient) {
  if (!cc_bConnected) return CBaseControl::CalculateLogicalSize(boxClient);
  UpdateShownLines();
  // The 12 is the left inset at which OnPaint draws the text, leaving room for the icon; a widest
  // line of 200 gives 212.
  return {cc_vLinesSize.x + 12, cc_vLinesSize.y};
}

BOOL CConsoleControl::OnResized() {
  if (!cc_bFollowEnd) return FALSE;
  const Box2l boxClient = guiGetClientBox(this);
  const SLONG slEnd = guiGetLogicalSize(this).y - (boxClient.y1 - boxClient.y0);
  const Vector2l vOffset = guiGetPhysicalOffset(this);
  // Asks for the largest possible vertical offset and leaves the horizontal one as the user set
  // it.
  if (vOffset.y != slEnd) guiSetPhysicalOffset(this, {vOffset.x, SLONG(0x7FFFFFFF)});
  return FALSE;
}

// CMT_ERROR, CMT_FATAL, no type and combined bits all reach the default, since a case matches one
// exact value.
IDENT guiGetConsoleIcon(ULONG ulType) {
  switch (ulType) {
  case CMT_LOG: return IDENT("Icon.Console.Log");
  case CMT_TRACE: return IDENT("Icon.Console.Trace");
  case CMT_INFO: return IDENT("Icon.Console.Info");
  case CMT_DEBUG: return IDENT("Icon.Console.Debug");
  case CMT_WARNING: return IDENT("Icon.Console.Warning");
  default: return IDENT("Icon.Console.Error");
  }
}

BOOL CConsoleControl::OnPaint(CDrawPort *pdp) {
  guiFillRect(pdp, IDENT("Color.Back_Accent"), nullptr);
  if (cc_prcClient == nullptr || !cc_prcClient->IsConnected()) {
    CString strText;
    strText.PrintF("<Client not connected: %1>", cc_prcClient != nullptr ? cc_prcClient->GetStatus() : CString());
    guiDrawText(pdp, 0, 0, cc_idFont, strText.ConstData(), IDENT("Color.Text_Normal"), FALSE);
    return TRUE;
  }
  UpdateShownLines();
  // The port is the content frame; only the lines in the client box's view of it are drawn.
  const Box2l boxClient = guiGetClientBox(this);
  const SLONG slTop = guiGetPhysicalOffset(this).y;
  const SLONG slBottom = slTop + (boxClient.y1 - boxClient.y0);
  SLONG y = 0;
  for (INDEX i = 0; i < cc_aiShownLines.Count(); i++) {
    CConsoleLine &cl = *cc_apclLines[cc_aiShownLines[i]];
    const SLONG h = cl.cl_slSize.y;
    // Draws a line when any part of it is in view. With 16-high lines, an offset of 100 and a view
    // of 50, the lines at 96 to 144 are drawn, while the one at 80 ends at 96 and is skipped.
    if (y + h > slTop && y < slBottom) {
      // Centres the 8-pixel icon on the line: a height of 16 puts it 4 below the line's top.
      guiDrawIcon(pdp, 2, y + h / 2 - 4, guiGetConsoleIcon(cl.cl_cmtType));
      guiDrawText(pdp, 12, y, cc_idFont, cl.cl_strLine.ConstData(), IDENT("Color.Text_Normal"), TRUE);
      cl.cl_bRead = TRUE;
    }
    // Advances for skipped lines too, as each position is the sum of all heights above it.
    y += h;
  }
  return TRUE;
}

void CConsoleControl::ViewChanged() {
  MarkShownLines();
  guiQueueResize(this);
  Invalidate();
}

BOOL CConsoleControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  if (met == MET_RMOUSE_DOWN || met == MET_RMOUSE_DOWN2X) {
    cc_bShowAll = !cc_bShowAll;
    ViewChanged();
    return TRUE;
  }
  if (met == MET_MMOUSE_DOWN || met == MET_MMOUSE_DOWN2X) {
    // With 5 lines stored the boundary becomes 4, so the next line, index 5, is the first one
    // shown. The lines stay stored, and while all lines are shown the click hides nothing.
    cc_iClearedUpTo = cc_apclLines.Count() - 1;
    ViewChanged();
    return TRUE;
  }
  return CGuiNode::OnMouse(met, vPoint);
}

// ---- The kind -----------------------------------------------------------------------------------------------

CConsoleControl *guiGetConsoleControl(IGuiObject *pgoi) {
  if (pgoi == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CConsoleControl::mdGetStaticType()) ? static_cast<CConsoleControl *>(pgo) : nullptr;
}

namespace {

CGuiObject *CreateConsole() { return memNew<CConsoleControl>(); }
IGuiObject *CreateConsoleInterface() { return memNew<IConsoleControl>(); }

void InitializeConsole(IDENT, IGuiObject *pgoi) {
  CConsoleControl *pcc = guiGetConsoleControl(pgoi);
  if (pcc == nullptr) return;
  IActivationAugment *piaa = IActivationAugment::Attach(pcc);
  if (piaa != nullptr) piaa->JoinGroup(IDENT("ActivationGroup.ActiveConsole"), TRUE);
  ICaptionAugment::Attach(pcc, "<not connected>");
}

void RegisterConsoleIcons() {
  static const char *const astrIcons[] = {"Icon.Console.Info", "Icon.Console.Warning", "Icon.Console.Error",
                                          "Icon.Console.Log",  "Icon.Console.Debug",   "Icon.Console.Trace"};
  const char *const strSheet = "Content/TelmoraEditor2/Gui/Default/ConsoleIcons.tga";
  // Without its sheet the console still shows its lines, without icons.
  if (!filFileExists(CString(strSheet))) {
    conError("Missing icon image '%1'\n", strSheet);
    return;
  }
  try {
    // A name's place in the array selects its 8-pixel column: "Icon.Console.Error" is at index 2
    // and starts at x 16. Reordering the names would swap the pictures.
    for (INDEX i = 0; i < 6; i++) guiRegisterIcon(IDENT(astrIcons[i]), strSheet, SLONG(i * 8), 0, 8, 8);
  } catch (const CException &ex) {
    conError("Console icons of '%1': %2\n", strSheet, ex.GetMessage());
  }
}

} // namespace

void guiRegisterConsoleControlKind() {
  guiRegisterObjectKind(IDENT("Control.Console"), IDENT("Control.Base"), &CreateConsole, &CreateConsoleInterface,
                        &InitializeConsole, nullptr, &RegisterConsoleIcons);
}

SVC_DECLARE_SERVICE(ConsoleControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterConsoleControlKind, nullptr);
