/*
 * Implements a one-line console input that sends its text to a remote client when one is set and
 * otherwise runs it in the program's own shell. Keys reach it through a shared command handler,
 * whose functions step through history or completions or execute the line. Those steps share the
 * text the user last typed and the flag sec_bLineEdited: an edit raises the flag, and the next
 * step captures the line anew and lowers it. History and favorites are line lists read from the
 * profile folder when SetListName accepts a name and written back in OnPreTerminate.
 */
#include "gui/controls/ScriptEditControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/KeyTable.h"
#include "core/startup/ConsoleShell.h"
#include "gui/controls/RemoteConsoleClient.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/Preferences.h"
#include "gui/core/Profiles.h"
#include "gui/core/SkinRegistries.h"

#include <cstring>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CScriptEditControl, CEditControl, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(IScriptEditControl, IEditControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// One name ties three places together: EnsureCommandHandler creates the handler under it, looks it
// up to avoid a second one, and ApplyStyle routes commands to it.
const char *const HANDLER_NAME = "CommandHandler.ScriptEditControl";
// The key code of ".".
const INDEX KEY_PERIOD = 72;

CString Trimmed(const CString &strText) {
  CString str = strText;
  str.TrimSpaces();
  return str;
}

// The length test comes first because the next line reads strPrefix.Length() bytes from strLine.
// An empty prefix matches every line, which lets the history keys walk the whole list when nothing
// has been typed.
BOOL StartsWithNoCase(const CString &strLine, const CString &strPrefix) {
  if (strPrefix.Length() > strLine.Length()) return FALSE;
  return CString(strLine.ConstData(), strPrefix.Length()).EqualsNoCase(strPrefix.ConstData());
}

// The shell's positions are bytes of UTF-8; the text box's are characters.
INDEX BytesOfCharacters(const CString &strText, INDEX ctChars) {
  // Cuts in characters, then measures the cut part in bytes: for "äb" and one character the result
  // is 2, as "ä" takes two bytes in UTF-8.
  return CString(CWideString(strText).Left(ctChars)).Length();
}
// The reverse of BytesOfCharacters, for the cursor the shell returns. The count is clamped to
// 0..Length() first, so a position outside the text ends up at its start or end.
INDEX CharactersOfBytes(const CString &strText, INDEX ctBytes) {
  if (ctBytes > strText.Length()) ctBytes = strText.Length();
  if (ctBytes < 0) ctBytes = 0;
  return CWideString(CString(strText.ConstData(), ctBytes)).Length();
}

} // namespace

// ---- The line list ------------------------------------------------------------------------------------------

void ScriptLineList::AddLine(const CString &strText) {
  // Lines are stored trimmed, and blank ones are dropped. A line already present in any letter
  // case is removed before the push, so it moves to the newest place instead of appearing twice:
  // adding "QUIT" to {"quit", "map a"} leaves {"map a", "QUIT"}. Deleting from index 0 then drops
  // the oldest lines beyond the limit.
  const CString strLine = Trimmed(strText);
  if (strLine.Length() == 0) return;
  const INDEX iOld = FindLine(strLine);
  if (iOld >= 0) sll_astrLines.Delete(iOld);
  sll_astrLines.Push(strLine);
  while (sll_astrLines.Count() > sll_ctMaxLines) sll_astrLines.Delete(0);
}

// Trims the text the way AddLine does and ignores case, so the raw contents of the edit line can
// be looked up directly.
INDEX ScriptLineList::FindLine(const CString &strText) const {
  const CString strLine = Trimmed(strText);
  for (INDEX i = 0; i < sll_astrLines.Count(); i++) {
    if (sll_astrLines[i].EqualsNoCase(strLine.ConstData())) return i;
  }
  return -1;
}

