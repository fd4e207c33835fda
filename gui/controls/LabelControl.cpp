/*
 * Shows one line of text in a control whose drawing is done by two augments, a background and a
 * caption, attached once when the label is initialised. A bound label resolves its data path,
 * matches the member's type name against a table, reads the value and turns it into a caption. The
 * value last shown is kept in lc_plvValue, so a refresh can compare the data with it and repaint
 * only after a change. The free functions find the control behind an interface, and the last part
 * registers the kind with its create and initialise callbacks.
 */
#include "gui/controls/LabelControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/BackgroundAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

#include <cstring>

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(LabelTextAlignment)
  MD_VALUE(LTA_LEFT, "Left")
  MD_VALUE(LTA_CENTER, "Center")
  MD_VALUE(LTA_RIGHT, "Right")
MD_END_ENUM();

MD_BEGIN_CLASS(CLabelControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

CLabelControl::CLabelControl() : lc_plvValue(nullptr) {}

CLabelControl::~CLabelControl() {
  memDelete(lc_plvValue);
  lc_plvValue = nullptr;
}

// The caption augment does the measuring. A label without one, as before guiInitializeLabelControl
// has run, answers -1 for both extents.
Vector2l CLabelControl::GetPreferredSize() {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica == nullptr) return {-1, -1};
  return pica->GetPreferredSize();
}

// The background goes first because the caption is drawn over it. Either augment may be absent and
// is then skipped. The lock state of the disable group is passed along with each paint, so the
// caption gets the current state.
BOOL CLabelControl::OnPaint(CDrawPort *pdp) {
  IBackgroundAugment *piba = guiFindBackgroundAugment(this);
  if (piba != nullptr) IBackgroundAugment::PaintBackground(piba, pdp);
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica != nullptr) pica->PaintCaption(pdp, guiIsNodeLockedInGroup(this, IDENT("LockGroup.DisableState")));
  return TRUE;
}

void CLabelControl::ApplyStyle(IDENT) { guiInitializeLabelControl(static_cast<ILabelControl *>(guiGetNodeInterface(this))); }

