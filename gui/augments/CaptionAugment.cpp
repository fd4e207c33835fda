/*
 * Connects a node's caption to the text adapter that holds, measures and paints it. Each interface
 * method resolves to its CCaptionAugment and forwards to the adapter; a setter goes on only when
 * the adapter reports a change. A change of look then just repaints the node, while a change of
 * the displayed text goes through AnnounceText, which rebuilds the accelerators, repaints and
 * sends the change message. Two optional links to the surroundings are switched on separately:
 * accelerators on an ancestor, and a subscription that answers the node's logical size message.
 * Registering the kind also installs the functions through which node captions are read and
 * written.
 */
#include "gui/augments/CaptionAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/KeyTable.h"
#include "gui/augments/AcceleratorAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

#include <algorithm>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CCaptionAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(ca_bAdjustLogical, "1").Type("BOOL")
  MD_MEMBER(ca_bUseAccelerators, "2").Type("BOOL")
  MD_MEMBER(ca_taAdapter, "3")
MD_END_CLASS();

MD_BEGIN_CLASS(ICaptionAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

constexpr const char *MISUSE_TEXT = "Dummy";
// Caption accelerators are registered under a group of their own, so a refresh can take them off
// by node and group without naming single keys.
constexpr const char *ACCELERATOR_GROUP = "AcceleratorGroup.CaptionAugment";
constexpr const char *LOGICAL_SIZE_MESSAGE = "Message.CalculateLogicalSize";

const IDENT &CaptionKind() {
  static const IDENT s_id("Augment.Caption");
  return s_id;
}

CCaptionAugment *CaptionOf(ICaptionAugment *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CCaptionAugment::mdGetStaticType()) ? static_cast<CCaptionAugment *>(pgo) : nullptr;
}

// For changes of look only. An augment without a node keeps the new setting in its adapter and has
// nothing to repaint.
void Repaint(CCaptionAugment *pca) {
  if (pca->gna_pgnNode != nullptr) guiInvalidateNode(pca->gna_pgnNode);
}

// What follows a change of the displayed text.
void AnnounceText(CCaptionAugment *pca) {
  // The accelerators are rebuilt before the message goes out, so a handler of
  // "Message.CaptionChanged" finds both the text and its keys up to date.
  pca->UpdateAccelerators();
  if (pca->gna_pgnNode == nullptr) return;
  guiInvalidateNode(pca->gna_pgnNode);
  guiSendMessage(pca->gna_pgnNode, IDENT("Message.CaptionChanged"));
}

BOOL ReadCaption(CGuiNode *pgn, CString &strCaption) {
  ICaptionAugment *pica = ICaptionAugment::Find(pgn);
  // FALSE tells the caller that the node has no caption augment, and strCaption is left as it was.
  if (pica == nullptr) return FALSE;
  strCaption = pica->GetText();
  return TRUE;
}

// TRUE means that the node has a caption augment to take the text, not that the text changed;
// writing the same caption again also gives TRUE.
BOOL WriteCaption(CGuiNode *pgn, const CString &strCaption) {
  ICaptionAugment *pica = ICaptionAugment::Find(pgn);
  if (pica == nullptr) return FALSE;
  pica->SetCaption(strCaption);
  return TRUE;
}

CGuiObject *CreateCaptionAugment() { return memNew<CCaptionAugment>(); }
IGuiObject *CreateCaptionInterface() { return memNew<ICaptionAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

} // namespace

SVC_DECLARE_SERVICE(CaptionAugment, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterCaptionAugmentKind, nullptr);

CCaptionAugment::CCaptionAugment() {
  goa_idIdentifier = CaptionKind();
  // These go straight to the adapter rather than through the interface setters, so the defaults
  // cause no repaint.
  ca_taAdapter.SetFont(IDENT("Font.Default_Normal"));
  ca_taAdapter.SetColor(IDENT("Color.Text_Normal"));
  ca_taAdapter.SetAcceleratorColor(IDENT("Color.AccentChar_Normal"));
}