// Searches outward from iStart, which is itself never tested, so a step can't land on the line
// already shown. iStart may lie just outside the list: Count() going backwards or -1 going
// forwards covers every line in the first loop. With bWrap the second loop covers the far side of
// iStart. For matches at 0 and 2 of three lines, going backwards from 3 gives 2, then 0, then
// wraps to 2 again.
INDEX ScriptLineList::FindPrefixed(const CString &strPrefix, INDEX iStart, BOOL bBackwards, BOOL bWrap) const {
  const INDEX ct = sll_astrLines.Count();
  auto Matches = [&](INDEX i) { return i >= 0 && i < ct && StartsWithNoCase(sll_astrLines[i], strPrefix); };
  if (bBackwards) {
    for (INDEX i = iStart - 1; i >= 0; i--) {
      if (Matches(i)) return i;
    }
    if (!bWrap) return -1;
    for (INDEX i = ct - 1; i > iStart; i--) {
      if (Matches(i)) return i;
    }
    return -1;
  }
  for (INDEX i = iStart + 1; i < ct; i++) {
    if (Matches(i)) return i;
  }
  // From -1 or 0 there is nothing before the start left to search, so wrapping would add nothing.
  if (!bWrap || iStart < 1) return -1;
  // The extra bound i < ct matters when iStart is Count(), as it is after a backward search from
  // the end has found nothing.
  for (INDEX i = 0; i < iStart && i < ct; i++) {
    if (Matches(i)) return i;
  }
  return -1;
}

CString ScriptLineList::GetLine(INDEX i) const {
  const INDEX ct = sll_astrLines.Count();
  if (ct == 0) return "";
  // Wraps in both directions. The inner remainder can be negative in C++, so ct is added before
  // the second one: with five lines, -1 gives 4 and 5 gives 0.
  return sll_astrLines[((i % ct) + ct) % ct];
}

