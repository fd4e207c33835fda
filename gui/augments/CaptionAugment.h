#pragma once
// The caption augment ("Augment.Caption") gives a node a caption: a text adapter (gui/core/TextAdapter.h)
// holding the text, its font, colours, alignment, margins and layout flags. The augment does not paint by
// itself; controls paint their caption through it from their own paint code:
//
//   ICaptionAugment *pica = ICaptionAugment::Attach(pgnButton, "&Open");
//   pica->SetTextFlags64And128(TRUE, TRUE);   // "&" marks the accelerator letter
//   pica->UseAccelerators(TRUE);              // Alt-less "O" on the nearest accelerator augment above
//   ...
//   pica->PaintCaption(pdp, guiIsNodeLocked(pgnButton, IDENT("LockGroup.DisableState")));
//
// Every change of the displayed text (the text with its prefixes and suffixes) is announced to the node with
// "Message.CaptionChanged". The marked letters become accelerators of the nearest ancestor that has an
// accelerator augment, in the group "AcceleratorGroup.CaptionAugment", while accelerators are on. With
// adjust-logical on, the node's logical size grows to hold the text.
//
// Misuse (an interface whose object is no caption augment) is reported once per call site and has no
// effect; the text getters then give "Dummy".

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/TextAdapter.h"

class CDrawPort;

class CCaptionAugment : public CGNAugment {
  MD_DECLARE_CLASS(CCaptionAugment)
public:
  BOOL ca_bAdjustLogical = FALSE;   // answers "Message.CalculateLogicalSize" with the text's size
  BOOL ca_bUseAccelerators = FALSE; // marked letters become accelerators
  CTextAdapter ca_taAdapter;        // "Font.Default_Normal", "Color.Text_Normal", "Color.AccentChar_Normal"

  CCaptionAugment();
  void OnDetachNode(CGuiNode *pgn) override;

  // Takes the node's caption accelerators off the nearest accelerator augment above the node and, with
  // accelerators on, registers one for each marked character of the displayed text.
  void UpdateAccelerators();
  void SetAdjustLogical(BOOL bAdjust);
  // The "Message.CalculateLogicalSize" handler: arguments 0 the client box (Box2l), 1 the logical size
  // (Vector2l), grown to the laid-out text with its margins.
  static INDEX OnCalculateLogicalSize(void *pContext, CGuiObject *pgoSender);
};

class ICaptionAugment : public IGNAugment {
  MD_DECLARE_CLASS(ICaptionAugment)
public:
  static ICaptionAugment *Find(CGuiNode *pgn);
  // A new caption with its first text; null (reported) for a null node or one with a caption already.
  static ICaptionAugment *Attach(CGuiNode *pgn, const CString &strCaption);

  // A changed text updates the accelerators, repaints the node and sends "Message.CaptionChanged".
  void SetCaption(const CString &strCaption);
  // The displayed text: the text with its prefixes and suffixes.
  CString GetCaption();
  CString GetText();

  // These repaint the node when the setting changed.
  void SetFont(IDENT idFont);
  void SetColor(IDENT idColor);
  void SetAlignment(const CGNodeAlign &gna);
  void SetMargin(const Box2l &boxMargin);
  void SetTextFlag4(BOOL bMultiLine);
  void SetTextFlag8(BOOL bEllipsis);
  void SetTextFlag16(BOOL bWordWrap);
  void SetTextFlags64And128(BOOL bMarks, BOOL bHighlight);

  // A change updates the accelerators, repaints and sends "Message.CaptionChanged".
  void AddPrefix(const CString &strText, IDENT idModifier, INDEX iPriority);
  void AddSuffix(const CString &strText, IDENT idModifier, INDEX iPriority);
  void RemoveModifier(IDENT idModifier);
  BOOL HasModifier(IDENT idModifier);

  void UseAccelerators(BOOL bUse);
  void SetAdjustLogical(BOOL bAdjust);

  Vector2l GetLinesSize();
  Vector2l GetPreferredSize();
  // The displayed text's own extent in an unbounded box, without the margins.
  Vector2l GetTextSize();
  CGNodeAlign GetAlignment();

  // Lays the text out in the whole draw port and paints it; disabled text in "Color.Text_Disabled".
  void PaintCaption(CDrawPort *pdp, BOOL bDisabled);
  void PaintCaptionEx(CDrawPort *pdp, IDENT idColor, IDENT idAcclrColor, BOOL bDisabled);
};

// Registers the kind "Augment.Caption" (once) and makes node captions read the caption augment.
void guiRegisterCaptionAugmentKind();