void CCaptionAugment::OnDetachNode(CGuiNode *pgn) {
  // The subscription holds this augment as its context, which the handler casts and uses. It has
  // to come off with the node, or a later size message would reach an augment that may be gone.
  if (ca_bAdjustLogical && pgn != nullptr) {
    guiUnsubscribeEvent(pgn, IDENT(LOGICAL_SIZE_MESSAGE), this, &CCaptionAugment::OnCalculateLogicalSize);
  }
}

// Rebuilds rather than compares: the node's whole group is removed and the displayed text is
// scanned afresh, so marks that disappeared leave no key behind. Nothing happens when the node has
// no ancestor with an accelerator augment.
void CCaptionAugment::UpdateAccelerators() {
  if (gna_pgnNode == nullptr) return;
  CAcceleratorAugment *paa = guiFindAncestorAcceleratorAugment(gna_pgnNode);
  if (paa == nullptr) return;
  IAcceleratorAugment *pia = IAcceleratorAugment::Find(paa->gna_pgnNode);
  if (pia == nullptr) return;
  const IDENT idGroup(ACCELERATOR_GROUP);
  pia->RemoveAccelerators(gna_pgnNode, idGroup);
  // Tested only after the removal, so switching accelerators off clears the ones already
  // registered.
  if (!ca_bUseAccelerators) return;
  // The local string keeps the characters behind str alive for the whole scan.
  const CString strText = ca_taAdapter.GetText();
  const char *str = strText.ConstData();
  for (INDEX i = 0; str[i] != 0; i++) {
    if (str[i] != '&') continue;
    // Reading one past the mark stays inside the string, since at worst it gives the terminating
    // zero. The unsigned type makes bytes from 0x80 up compare as large values even where char is
    // signed.
    const UBYTE ubNext = UBYTE(str[i + 1]);
    if (ubNext == 0 || ubNext == '&' || ubNext == '\n') continue;
    // A byte of a multi-byte character, or a character no key types, has no key to register.
    if (ubNext >= 0x80) continue;
    const INDEX iKey = kbdCharToKey(INDEX(ubNext));
    if (iKey < 0) continue;
    // "&Yes/&No" has marks at 0 and 5, so the keys for "Y" and "N" are both registered for this
    // one node, provided each character has a key.
    pia->AddAccelerator(gna_pgnNode, iKey, 0, idGroup);
  }
}

void CCaptionAugment::SetAdjustLogical(BOOL bAdjust) {
  // Reduced to TRUE or FALSE so that the comparison below is reliable: a caller passing 2 twice
  // would otherwise never match the stored value and would subscribe twice.
  bAdjust = bAdjust ? TRUE : FALSE;
  if (bAdjust == ca_bAdjustLogical) return;
  ca_bAdjustLogical = bAdjust;
  if (gna_pgnNode == nullptr) return;
  if (bAdjust) {
    guiSubscribeEvent(gna_pgnNode, IDENT(LOGICAL_SIZE_MESSAGE), this, &CCaptionAugment::OnCalculateLogicalSize,
                      "Desc.CaptionAugment");
  } else {
    guiUnsubscribeEvent(gna_pgnNode, IDENT(LOGICAL_SIZE_MESSAGE), this, &CCaptionAugment::OnCalculateLogicalSize);
  }
}