// Adds to what the list holds and doesn't clear it. A file that doesn't exist is no error, as with
// a list name used for the first time. If reading fails midway, the error is printed and the lines
// read so far stay.
void ScriptLineList::Load(const CString &strFileName) {
  if (!filFileExists(strFileName)) return;
  try {
    CStream strm;
    strm.Open(strFileName, "r");
    strm.UseUTF8Encoding();
    // AddLine keeps the limit, so a file of any length leaves at most the newest lines.
    while (strm.GetPos() < strm.GetSize()) AddLine(strm.GetLine());
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

void ScriptLineList::Save(const CString &strFileName) const {
  // The new contents go to a file of their own first: an error while writing leaves the old list whole.
  const CString strTemp = strFileName + ".tmp";
  try {
    const char *pchSlash = std::strrchr(strFileName.ConstData(), '/');
    // The folder is the part before the last slash, so "p/Console/History_a.txt" makes
    // "p/Console"; a name without a slash needs no folder.
    if (pchSlash != nullptr) filCreateDirectory(CString(strFileName.ConstData(), INDEX(pchSlash - strFileName.ConstData())));
    {
      CStream strm;
      strm.Open(strTemp, "w");
      strm.UseUTF8Encoding();
      for (INDEX i = 0; i < sll_astrLines.Count(); i++) strm.PutLine(sll_astrLines[i].ConstData());
      strm.Close();
    }
    // A rename can't replace a file, so the old list steps aside first and comes back if the new one can't
    // take its name: at no point is neither on the disk.
    const CString strOld = strFileName + ".old";
    const BOOL bHadOld = filFileExists(strFileName);
    if (bHadOld) {
      // A leftover ".old" file would block the rename below, so it goes first.
      if (filFileExists(strOld)) filDeleteFile(strOld);
      filRenameFile(strFileName, strOld);
    }
    try {
      filRenameFile(strTemp, strFileName);
    } catch (const CException &) {
      if (bHadOld) filRenameFile(strOld, strFileName);
      // Passes the failure on to the outer handler, which prints it and deletes the temporary
      // file. By then the old list has its name back.
      throw;
    }
    if (bHadOld) filDeleteFile(strOld);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    try {
      if (filFileExists(strTemp)) filDeleteFile(strTemp);
    } catch (const CException &exDelete) {
      conError("%1\n", exDelete.GetMessage());
    }
  }
}

// ---- The control --------------------------------------------------------------------------------------------

CScriptEditControl::CScriptEditControl() : sec_iHistoryIndex(SEC_NO_HISTORY_INDEX) {
  sec_sllHistory.sll_astrLines.ssa_ctGrowStep = 16;
  sec_sllFavorites.sll_astrLines.ssa_ctGrowStep = 16;
}

CScriptEditControl::~CScriptEditControl() {
  sec_sllHistory.Clear();
  sec_sllFavorites.Clear();
}

// Gives the control the name its files are stored under and merges their lines into both lists.
// The name must be set before the loads, since GetListFileName builds the path from it. A refused
// name leaves the lists as they are but clears sec_strListName, so OnPreTerminate saves nothing.
BOOL CScriptEditControl::SetListName(const CString &strName) {
  BOOL bPlain = strName.Length() > 0;
  for (INDEX i = 0; i < strName.Length() && bPlain; i++) {
    const char ch = strName.ConstData()[i];
    bPlain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
             ch == '-';
  }
  if (!bPlain) {
    // The name becomes part of a path: anything but a plain token could lead the files elsewhere.
    conWarning("Console list name '%1' refused: only letters, digits, '_' and '-' are allowed.\n", strName);
    sec_strListName = "";
    return FALSE;
  }
  sec_strListName = strName;
  // The lines of earlier sessions come first; what this control holds already is newer.
  ScriptLineList sllHistory, sllFavorites;
  sllHistory.Load(GetListFileName("History"));
  sllFavorites.Load(GetListFileName("Favorites"));
  // Going through AddLine keeps the rules of the list: a line found both in the file and in the
  // control survives once, in its newer place.
  for (INDEX i = 0; i < sec_sllHistory.Count(); i++) sllHistory.AddLine(sec_sllHistory.sll_astrLines[i]);
  for (INDEX i = 0; i < sec_sllFavorites.Count(); i++) sllFavorites.AddLine(sec_sllFavorites.sll_astrLines[i]);
  sec_sllHistory.sll_astrLines = sllHistory.sll_astrLines;
  sec_sllFavorites.sll_astrLines = sllFavorites.sll_astrLines;
  return TRUE;
}

// An empty result means that there is no place to store the list, for want of a profile folder or
// a list name; OnPreTerminate then skips the save. The folder is joined without a separator, so it
// has to end with a slash.
CString CScriptEditControl::GetListFileName(const char *strKind) const {
  const CString strFolder = guiGetProfileFolder(guiGetCurrentProfile());
  if (strFolder.Length() == 0 || sec_strListName.Length() == 0) return "";
  CString str;
  str.PrintF("%1Console/%2_%3.txt", strFolder, strKind, sec_strListName);
  return str;
}

void CScriptEditControl::ApplyStyle(IDENT) {
  // The requested style is ignored in favour of the single-line text box's. This call has to come
  // first, because the lookup below expects the augment it attaches.
  CEditControl::ApplyStyle(IDENT("Control.TextBox_SL"));
  // The text box's style has attached the augment with its own router.
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(this);
  if (picra == nullptr) picra = guiGetCommandRouterAugment(this);
  // The same target as the text box's router, one priority above it.
  guiEditControlAddRouter(this, picra, IDENT(HANDLER_NAME), 1001);
  SetText("");
}

// Handles the messages that the menu entries from FillHistoryMenu and FillFavoritesMenu carry, and
// leaves all others to the text box. The favorite messages take no argument: they act on the line
// as it stands when the message arrives.
INDEX CScriptEditControl::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Message.SetText")) {
    // The argument is fetched before guiCmdArgsOK is asked, since that call reports on the fetch.
    const CString strText = guiGetCmdArgString(0);
    // A missing or non-text argument keeps the line as it is.
    if (!guiCmdArgsOK()) {
      DBG_CODEGUARD_ONCE();
      return 0;
    }
    SetText(strText);
    return 1;
  }
  if (idMessage == IDENT("Message.AddFavorite")) {
    sec_sllFavorites.AddLine(GetText());
    return 1;
  }
  if (idMessage == IDENT("Message.DelFavorite")) {
    const INDEX i = sec_sllFavorites.FindLine(GetText());
    if (i >= 0) sec_sllFavorites.RemoveLine(i);
    return 1;
  }
  return CEditControl::HandleMessage(idMessage);
}

