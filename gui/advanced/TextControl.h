#pragma once
// CTextControl ("Control.Text"): the multi-line editor of a CText. A caret and an anchor mark the selection;
// typing, the clipboard and the editing commands change the text through undoable journal records; lines
// lay out in visual rows (wrapped at the control's width when word wrap is on) and the view scrolls by
// rows, kept by the first and the last visible marker. Every character has an attribute byte that picks its
// colours and font from the text's table.
//
// The control keeps four markers of its own registered with the text (anchor, caret, first and last
// visible); the markers of other owners move with every insertion and deletion the control makes.
//
//   CTextControl *ptc = ...;          // made by the kind "Control.Text"
//   ptc->AttachText(&txt);
//   ptc->InsertText("hello\n");       // FALSE, and nothing changes, for a read-only file's text

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/resources/Text.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/BasePreferences.h"

struct CFontInstance;

class CTextControlPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CTextControlPreferences)
public:
  COLOR tcp_colNormalTextColor = 0xFF000000;
  COLOR tcp_colSelectedTextColor = 0xFFFF0000;
  COLOR tcp_colNormalBackColor = 0xFFFFFFFF;
  COLOR tcp_colSelectedTextBackColor = 0xFFDFDFDF;
  BOOL tcp_bWordWrap = FALSE;
  CString tcp_strFind;
  INDEX tcp_iWheelLines = 3;
  INDEX tcp_iTabSpaces = 2;
};

// The preferences every text control shares (the find string among them). Before the preference page is
// registered, defaults that live for the run stand in.
CTextControlPreferences *guiGetTextControlPreferences();

// The layout of one hard line in pixels, relative to the line's top-left corner.
struct CTextLineLayout {
  Vector2f tll_vSize{0.0f, 0.0f};
  CStaticStackArray<Vector2f> tll_avCharacters;
  CStaticStackArray<Vector2f> tll_avRunPositions;
  CStaticStackArray<INDEX> tll_aiRunStarts;
};

// A visual row of a line: its index among the line's rows and its first and last character.
struct CVisualRow {
  INDEX vr_iRow = 0;
  INDEX vr_iFirst = 0;
  INDEX vr_iLast = 0;
};

class CTextControl : public CBaseControl {
  MD_DECLARE_CLASS(CTextControl)
public:
  CTextControl();
  ~CTextControl() override;
  CTextControl(const CTextControl &) = delete;
  CTextControl &operator=(const CTextControl &) = delete;

  // Node and control operations.
  Vector2l CalculateLogicalSize(const Box2l &boxClient) override;
  BOOL OnIdle() override;
  BOOL OnResized() override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  BOOL OnKeyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) override;
  IDENT GetControlIdent() override { return IDENT("Control.Text"); }
  void ApplyStyle(IDENT idStyle) override;
  void LoadFromData() override;
  void StoreToData() override;
  BOOL UpdateFromData() override { return FALSE; }
  SLONG GetPreferredWidth() override;
  SLONG GetPreferredHeight() override;
  BOOL OnActivate() override;
  BOOL OnDeactivate() override;
  BOOL OnTimer(IDENT idTimer) override;
  virtual void OnCaretMoved();
  virtual void OnTextChanged();

  // The text and the selection.
  void AttachText(CText *ptxt);
  // The attached text; null when none is attached or it has been freed.
  CText *GetText() const { return tc_htxtText.Get(); }
  BOOL IsSelectionEmpty() const;
  BOOL IsInSelection(INDEX iLine, INDEX iCharacter) const;
  CString GetSelectedText() const;
  BOOL InsertText(const CString &strText);
  BOOL DeleteSelection();
  void SelectWordAtCaret();
  void StartIncrementalSearch();
  void EndIncrementalSearch();
  void ClampMarker(CTextMarker &tm) const;
  // The anchor becomes the caret.
  void Collapse();
  // The focus check of the blink: after a caret move a focused control shows the caret and restarts the timer.
  void RestartBlink();

  // Layout (laid out anew on each call) and the visible window of rows.
  CTextLineLayout LayoutLine(INDEX iLine, FLOAT fWrapWidth) const;
  CTextLineLayout GetLineLayout(INDEX iLine) const;
  FLOAT GetWrapWidth() const;
  CVisualRow GetVisualRow(INDEX iLine, INDEX iColumn) const;
  INDEX CountVisualRows(INDEX iLine) const;
  BOOL MoveUpVisualRow(CTextMarker &tm) const;
  BOOL MoveDownVisualRow(CTextMarker &tm) const;
  void MoveToRowStart(CTextMarker &tm) const;
  void MoveToRowEnd(CTextMarker &tm) const;
  void SetColumnInRow(CTextMarker &tm, INDEX iOffset) const;
  Vector2l GetCaretRowOffset() const;
  void PlaceCaretAtRowOffset(const Vector2l &vOffset);
  INDEX LinesPerPage() const;
  void UpdateLastVisible();
  void UpdateFirstVisible();
  void KeepCaretInView();
  void ScrollCaretIntoView();
  void ScrollHorizontally();
  void ScrollRowUp();
  void ScrollRowDown();
  // The caret's pixel position in client coordinates; FALSE when the caret is on no visible line.
  BOOL GetCaretPixelPosition(Vector2f &vPosition) const;
  // The text position under a point of the client area; FALSE without a text.
  BOOL HitTest(const Vector2l &vPoint, INDEX &iLine, INDEX &iColumn);
  Vector2f GetTextSize() const;
  // The font of an attribute index (an index past the table takes attribute 0's).
  CFontInstance *GetAttributeFont(INDEX iAttribute) const;
  FLOAT GetLineHeight(CFontInstance *pfi) const;

  // Searching (the shared find string of the preferences).
  BOOL FindNext(BOOL bForward, BOOL bShowMessage);
  BOOL FindWithString(const CString &strText, BOOL bForward, BOOL bShowMessage);
  CString GetSearchSuggestion();
  void ShowFindPrompt();
  void FindSelected(BOOL bForward);
  void ShowReplaceDialog();
  BOOL ReplaceAll(const CString &strFind, const CString &strReplacement);
  void GoToLine();
  // The second half of go-to-line: the accepted value, limited to the lines, picks the line.
  void GoToLineNumber(FLOAT fValue);

  CTextMarker *tc_ptmAnchor = nullptr;
  CTextMarker *tc_ptmCaret = nullptr;
  CTextMarker *tc_ptmFirstVisible = nullptr;
  CTextMarker *tc_ptmLastVisible = nullptr;
  CTextMarker tc_tmSearchOrigin;
  // The text by handle: a text freed while the control shows it leaves the control with none.
  Handle<CText> tc_htxtText;
  UQUAD tc_uqModification = ~UQUAD(0);
  BOOL tc_bIncrementalSearch = FALSE;
  BOOL tc_bDragging = FALSE;
  BOOL tc_bWordDragging = FALSE;
  CTextMarker tc_tmWordDragStart;
  CTextMarker tc_tmWordDragEnd;
  BOOL tc_bCaretShown = TRUE;
  BOOL tc_bEndSearchOnCaretMove = TRUE;
  INDEX tc_iPreferredColumn = 0;
  INDEX tc_iLeftMargin = 8;
  UBYTE tc_ubAttributeCycle = 0;
  CStaticStackArray<INDEX> tc_aiPressedKeys;
  BOOL tc_bWordWrap = FALSE;
  CString tc_strLineClipboard;
  // ApplyStyle ran (creation paths that do not call it get the kind's style when the object completes).
  BOOL tc_bStyled = FALSE;