// Static because the event system calls it with the augment as a plain context pointer. The second
// argument is both input and output: the result is written into the sender's own vector.
INDEX CCaptionAugment::OnCalculateLogicalSize(void *pContext, CGuiObject *) {
  CCaptionAugment *pca = static_cast<CCaptionAugment *>(pContext);
  if (guiGetCmdArgCount() < 2) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const CMetaPointer mpBox = guiGetCmdArgMetaPointer(0);
  const CMetaPointer mpSize = guiGetCmdArgMetaPointer(1);
  // The arguments arrive untyped and are cast below, so their types must match exactly. The meta
  // pointers with a null object are built only to obtain the type descriptors to compare with.
  if (!mpBox.IsValid() || !mpSize.IsValid() || mpBox.mp_pdtDataType != CMetaPointer("Box2l", nullptr).mp_pdtDataType ||
      mpSize.mp_pdtDataType != CMetaPointer("Vector2l", nullptr).mp_pdtDataType) {
    guiCmdArgsOK();
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // The arguments are used only once this check has passed, so a failed read never leads to
  // writing through the pointers.
  if (!guiCmdArgsOK()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // The box has to be set before the size is asked for, so that the lines are measured against the
  // client box this message supplies.
  pca->ca_taAdapter.SetClientBox(*static_cast<const Box2l *>(mpBox.mp_pObject));
  const Vector2l vLines = pca->ca_taAdapter.GetLinesSize();
  Vector2l &vLogical = *static_cast<Vector2l *>(mpSize.mp_pObject);
  // The size only grows, so a demand already entered is kept: 100 by 20 with lines of 80 by 32
  // becomes 100 by 32.
  vLogical.x = std::max(vLogical.x, vLines.x);
  vLogical.y = std::max(vLogical.y, vLines.y);
  return TRUE;
}

ICaptionAugment *ICaptionAugment::Find(CGuiNode *pgn) {
  return static_cast<ICaptionAugment *>(
      guiFindAugmentOfKind(pgn, CaptionKind(), ICaptionAugment::mdGetStaticType()));
}

ICaptionAugment *ICaptionAugment::Attach(CGuiNode *pgn, const CString &strCaption) {
  // Registering here lets a caption be attached before the service has started.
  guiRegisterCaptionAugmentKind();
  ICaptionAugment *pi = static_cast<ICaptionAugment *>(
      guiCreateAugmentOfKind(pgn, CaptionKind(), ICaptionAugment::mdGetStaticType()));
  if (pi == nullptr) return nullptr;
  // The first text is set before the object is completed, so completion already finds the caption
  // in place.
  pi->SetCaption(strCaption);
  guiCompleteObject(pi);
  return pi;
}

void ICaptionAugment::SetCaption(const CString &strCaption) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // An unchanged text stops here. A "Message.CaptionChanged" handler that sets the same caption
  // again therefore does not start another round.
  if (pca->ca_taAdapter.SetText(strCaption)) AnnounceText(pca);
}

// Because prefixes and suffixes are included, the result is not suited to being written back while
// any are set: "a.txt" with the prefix "*" reads as "*a.txt", and setting that would show the
// prefix twice.
CString ICaptionAugment::GetCaption() {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return MISUSE_TEXT;
  }
  return pca->ca_taAdapter.GetText();
}

CString ICaptionAugment::GetText() {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return MISUSE_TEXT;
  }
  return pca->ca_taAdapter.GetText();
}

void ICaptionAugment::SetFont(IDENT idFont) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pca->ca_taAdapter.SetFont(idFont)) Repaint(pca);
}

void ICaptionAugment::SetColor(IDENT idColor) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pca->ca_taAdapter.SetColor(idColor)) Repaint(pca);
}

void ICaptionAugment::SetAlignment(const CGNodeAlign &gna) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pca->ca_taAdapter.SetAlignment(gna)) Repaint(pca);
}

void ICaptionAugment::SetMargin(const Box2l &boxMargin) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pca->ca_taAdapter.SetMargin(boxMargin)) Repaint(pca);
}

void ICaptionAugment::SetTextFlag4(BOOL bMultiLine) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pca->ca_taAdapter.SetMultiLine(bMultiLine)) Repaint(pca);
}

void ICaptionAugment::SetTextFlag8(BOOL bEllipsis) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pca->ca_taAdapter.SetEllipsis(bEllipsis)) Repaint(pca);
}

void ICaptionAugment::SetTextFlag16(BOOL bWordWrap) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pca->ca_taAdapter.SetWordWrap(bWordWrap)) Repaint(pca);
}

void ICaptionAugment::SetTextFlags64And128(BOOL bMarks, BOOL bHighlight) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // This changes only how marks are shown; whether they register keys is decided by
  // UseAccelerators. Passing both settings together costs one repaint at most.
  if (pca->ca_taAdapter.SetAcceleratorMode(bMarks, bHighlight)) Repaint(pca);
}