void CScriptEditControl::OnPreTerminate() {
  const CString strHistory = GetListFileName("History");
  if (strHistory.Length() != 0) sec_sllHistory.Save(strHistory);
  const CString strFavorites = GetListFileName("Favorites");
  if (strFavorites.Length() != 0) sec_sllFavorites.Save(strFavorites);
  CEditControl::OnPreTerminate();
}

// Lets the text box handle the key first and detects an edit by comparing the text before and
// after. A key that only moves the cursor therefore keeps the current completion and history
// position.
BOOL CScriptEditControl::OnKeyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  const CString strBefore = GetText();
  const BOOL bResult = CEditControl::OnKeyboard(ket, iKey, iRepeat);
  const CString strAfter = GetText();
  const CConsoleShell *pcs = conGetConsoleShell();
  if (std::strcmp(strBefore.ConstData(), strAfter.ConstData()) != 0) {
    if (pcs != nullptr) pcs->cs_pfResetCompletionCycle();
    sec_bLineEdited = TRUE;
  }
  if (ket == KET_DIRECT_KEY_PRESS && iKey == KEY_PERIOD && pcs != nullptr) {
    pcs->cs_pfResetMemberCompletion();
    // Only the text left of the cursor counts, so the members listed belong to the identifier
    // being typed even in the middle of a line.
    const CString strLeft(ec_wstrText.Left(ec_iCursor));
    pcs->cs_pfListMembers(pcs->cs_pfGetTrailingIdentifierPath(strLeft));
    // The cursor is noted before SetText and set again after it, so that listing members doesn't
    // move the user's place in the line.
    const INDEX iCursor = ec_iCursor;
    SetText(strAfter);
    SetCursorPosition(iCursor);
  }
  return bResult;
}

// Called for Delete and Backspace before the text box has removed anything, so there is no changed
// text to compare yet. The line counts as edited even if the key turns out to delete nothing.
void CScriptEditControl::EditedByCommand() {
  if (const CConsoleShell *pcs = conGetConsoleShell()) {
    pcs->cs_pfResetCompletionCycle();
    pcs->cs_pfResetMemberCompletion();
  }
  sec_bLineEdited = TRUE;
}

// Completes the text as the user typed it, not the previous suggestion. With "pri" typed and the
// cursor at 3, a first Tab may show "print"; the second again passes "pri" and 3, and the shell
// moves to its next candidate. The text and anchor are captured only after an edit. An empty
// answer leaves the text alone.
void CScriptEditControl::StepCompletion(BOOL bNext) {
  const CConsoleShell *pcs = conGetConsoleShell();
  if (sec_bLineEdited) {
    sec_strTypedText = GetText();
    sec_iCompletionAnchor = ec_iCursor;
    sec_bLineEdited = FALSE;
  }
  ec_iCursor = sec_iCompletionAnchor;
  if (pcs == nullptr) return;
  INDEX iNewCursor = 0;
  const INDEX iAnchor = BytesOfCharacters(sec_strTypedText, sec_iCompletionAnchor);
  const CString strNew = bNext ? pcs->cs_pfCompleteNext(sec_strTypedText, iAnchor, iNewCursor)
                               : pcs->cs_pfCompletePrev(sec_strTypedText, iAnchor, iNewCursor);
  if (strNew.Length() == 0) return;
  SetText(strNew);
  SetCursorPosition(CharactersOfBytes(strNew, iNewCursor));
}