// Other colour kinds are ignored without a report. The empty ident is turned away first, so strcmp
// is not called on its text.
void CLabelControl::SetColor(IDENT idKind, IDENT idColor) {
  if (idKind == IDENT() || std::strcmp(idKind.ConstData(), "ColorType.Back") != 0) return;
  IBackgroundAugment *piba = guiFindBackgroundAugment(this);
  if (piba == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  IBackgroundAugment::SetColor(piba, idColor);
}

// Starts from the present alignment and replaces its horizontal part, so the vertical centring set
// at initialisation survives. A value outside the three cases leaves the horizontal part too, yet
// the margin is still cleared.
void CLabelControl::SetTextAlignment(LabelTextAlignment lta) {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CGNodeAlign gna = pica->GetAlignment();
  if (lta == LTA_LEFT) gna.gna_gnah = GNAH_LEFT;
  else if (lta == LTA_CENTER) gna.gna_gnah = GNAH_CENTER;
  else if (lta == LTA_RIGHT) gna.gna_gnah = GNAH_RIGHT;
  pica->SetAlignment(gna);
  pica->SetMargin(Box2l{0, 0, 0, 0});
}

// Frees the old value before making the new one, so a pointer or reference into the old value is
// dead after this call. The caller fills in the member that belongs to eKind; the others keep
// their defaults.
LabelValue *CLabelControl::NewValue(LabelValueKind eKind) {
  memDelete(lc_plvValue);
  lc_plvValue = memNew<LabelValue>();
  lc_plvValue->lv_eKind = eKind;
  return lc_plvValue;
}

// strText must not refer to the text inside lc_plvValue, because NewValue deletes that object
// before the text is copied.
void CLabelControl::ShowText(const CString &strText) {
  NewValue(LVK_TEXT)->lv_strText = strText;
  SetCaption(strText);
}

void CLabelControl::ShowInteger(INDEX iValue) {
  NewValue(LVK_INTEGER)->lv_iValue = iValue;
  SetCaption(strPrintF("%1", SLONG(iValue)));
}

void CLabelControl::ShowFloat(FLOAT fValue) {
  NewValue(LVK_FLOAT)->lv_fValue = fValue;
  // The formatter carries a FLOAT argument as a double and prints it in its default floating form; a DOUBLE
  // argument it would fetch and not print.
  SetCaption(strPrintF("%1", fValue));
}

void CLabelControl::ShowIdent(IDENT idValue) {
  NewValue(LVK_IDENT)->lv_idValue = idValue;
  SetCaption(idValue == IDENT() ? CString("") : CString(idValue.ConstData()));
}

namespace {

enum ShownAs { SA_NONE, SA_TEXT, SA_FLOAT, SA_DOUBLE, SA_INTEGER, SA_IDENT };

// How a member of the named type is read: the integer reader widens by the type's own signedness.
struct CShownType {
  const char *st_strName;
  ShownAs st_eShown;
};

// A bound member whose type name is not listed here is not shown. A new integer type of another
// width than 32 bits also needs its own branch in ReadInteger, which otherwise copies four bytes.
constexpr CShownType g_astShown[] = {
    {"CString", SA_TEXT}, {"FLOAT", SA_FLOAT}, {"DOUBLE", SA_DOUBLE}, {"INDEX", SA_INTEGER},
    {"PIX", SA_INTEGER},  {"UBYTE", SA_INTEGER}, {"SBYTE", SA_INTEGER}, {"UWORD", SA_INTEGER},
    {"SWORD", SA_INTEGER}, {"ULONG", SA_INTEGER}, {"SLONG", SA_INTEGER}, {"IDENT", SA_IDENT},
};

// The type name decides how many bytes are read and how they widen. The byte 0xC8 gives 200 as
// UBYTE and -56 as SBYTE; a ULONG of 4000000000 comes out as -294967296.
INDEX ReadInteger(const CString &strType, const void *pData) {
  if (strType.EqualsNoCase("UBYTE")) return INDEX(*static_cast<const UBYTE *>(pData));
  if (strType.EqualsNoCase("SBYTE")) return INDEX(*static_cast<const SBYTE *>(pData));
  if (strType.EqualsNoCase("UWORD")) return INDEX(*static_cast<const UWORD *>(pData));
  if (strType.EqualsNoCase("SWORD")) return INDEX(*static_cast<const SWORD *>(pData));
  // INDEX, PIX, SLONG and ULONG: the same 32 bits as a signed value.
  SLONG sl;
  std::memcpy(&sl, pData, sizeof(sl));
  return INDEX(sl);
}

} // namespace

// FALSE covers several cases: the path leads to no object, the type is not in the table, or
// bOnlyChanged is set and the value equals the shown one. A stored value of another kind counts as
// changed, so a label that showed text before is set again once it is bound to a number.
BOOL CLabelControl::ShowBoundValue(BOOL bOnlyChanged) {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0, 0);
  if (mp.mp_pdtDataType == nullptr || mp.mp_pObject == nullptr) return FALSE;
  const CString strType(mp.mp_pdtDataType->GetNameText());
  ShownAs eShown = SA_NONE;
  for (const CShownType &st : g_astShown) {
    if (strType.EqualsNoCase(st.st_strName)) {
      eShown = st.st_eShown;
      break;
    }
  }
  const LabelValue *plv = lc_plvValue;
  switch (eShown) {
  case SA_NONE:
    return FALSE;
  case SA_TEXT: {
    const CString &str = *static_cast<const CString *>(mp.mp_pObject);
    if (bOnlyChanged && plv != nullptr && plv->lv_eKind == LVK_TEXT && plv->lv_strText.EqualsNoCase(str.ConstData()))
      return FALSE;
    ShowText(str);
    return TRUE;
  }
  case SA_FLOAT: {
    const FLOAT f = *static_cast<const FLOAT *>(mp.mp_pObject);
    if (bOnlyChanged && plv != nullptr && plv->lv_eKind == LVK_FLOAT && plv->lv_fValue == f) return FALSE;
    ShowFloat(f);
    return TRUE;
  }
  case SA_DOUBLE: {
    const DOUBLE d = *static_cast<const DOUBLE *>(mp.mp_pObject);
    // Against the unconverted value: a double that no float holds exactly is shown again at every refresh.
    if (bOnlyChanged && plv != nullptr && plv->lv_eKind == LVK_FLOAT && DOUBLE(plv->lv_fValue) == d) return FALSE;
    // The value is stored and printed as a FLOAT, so digits beyond that precision are not
    // displayed.
    ShowFloat(FLOAT(d));
    return TRUE;
  }
  case SA_INTEGER: {
    const INDEX i = ReadInteger(strType, mp.mp_pObject);
    if (bOnlyChanged && plv != nullptr && plv->lv_eKind == LVK_INTEGER && plv->lv_iValue == i) return FALSE;
    ShowInteger(i);
    return TRUE;
  }
  case SA_IDENT: {
    const IDENT id = *static_cast<const IDENT *>(mp.mp_pObject);
    if (bOnlyChanged && plv != nullptr && plv->lv_eKind == LVK_IDENT && plv->lv_idValue == id) return FALSE;
    ShowIdent(id);
    return TRUE;
  }
  }
  return FALSE;
}