private:
  // The unwrapped width and height of each line, kept across edits for the sizes of long texts; valid while
  // tc_sqSizesStamp is the text's stamp (an edit from elsewhere makes them measured anew).
  CStaticStackArray<Vector2f> tc_avLineSizes;
  SQUAD tc_sqSizesStamp = -1;
  BOOL tc_bSizesValid = FALSE;
  // The text's size from those, kept up to date by measuring only the lines an edit touched.
  FLOAT tc_fSizesWidth = 0.0f;
  FLOAT tc_fSizesHeight = 0.0f;
  BOOL tc_bWidthStale = FALSE;
  INDEX tc_iUnmeasuredFirst = -1;
  INDEX tc_iUnmeasuredLast = -1;
  // Edits seen through the edit listener (attribute fills too, which leave the stamp alone).
  INDEX tc_ctEditsSeen = 0;

  // The text when it has at least one line.
  CText *LinedText() const;
  void MoveOtherMarkersAfterInsert(const CTextMarker &tmStart, const CTextMarker &tmEnd);
  void MoveOtherMarkersAfterDelete(const CTextMarker &tmStart, const CTextMarker &tmEnd, const CTextMarker &tmAt);
  BOOL IsOwnMarker(const CTextMarker *ptm) const;
  static void OnTextEdited(void *pUser, CText *ptxt, INDEX iLine, INDEX ctOld, INDEX ctNew, INDEX iStampDelta);
  void UpdateLineSizes();
  void FillWindowFrom(BOOL bFromFirst);
  // Line layouts, each valid while the text, the width and the selection's ends on its line stay as they were.
  struct CCachedLayout {
    INDEX cl_iLine = -1;
    INDEX cl_ctEdits = -1;
    SQUAD cl_sqStamp = -1;
    FLOAT cl_fWidth = 0.0f;
    INDEX cl_aiMarks[4] = {-1, -1, -1, -1};
    CTextLineLayout cl_tll;
  };
  // One place per line number modulo the count, so that a page of lines stays in it while it is painted.
  static constexpr INDEX CACHED_LAYOUTS = 64;
  mutable CCachedLayout tc_aclCache[CACHED_LAYOUTS];
  const CTextLineLayout &CachedLayout(INDEX iLine, FLOAT fWrapWidth) const;
  FLOAT CharacterWidth(CFontInstance *pfi, char ch) const;
  void PaintLine(INDEX iLine, const CTextLineLayout &tll, FLOAT fX, FLOAT fY);
  BOOL FindInLine(INDEX iLine, INDEX iFrom, INDEX iTo, BOOL bLast, INDEX &iFound) const;
  void ShowNotFound();
};

class ITextControl : public IBaseControl {
  MD_DECLARE_CLASS(ITextControl)
};

// The text control behind an interface or a node, or null.
CTextControl *guiGetTextControl(IGuiObject *pgoi);
CTextControl *guiTextControlOfNode(CGuiNode *pgn);
// A text control made under the parent in the toolkit's order (styled, initialised, completed).
CTextControl *guiCreateTextControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);
// The kind "Control.Text" and the flat forwarders; the service start calls it.
void guiRegisterTextControlKind();
// Registers the handler "CommandHandler.TextControl" with its commands and keys when the registry lacks it.
void tcEnsureCommandHandler();
