#pragma once
// CEditControl: the text box. One text edited as a single line (a dialog's field) or as several lines with
// optional word wrap, bound through a data path to a string, floating, integer or identifier member. The
// member's value is formatted into the text; the text is parsed back and written when the user applies it
// (Enter forced, losing the focus unforced). The editing keys are commands of "CommandHandler.EditControl",
// so they can be rebound; typed characters go straight into the text.
//
// The text is kept as 16-bit units and handed to the font path as UTF-8, so characters beyond Latin-1 keep
// their codes. A text that does not scan as a number of the member's kind, or an integer outside the
// member's range, is refused: the member keeps its value and the field shows its error background until the
// text changes or a value is set.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/BasePreferences.h"

enum TextControlFlags : ULONG {
  TCF_WORD_WRAP = 1,
  TCF_READ_ONLY = 2,
  TCF_SINGLE_LINE = 4,
  TCF_OVERWRITE = 8,
  TCF_TRIM_SPACES = 16,
};
MD_DECLARE_ENUM(TextControlFlags);

enum EditValueKind : INDEX {
  EVK_TEXT = 0,
  EVK_INTEGER = 1,
  EVK_FLOAT = 2,
  EVK_IDENT = 3,
};

// The typed value last set or parsed; only the field of the kind is meaningful.
struct EditValue {
  EditValueKind ev_eKind = EVK_TEXT;
  CString ev_strText;
  INDEX ev_iValue = 0;
  FLOAT ev_fValue = 0.0f;
  IDENT ev_idValue;
};

// One laid-out line: its first character and its terminator (the line break, the space a wrapped line
// breaks at, or the position just past the text).
struct EditLine {
  INDEX el_iFirst = 0;
  INDEX el_iLast = 0;
};

// An edit of these preferences (their type's after-change operation) tells the user, the first time after the
// GUI starts, that it waits for a restart of the application.
class ICommandRouterAugment;

class CEditControlPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CEditControlPreferences)
public:
  BOOL edcp_bAutoLooseFocus = FALSE;
  void SetDefaults() override { edcp_bAutoLooseFocus = FALSE; }
};

// The current edit-control preferences (null before the page is registered).
CEditControlPreferences *guiGetEditControlPreferences();

class CEditControl : public CBaseControl {
  MD_DECLARE_CLASS(CEditControl)
public:
  CEditControl();
  ~CEditControl() override;