// Starts a new history search after an edit: the current line becomes the prefix and the old
// position is dropped. Without an edit it does nothing, so repeated steps keep searching for what
// was typed and not for the line they have just shown.
void CScriptEditControl::TakeTypedText() {
  if (!sec_bLineEdited) return;
  sec_strTypedText = GetText();
  sec_bLineEdited = FALSE;
  sec_iHistoryIndex = SEC_NO_HISTORY_INDEX;
}

void CScriptEditControl::StepHistory(BOOL bBackwards) {
  TakeTypedText();
  // A fresh search starts just outside the list, so going back begins with the newest line and
  // going forward with the oldest.
  if (sec_iHistoryIndex == SEC_NO_HISTORY_INDEX) sec_iHistoryIndex = bBackwards ? sec_sllHistory.Count() : -1;
  const INDEX i = sec_sllHistory.FindPrefixed(sec_strTypedText, sec_iHistoryIndex, bBackwards, TRUE);
  if (i < 0) return;
  SetText(sec_sllHistory.GetLine(i));
  sec_iHistoryIndex = i;
}

void CScriptEditControl::Execute() {
  const CString strLine = GetText();
  if (sec_prcClient != nullptr) {
    if (!sec_prcClient->IsConnected()) {
      sec_prcClient->SendReconnect();
      // Still not connected: the line stays in the box and out of the history, so the user can
      // press Enter again once the connection is up.
      if (!sec_prcClient->IsConnected()) return;
    }
    if (strLine.Length() == 0) return;
    sec_prcClient->SendLine(strLine);
  } else {
    // Without a remote client the line runs in this program's own shell, when there is one.
    const CConsoleShell *pcs = conGetConsoleShell();
    if (pcs == nullptr || strLine.Length() == 0) return;
    conInfo("> %1\n", strLine);
    try {
      // A command that throws is reported and still enters the history below, where it can be
      // recalled and corrected.
      pcs->cs_pfExecute(strLine);
    } catch (const CException &ex) {
      conError("%1\n", ex.GetMessage());
    }
  }
  sec_sllHistory.AddLine(strLine);
  // Clearing the line is no edit of the user's: it leaves no undo record.
  SetText("");
  // Makes the next step capture the now empty line. It also discards the history position, which
  // AddLine may have made stale by moving or dropping lines.
  sec_bLineEdited = TRUE;
}

void CScriptEditControl::ReconnectClient() {
  if (sec_prcClient != nullptr) sec_prcClient->SendReconnect();
}

// Appends the history lines that begin with the typed text, oldest first. iSelected is an index
// into asme, not into the history, and is -1 if the line last recalled isn't among the entries.
void CScriptEditControl::FillHistoryMenu(CStaticStackArray<ScriptMenuEntry> &asme, INDEX &iSelected) {
  TakeTypedText();
  iSelected = -1;
  for (INDEX i = 0; i < sec_sllHistory.Count(); i++) {
    const CString &strLine = sec_sllHistory.sll_astrLines[i];
    if (!StartsWithNoCase(strLine, sec_strTypedText)) continue;
    ScriptMenuEntry sme;
    sme.sme_strCaption = strLine;
    sme.sme_idMessage = IDENT("Message.SetText");
    sme.sme_strArgument = strLine;
    sme.sme_bHasArgument = TRUE;
    if (i == sec_iHistoryIndex) iSelected = asme.Count();
    asme.Push(sme);
  }
}

