#pragma once
// CScriptEditControl ("Control.ScriptEdit"): the command line of a console. A single-line text box in which
// the user types a script command, completes names with Tab and Shift+Tab, walks the lines sent before with
// Up and Down, keeps favourite lines, and sends the line with Enter: to a remote console's server when the
// control has a client, else to the local command shell when one is installed (core/startup/ConsoleShell.h).
//
// Its commands sit on a router above the text box's own, so Tab, Up, Down and Enter reach them first;
// Delete and Backspace answer 0 so the text box still deletes. The history and the favourites are saved at
// termination as "<profile folder>Console/History_<name>.txt" and "Favorites_<name>.txt" when the control
// has a list name; a name is taken only when it is a plain token, and a file is replaced only once its new
// contents are written in full.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/controls/EditControl.h"

class CRemoteConsoleClient;

// A bounded list of lines, oldest first.
struct ScriptLineList {
  INDEX sll_ctMaxLines = 100;
  CStaticStackArray<CString> sll_astrLines;

  // Trims the text; an empty result adds nothing. An equal line (without regard to case) is removed first,
  // then the text becomes the newest line; the oldest lines go while there are more than the limit.
  void AddLine(const CString &strText);
  // The first line equal to the trimmed text without regard to case; -1 when none.
  INDEX FindLine(const CString &strText) const;
  // The nearest line before (backwards) or after the start that begins with the prefix (without regard to
  // case), then with wrap the lines from the other end; the start line itself is never tested. -1 when none.
  INDEX FindPrefixed(const CString &strPrefix, INDEX iStart, BOOL bBackwards, BOOL bWrap) const;
  // The line at the index modulo the count; "" for an empty list.
  CString GetLine(INDEX i) const;
  INDEX Count() const { return sll_astrLines.Count(); }
  void RemoveLine(INDEX i) { sll_astrLines.Delete(i); }
  void Clear() { sll_astrLines.Clear(); }
  // Adds the lines of a file written by Save, oldest first; a missing file adds nothing, an unreadable one is
  // logged.
  void Load(const CString &strFileName);
  // Writes the lines to a temporary file beside the file and renames it over the file; an error is logged
  // and leaves the old file as it was.
  void Save(const CString &strFileName) const;
};

// One entry of the history or favourites menu: its caption and the message it sends to the control (with
// its one text argument, when it has one). An entry without a message is a placeholder; a separator has
// neither caption nor message.
struct ScriptMenuEntry {
  CString sme_strCaption;
  IDENT sme_idMessage;
  CString sme_strArgument;
  BOOL sme_bHasArgument = FALSE;
  BOOL sme_bSeparator = FALSE;
};

class CScriptEditControl : public CEditControl {
  MD_DECLARE_CLASS(CScriptEditControl)
public:
  CScriptEditControl();
  ~CScriptEditControl() override;

  INDEX HandleMessage(IDENT idMessage) override;
  void OnPreTerminate() override;
  BOOL OnKeyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) override;
  IDENT GetControlIdent() override { return IDENT("ScriptEditControl"); }
  // The single-line text box whatever style is asked for, with the script commands' router above it.
  void ApplyStyle(IDENT idStyle) override;

  // The client that lines are sent through (not owned; null: the local shell).
  void SetClient(CRemoteConsoleClient *prcc) { sec_prcClient = prcc; }
  // The name that sets the control's files apart; the lists saved under it before are read back, older than
  // the lines the control holds. A name that is not a plain token (letters, digits, "_" and "-") is refused
  // with a warning and leaves the control without files. FALSE when refused.
  BOOL SetListName(const CString &strName);
  // "<profile folder>Console/<kind>_<list name>.txt", or "" without a profile folder or list name.
  CString GetListFileName(const char *strKind) const;

  // The commands.
  void StepCompletion(BOOL bNext);
  void StepHistory(BOOL bBackwards);
  void Execute();
  void ReconnectClient();
  void EditedByCommand();
  // The entries that the menus would show; iSelected is the history entry to select (-1: none).
  void FillHistoryMenu(CStaticStackArray<ScriptMenuEntry> &asme, INDEX &iSelected);
  void FillFavoritesMenu(CStaticStackArray<ScriptMenuEntry> &asme);

  INDEX sec_iCompletionAnchor = 0;
  BOOL sec_bLineEdited = FALSE;
  INDEX sec_iHistoryIndex;
  CString sec_strListName;
  CString sec_strTypedText;
  CRemoteConsoleClient *sec_prcClient = nullptr;
  ScriptLineList sec_sllHistory;
  ScriptLineList sec_sllFavorites;

private:
  void TakeTypedText();
};

// sec_iHistoryIndex when no history step has shown a line.
inline constexpr INDEX SEC_NO_HISTORY_INDEX = INDEX(0xABCDABCD);

class IScriptEditControl : public IEditControl {
  MD_DECLARE_CLASS(IScriptEditControl)
};

CScriptEditControl *guiGetScriptEditControl(IGuiObject *pgoi);
// The kind "Control.ScriptEdit" and its command handler; the service start calls it.
void guiRegisterScriptEditControlKind();