// Loading sets the caption even when the value is the same as before.
void CLabelControl::LoadFromData() { ShowBoundValue(FALSE); }

// The repaint is asked for after a real change, which keeps idle refreshes of an unchanged value
// from redrawing the label.
BOOL CLabelControl::UpdateFromData() {
  if (!ShowBoundValue(TRUE)) return FALSE;
  Invalidate();
  return TRUE;
}

CLabelControl *guiGetLabelControl(IGuiObject *pgoi) {
  CGuiObject *pgo = pgoi == nullptr ? nullptr : IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CLabelControl::mdGetStaticType()) ? static_cast<CLabelControl *>(pgo) : nullptr;
}

// The caption augment marks a label as initialised, so a second call, for instance through
// ApplyStyle, does not reset its alignment or margin. A background attached earlier is kept. If
// the caption cannot be attached, the mark stays absent and a later call tries again.
void guiInitializeLabelControl(ILabelControl *pilc) {
  CLabelControl *plc = guiGetLabelControl(pilc);
  if (plc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (ICaptionAugment::Find(plc) != nullptr) return;
  if (guiFindBackgroundAugment(plc) == nullptr) guiAttachBackgroundAugment(plc);
  ICaptionAugment *pica = ICaptionAugment::Attach(plc, "Label");
  if (pica == nullptr) return;
  CGNodeAlign gna;
  gna.gna_gnah = GNAH_LEFT;
  gna.gna_gnav = GNAV_CENTER;
  pica->SetAlignment(gna);
  pica->SetMargin(Box2l{4, 0, 0, 0});
}

void guiLabelSetTextAlignment(ILabelControl *pilc, LabelTextAlignment lta) {
  CLabelControl *plc = guiGetLabelControl(pilc);
  if (plc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  plc->SetTextAlignment(lta);
}

void ILabelControl::SetAlignment(LabelTextAlignment lta) { guiLabelSetTextAlignment(this, lta); }

namespace {

CGuiObject *CreateLabel() { return memNew<CLabelControl>(); }
IGuiObject *CreateLabelInterface() { return memNew<ILabelControl>(); }
void InitializeLabel(IDENT, IGuiObject *pgoi) { guiInitializeLabelControl(static_cast<ILabelControl *>(pgoi)); }
void ClassInitNothing() {}

} // namespace

// The label is set up in the initialise callback and needs no completion step, hence the null
// after it.
void guiRegisterLabelControlKind() {
  guiRegisterObjectKind(IDENT("Control.Label"), IDENT("Control.Base"), &CreateLabel, &CreateLabelInterface,
                        &InitializeLabel, nullptr, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(LabelControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterLabelControlKind, nullptr);