void CScriptEditControl::FillFavoritesMenu(CStaticStackArray<ScriptMenuEntry> &asme) {
  for (INDEX i = 0; i < sec_sllFavorites.Count(); i++) {
    const CString &strLine = sec_sllFavorites.sll_astrLines[i];
    ScriptMenuEntry sme;
    // The first nine favorites get their digit as the accelerator, "&1" to "&9"; later ones have
    // no single digit left.
    if (i < 9) sme.sme_strCaption.PrintF("&%1 %2", i + 1, strLine);
    else sme.sme_strCaption = strLine;
    sme.sme_idMessage = IDENT("Message.SetText");
    sme.sme_strArgument = strLine;
    sme.sme_bHasArgument = TRUE;
    asme.Push(sme);
  }
  if (sec_sllFavorites.Count() == 0) {
    // This entry has no message, so it is only a notice.
    ScriptMenuEntry sme;
    sme.sme_strCaption = "(empty)";
    asme.Push(sme);
  }
  ScriptMenuEntry smeSeparator;
  smeSeparator.sme_bSeparator = TRUE;
  asme.Push(smeSeparator);
  ScriptMenuEntry sme;
  // One entry serves both ways: it offers removal if the current line is a favorite in any letter
  // case, and otherwise offers to add it.
  const BOOL bFavorite = sec_sllFavorites.FindLine(GetText()) >= 0;
  sme.sme_strCaption = bFavorite ? "&Remove favorite" : "&Add favorite";
  sme.sme_idMessage = IDENT(bFavorite ? "Message.DelFavorite" : "Message.AddFavorite");
  asme.Push(sme);
}

// ---- Commands and the kind ----------------------------------------------------------------------------------

CScriptEditControl *guiGetScriptEditControl(IGuiObject *pgoi) {
  if (pgoi == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CScriptEditControl::mdGetStaticType()) ? static_cast<CScriptEditControl *>(pgo)
                                                                   : nullptr;
}