void ICaptionAugment::AddPrefix(const CString &strText, IDENT idModifier, INDEX iPriority) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The displayed text includes the prefix, so this counts as a text change, and a mark inside the
  // prefix can register a key too.
  if (pca->ca_taAdapter.AddPrefix(strText, idModifier, iPriority)) AnnounceText(pca);
}

void ICaptionAugment::AddSuffix(const CString &strText, IDENT idModifier, INDEX iPriority) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pca->ca_taAdapter.AddSuffix(strText, idModifier, iPriority)) AnnounceText(pca);
}

void ICaptionAugment::RemoveModifier(IDENT idModifier) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pca->ca_taAdapter.RemoveModifier(idModifier)) AnnounceText(pca);
}

BOOL ICaptionAugment::HasModifier(IDENT idModifier) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return pca->ca_taAdapter.HasModifier(idModifier);
}

void ICaptionAugment::UseAccelerators(BOOL bUse) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pca->ca_bUseAccelerators = bUse ? TRUE : FALSE;
  // Runs even when the flag is unchanged, so calling this again registers the keys afresh with the
  // accelerator augment that is now nearest.
  pca->UpdateAccelerators();
}

void ICaptionAugment::SetAdjustLogical(BOOL bAdjust) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pca->SetAdjustLogical(bAdjust);
}

Vector2l ICaptionAugment::GetLinesSize() {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return {0, 0};
  }
  return pca->ca_taAdapter.GetLinesSize();
}

Vector2l ICaptionAugment::GetPreferredSize() {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return {0, 0};
  }
  return pca->ca_taAdapter.GetPreferredSize();
}

Vector2l ICaptionAugment::GetTextSize() {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return {0, 0};
  }
  const Vector2l vSize = pca->ca_taAdapter.GetPreferredSize();
  if (vSize.x == 0 && vSize.y == 0) return vSize;
  const Box2l &boxMargin = pca->ca_taAdapter.ta_tai->tai_boxMargin;
  // The margin box holds four widths, not two corners. A preferred size of 60 by 24 with 4 on the
  // left and right and 2 above and below gives 52 by 20; margins wider than the size give 0 rather
  // than a negative extent.
  return {std::max<SLONG>(0, vSize.x - boxMargin.x0 - boxMargin.x1),
          std::max<SLONG>(0, vSize.y - boxMargin.y0 - boxMargin.y1)};
}

CGNodeAlign ICaptionAugment::GetAlignment() {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    // Misuse still yields a fully set alignment: left and vertically centred.
    CGNodeAlign gna;
    gna.gna_gnah = GNAH_LEFT;
    gna.gna_gnav = GNAV_CENTER;
    return gna;
  }
  return pca->ca_taAdapter.GetAlignment();
}

void ICaptionAugment::PaintCaption(CDrawPort *pdp, BOOL bDisabled) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pca->ca_taAdapter.Paint(pdp, bDisabled);
}

void ICaptionAugment::PaintCaptionEx(CDrawPort *pdp, IDENT idColor, IDENT idAcclrColor, BOOL bDisabled) {
  CCaptionAugment *pca = CaptionOf(this);
  if (pca == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The colours travel with the call, so paint code can vary them without SetColor, which would
  // queue another repaint on a change.
  pca->ca_taAdapter.Paint(pdp, idColor, idAcclrColor, bDisabled);
}

void guiRegisterCaptionAugmentKind() {
  // Both functions are installed ahead of the early return, so every call puts them in place even
  // when the kind is already registered.
  guiSetCaptionAugmentReader(&ReadCaption);
  guiSetCaptionAugmentWriter(&WriteCaption);
  if (guiFindObjectKind(CaptionKind()) != nullptr) return;
  guiRegisterObjectKind(CaptionKind(), IDENT("Augment.Base"), &CreateCaptionAugment, &CreateCaptionInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}