  // CBaseControl and node operations.
  INDEX HandleMessage(IDENT idMessage) override;
  Vector2l CalculateLogicalSize(const Box2l &boxClient) override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  BOOL OnKeyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) override;
  IDENT GetControlIdent() override { return IDENT("Edit control"); }
  void ApplyStyle(IDENT idStyle) override;
  void LoadFromData() override;
  void StoreToData() override;
  BOOL UpdateFromData() override;
  void SetCaption(const CString &strCaption) override;
  void SetFont(IDENT idKind, IDENT idFont) override;
  CString GetCaption() override;
  BOOL OnActivate() override;
  BOOL OnDeactivate() override;
  BOOL OnTimer(IDENT idTimer) override;

  // The control's own operations.
  void SetText(const CString &strText);
  CString GetText() const;
  void SetCursorPosition(INDEX iCursor);
  void SetValueText(const CString &strText);
  void SetValueFloat(FLOAT fValue);
  void SetValueInteger(INDEX iValue);
  void SetValueIdent(IDENT idValue);
  CString GetValueText() const;
  // The current value as the box shows it, and as a number; an unsigned 32-bit member reads as unsigned.
  CString GetCurrentValueText() const;
  FLOAT GetCurrentValueNumber() const;
  FLOAT GetValueFloat() const;
  void SetReadOnly(BOOL bReadOnly);
  void SetWordWrap(BOOL bWordWrap);
  void SetLabelWidth(INDEX pixWidth);
  void SelectAll();
  BOOL InsertText(INDEX iPosition, const CString &strText);
  BOOL DeleteRange(INDEX iFirst, INDEX ctCount);
  // FALSE without a value record, or when the text was refused.
  BOOL ApplyText(BOOL bForce);
  // The "..." button beside the box for a member with the browse flag.
  void AttachBrowseButton();
  // The value-change control beside the box, which a "_VC" style asks for.
  void AttachValueChange();
  // The value-change control's drag amount: steps a floating or integer value and applies it.
  void ChangeValue(FLOAT fAmount);
  // The step of a floating value for a drag by one unit.
  FLOAT GetValueStep(FLOAT fValue) const;

  // Editing steps that the commands run; each repaints.
  void CursorLeft();
  void CursorRight();
  void CursorVertical(INDEX iDirection);
  void CursorWord(INDEX iDirection);
  void CursorLineEdge(BOOL bEnd);
  void CursorFileEdge(BOOL bEnd);
  void DeleteLeft();
  void DeleteRight();
  void CutOrCopy(BOOL bCut);
  void Paste();
  void NewLine();
  // Runs a movement and rebuilds the selection from the old one and the two cursor positions.
  template <class F> void ExtendSelection(F fMove);
  // Places the cursor at a point of the logical frame (margins not yet subtracted).
  void MoveCursorToPoint(const Vector2l &vPoint);
  void ClearSelection() { ec_iSelStart = ec_iSelEnd = -1; }
  BOOL HasSelection() const { return ec_iSelStart >= 0 && ec_iSelStart <= ec_iSelEnd && ec_iSelEnd >= 1; }
  BOOL IsTextRefused() const { return ec_bTextRefused; }

  // Text geometry, laid out anew on each call.
  void LayoutLines(SLONG slClientWidth, CStaticStackArray<EditLine> &ael) const;
  INDEX HitTest(const Vector2l &vPoint) const;
  Vector2l GetCursorPosition(INDEX iIndex) const;
  void ScrollCursorIntoView();
  INDEX TextLength() const { return ec_wstrText.Length(); }
  // The last index of the first line (single-line mode's end).
  INDEX FirstLineEnd() const;

  ULONG ec_ulControlFlags = 0;
  IDENT ec_idFont;
  IDENT ec_idTextColor;
  IDENT ec_idBackColor;
  IDENT ec_idDisabledFillColor;
  INDEX ec_iStepMode = 0;
  FLOAT ec_fFixedStep = 0.01f;
  FLOAT ec_fMinValue = -3e38f;
  FLOAT ec_fMaxValue = 3e38f;
  BOOL ec_bValueDragging = FALSE;
  INDEX ec_pixStickyX = 0;
  INDEX ec_iStickyCursor = -1;
  INDEX ec_pixMarginX = 1;
  INDEX ec_pixMarginY = 1;
  BOOL ec_bSingleLine = FALSE;
  BOOL ec_bReadOnly = FALSE;
  BOOL ec_bWordWrap = FALSE;
  INDEX ec_iSelStart = 0;
  INDEX ec_iSelEnd = 0;
  INDEX ec_iCursor = 0;
  BOOL ec_bCursorOn = TRUE;
  CWideString ec_wstrText;
  INDEX ec_pixLabelWidth = -1;
  ULONG ec_ulMouseState = 0;
  CStaticStackArray<INDEX> ec_aiConsumedKeys;
  EditValue *ec_pevValue = nullptr;
  // The bound member's type name, kept from the last load ("" when unbound or not editable).
  CString ec_strMemberType;
  // The last apply refused the text; cleared by any change of the text or the value.
  BOOL ec_bTextRefused = FALSE;
  // A "_VC" style asked for a value-change control.
  BOOL ec_bWantsValueChange = FALSE;
  // ApplyStyle ran (creation paths that do not call it get the kind's style when the object completes).
  BOOL ec_bStyled = FALSE;

private:
  void ReplaceValue(const EditValue &ev);
  void TextChanged();
  class CFontInstance *Font() const;
  SLONG Advance(WCHAR wch) const;
};

class IEditControl : public IBaseControl {
  MD_DECLARE_CLASS(IEditControl)
};

// The control behind an interface, or null.
CEditControl *guiGetEditControl(IGuiObject *pgoi);
// The drag amount of the value-change control that sends an event (its first component steps the box's value);
// the advanced controls install it with their kind. Answers the reader before.
using FValueChangeAmount = Vector2f (*)(CGuiObject *pgoValueChange);
FValueChangeAmount guiSetValueChangeAmountReader(FValueChangeAmount pfReader);
// A text box of the kind (one of the "Control.TextBox" styles) made in the toolkit's order under the parent;
// null, reported, for another kind.
IEditControl *guiCreateEditControl(CGuiNode *pgnParent, IDENT idKind, const CGNodeRect &rc, IDENT idIdentifier);
// The text box kinds ("Control.TextBox" and its styles); the service start calls it.
void guiRegisterEditControlKinds();
// Hangs the handler's router on the node's router augment once, at the priority: below the nearest ancestor
// with routers of its own, or on the global router where the node has no such ancestor.
void guiEditControlAddRouter(CGuiNode *pgn, ICommandRouterAugment *picra, IDENT idHandler, INDEX iPriority);