namespace {

// A void pointer must be cast back to CGuiObject first; the step down to the control follows only
// after the type check.
CScriptEditControl *ControlOf(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  return guiIsOfClass(pgo, CScriptEditControl::mdGetStaticType()) ? static_cast<CScriptEditControl *>(pgo)
                                                                  : nullptr;
}

// Defines a command function that returns 0 for a context of another class and otherwise runs body
// and returns result. A result of 0 lets the key go on to the text box's binding, while 1 marks it
// as handled. The body may hold several statements, but a comma outside parentheses would split
// the macro's arguments.
#define SCRIPT_COMMAND(name, result, body)                                                                     \
  INDEX name(void *pContext) {                                                                                 \
    CScriptEditControl *psec = ControlOf(pContext);                                                            \
    if (psec == nullptr) return 0;                                                                             \
    body;                                                                                                      \
    return result;                                                                                             \
  }

// Delete and Backspace only note the edit: the text box's own binding of the key does the deleting.
SCRIPT_COMMAND(CmdDelete, 0, psec->EditedByCommand())
SCRIPT_COMMAND(CmdBackspace, 0, psec->EditedByCommand())
SCRIPT_COMMAND(CmdClearLine, 1, psec->SetText(""); psec->sec_bLineEdited = TRUE)
SCRIPT_COMMAND(CmdHistoryPrev, 1, psec->StepHistory(TRUE))
SCRIPT_COMMAND(CmdHistoryNext, 1, psec->StepHistory(FALSE))
SCRIPT_COMMAND(CmdExecute, 1, psec->Execute())
SCRIPT_COMMAND(CmdCompleteNext, 1, psec->StepCompletion(TRUE))
SCRIPT_COMMAND(CmdCompletePrev, 1, psec->StepCompletion(FALSE))
// The toolkit has no menus yet: the menu commands take their keys and show nothing.
SCRIPT_COMMAND(CmdDisplayHistory, 1, (void)psec)
SCRIPT_COMMAND(CmdDisplayFavorites, 1, (void)psec)
SCRIPT_COMMAND(CmdReconnect, 1, psec->ReconnectClient())

const ULONG KEY_BACKSPACE = 98, KEY_TAB = 99, KEY_ENTER = 101, KEY_UP = 128, KEY_DOWN = 129, KEY_DELETE = 133,
            KEY_NUM_ENTER = 165, KEY_D = 50, KEY_R = 35;

// One row of the table below: a command, its function and up to two keys that trigger it.
struct ScriptCommand {
  const char *scm_strCommand;
  FCommandFunction scm_pfExecute;
  ULONG scm_aulKeys[2]; // 0: no second key
};

const ScriptCommand SCRIPT_COMMANDS[] = {
    {"Delete", &CmdDelete, {KEY_DELETE, 0}},
    {"Backspace", &CmdBackspace, {KEY_BACKSPACE, 0}},
    {"Command.ClearLine", &CmdClearLine, {KEY_MOD_CTRL | KEY_BACKSPACE, 0}},
    {"HistoryPrev", &CmdHistoryPrev, {KEY_UP, 0}},
    {"HistoryNext", &CmdHistoryNext, {KEY_DOWN, 0}},
    {"Execute", &CmdExecute, {KEY_ENTER, KEY_NUM_ENTER}},
    {"AutoCompleteNext", &CmdCompleteNext, {KEY_TAB, 0}},
    {"AutoCompletePrev", &CmdCompletePrev, {KEY_MOD_SHIFT | KEY_TAB, 0}},
    {"Command.DisplayHistory", &CmdDisplayHistory, {KEY_MOD_ALT | KEY_DOWN, 0}},
    {"Command.DisplayFavorites", &CmdDisplayFavorites, {KEY_MOD_CTRL | KEY_D, 0}},
    {"Command.ReconnectClient", &CmdReconnect, {KEY_MOD_CTRL | KEY_R, 0}},
};

// All script edits share one handler, so only the first call builds it. Commands are registered
// before the shortcuts, which refer to them by name.
void EnsureCommandHandler() {
  if (guiFindCommandHandler(IDENT(HANDLER_NAME)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(HANDLER_NAME));
  for (const ScriptCommand &scm : SCRIPT_COMMANDS) {
    CCommandHandler::RegisterCommand(pch, scm.scm_strCommand, "", scm.scm_pfExecute, nullptr);
  }
  for (const ScriptCommand &scm : SCRIPT_COMMANDS) {
    for (ULONG ulKey : scm.scm_aulKeys) {
      if (ulKey != 0) CCommandHandler::BindShortcut(pch, scm.scm_strCommand, "", ulKey, CAE_DIRECT_KEYPRESS, nullptr);
    }
  }
}

CGuiObject *CreateScriptEdit() { return memNew<CScriptEditControl>(); }
IGuiObject *CreateScriptEditInterface() { return memNew<IScriptEditControl>(); }

// Runs the text box's initialisation under the text box's own kind name, then makes sure that the
// handler named by ApplyStyle's router exists.
void InitializeScriptEditKind(IDENT, IGuiObject *pgoi) {
  // The text box's own handler comes from its kinds' initialisation, which a script edit does not pass.
  const CGuiObjectKind *pgokEdit = guiFindObjectKind(IDENT("Control.TextBox_SL"));
  if (pgokEdit != nullptr && pgokEdit->gok_pfInitialize != nullptr) {
    pgokEdit->gok_pfInitialize(IDENT("Control.TextBox_SL"), pgoi);
  }
  EnsureCommandHandler();
}

void CompleteScriptEditKind(IDENT idKind, IGuiObject *pgoi) {
  CScriptEditControl *psec = guiGetScriptEditControl(pgoi);
  // ApplyStyle adds a router and empties the line, so a control that is already styled is left
  // alone.
  if (psec != nullptr && !psec->ec_bStyled) psec->ApplyStyle(idKind);
}

void ClassInitNothing() {}

} // namespace

// The parent kind is "Control.Base" although the class derives from CEditControl, which is why
// InitializeScriptEditKind has to call the text box's initialisation itself.
void guiRegisterScriptEditControlKind() {
  guiRegisterObjectKind(IDENT("Control.ScriptEdit"), IDENT("Control.Base"), &CreateScriptEdit,
                        &CreateScriptEditInterface, &InitializeScriptEditKind, &CompleteScriptEditKind,
                        &ClassInitNothing);
}

SVC_DECLARE_SERVICE(ScriptEditControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterScriptEditControlKind, nullptr);
