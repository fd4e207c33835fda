/*
 * Builds a colour dialog around a working copy that holds one colour as HSV, as RGBA and packed.
 * The component boxes and the two spectra are bound to that copy; a change listener sends their
 * edits to OnComponentChanged, which brings the halves into step and writes the target. The
 * opposite way runs through OnIdle, which reloads the copy when the target holds another colour.
 * The listener must be registered before edits can count and removed before the dialog goes. A
 * service installs guiPickColor as the GUI's colour picker.
 */
#include "gui/commondialogs/ColorPicker.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/SmartObject.h"
#include "gui/augments/ModalAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventControllers.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiNode.h"
#include "gui/core/RootNode.h"

#include <algorithm>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CColorPickerDlg, CDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Legacy coordinates glued the distance from the right or the bottom edge.
constexpr SLONG FromRight(SLONG sl) { return 300000 - sl; }
// The value 300000 stands for the edge itself, so FromBottom(24) gives 299976, 24 pixels above the
// bottom.
constexpr SLONG FromBottom(SLONG sl) { return 300000 - sl; }

SLONG Clamp255(SLONG sl) { return std::clamp<SLONG>(sl, 0, 255); }

// The listener also hears of changes to other objects, so it first compares the parent with this
// dialog's working copy. The argument is the dialog pointer given at registration.
void OnDataChanged(void *pArgument, CDataType *, void *pParent, CDataType *, void *pMember) {
  CColorPickerDlg *pcpd = static_cast<CColorPickerDlg *>(pArgument);
  if (pParent != &pcpd->cpd_ccComponents) return;
  pcpd->OnComponentChanged(pMember);
}

// The member name is looked up at run time by AppendMember, so it must match a registered member
// of CColorComponents; a name that isn't found leaves its box unbound.
struct ComponentBox {
  const char *cb_strCaption;
  const char *cb_strMember;
  SLONG cb_slTop;
};
// Boxes are 20 pixels high and follow each other 22 apart; the wider step of 28, as from 140 to
// 168, sets off the HSV, RGB and alpha groups.
constexpr ComponentBox g_acbBoxes[] = {
    {"H", "cc_slH", 96},  {"S", "cc_slS", 118}, {"V", "cc_slV", 140}, {"R", "cc_slR", 168},
    {"G", "cc_slG", 190}, {"B", "cc_slB", 212}, {"A", "cc_slA", 240},
};

} // namespace

// An index outside the list gives an empty pointer, so a path with a stale index fails to resolve.
CMetaPointer CColorComponentsSource::GetObject(INDEX i) {
  if (i < 0 || i >= ccs_apccObjects.Count()) return CMetaPointer();
  return CMetaPointer(CColorComponents::mdGetStaticType(), ccs_apccObjects[i]);
}

CColorPickerDlg::CColorPickerDlg(const CDataPath &dpTarget) : cpd_dpTarget(dpTarget) {}

// The registered listener holds a bare pointer to this dialog, so it must not outlive it. The flag
// skips the removal when OnHostTerminate has done it already.
CColorPickerDlg::~CColorPickerDlg() {
  UnlistRunning();
  if (cpd_bListening) guiRemoveDataPostChangeListener(&OnDataChanged, this);
}

COLOR *CColorPickerDlg::TargetColor() const {
  const CMetaPointer mp = cpd_dpTarget.Resolve(0);
  // The width of the resolved member is compared, so reading or writing a COLOR through the
  // pointer stays within that member.
  if (!mp.IsValid() || mp.mp_pdtDataType->dt_slSize != SLONG(sizeof(COLOR))) return nullptr;
  return static_cast<COLOR *>(mp.mp_pObject);
}

void CColorPickerDlg::WriteTarget(COLOR col) {
  COLOR *pcol = TargetColor();
  if (pcol == nullptr) return;
  // The write has to stand between the two announcements, since whatever shows the target
  // refreshes on the second one and must find the new colour there.
  CDataPath::PreChange(cpd_dpTarget, 0);
  *pcol = col;
  CDataPath::PostChange(cpd_dpTarget, 0);
}

BOOL CColorPickerDlg::CreateControls() {
  if (GetHost() == nullptr) return FALSE;
  guiAddDataPostChangeListener(&OnDataChanged, this);
  cpd_bListening = TRUE;
  // The component paths start at this source, which must list the working copy before they can
  // reach it.
  cpd_ccsSource.ccs_apccObjects.Push(&cpd_ccComponents);
  const CDataPath dpComponents(&cpd_ccsSource);

  const SLONG aslCancel[4] = {FromRight(64), FromBottom(24), FromRight(4), FromBottom(4)};
  CreateControlEx("Control.Button", "", aslCancel, CString("Cancel"), "Execute event",
                  static_cast<FDialogMethod>(&CColorPickerDlg::OnCancelButton));
  const SLONG aslOk[4] = {FromRight(64), FromBottom(48), FromRight(4), FromBottom(28)};
  CreateControlEx("Control.Button", "", aslOk, CString("OK"), "Execute event",
                  static_cast<FDialogMethod>(&CColorPickerDlg::OnOkButton));

  // This control gets the starting colour as a plain value, not a path, so live edits don't touch
  // it. OnReject finds it by its name and restores from it.
  const SLONG aslOld[4] = {FromRight(50), 58, FromRight(4), 88};
  IBaseControl *pibcOld = CreateControl(IDENT("Control.Color"), aslOld, IDENT("OldColorControl"));
  const SLONG aslNew[4] = {FromRight(50), 4, FromRight(4), 34};
  IBaseControl *pibcNew = CreateControl(IDENT("Control.Color"), aslNew, IDENT());
  const SLONG aslLabel[4] = {FromRight(50), 38, FromRight(4), 58};
  CreateControlEx("Control.Label", "", aslLabel, CString("Original:"), nullptr, nullptr);
  if (pibcOld != nullptr) {
    if (const COLOR *pcol = TargetColor()) guiColorSetColor(pibcOld, *pcol);
    guiColorSetChannelMask(pibcOld, CCF_NOPICKER);
  }
  if (pibcNew != nullptr) {
    // Bound to the target itself, so it shows the colour as edited.
    guiControlSetDataPath(pibcNew, cpd_dpTarget, IDENT());
    guiColorSetChannelMask(pibcNew, CCF_NOPICKER);
  }

  // The row for "H" runs from 96 to 116; a box that can't be made is skipped and the rest still
  // appear.
  for (const ComponentBox &cb : g_acbBoxes) {
    const SLONG aslBox[4] = {FromRight(64), cb.cb_slTop, FromRight(4), cb.cb_slTop + 20};
    IBaseControl *pibc = CreateControl(IDENT("Control.TextBox_Labeled_SL_VC"), aslBox, IDENT());
    if (pibc == nullptr) continue;
    guiEditSetLabel(pibc, CString(cb.cb_strCaption));
    guiEditSetLabelWidth(pibc, 16);
    CDataPath dpMember;
    if (dpComponents.AppendMember(dpMember, cb.cb_strMember)) guiControlSetDataPath(pibc, dpMember, IDENT());
  }

  const SLONG aslMain[4] = {4, 4, 260, 260};
  IBaseControl *pibcMain = CreateControl(IDENT("Control.ColorSpectrum"), aslMain, IDENT());
  if (pibcMain != nullptr) {
    // Both spectra are bound to the whole record instead of one member, because each edits two
    // components: saturation and value here, alpha and hue in the strip.
    guiColorSpectrumSetComponents(pibcMain, GUI_CC_S, GUI_CC_V);
    guiControlSetDataPath(pibcMain, dpComponents, IDENT());
  }
  const SLONG aslStrip[4] = {264, 4, FromRight(68), 260};
  IBaseControl *pibcStrip = CreateControl(IDENT("Control.ColorSpectrum"), aslStrip, IDENT());
  if (pibcStrip != nullptr) {
    guiColorSpectrumSetComponents(pibcStrip, GUI_CC_A, GUI_CC_H);
    guiControlSetDataPath(pibcStrip, dpComponents, IDENT());
  }

  const SLONG aslSwatches[4] = {4, 264, FromRight(68), FromBottom(4)};
  IBaseControl *pibcSwatches = CreateControl(IDENT("Control.Swatches"), aslSwatches, IDENT());
  CBaseControl *pbcSwatches = guiGetControl(pibcSwatches);
  // SetStorage belongs to the swatches class, so the class is checked before the cast.
  if (guiIsOfClass(pbcSwatches, CColorSwatchesControl::mdGetStaticType())) {
    guiControlSetDataPath(pibcSwatches, cpd_dpTarget, IDENT());
    static_cast<CColorSwatchesControl *>(pbcSwatches)->SetStorage(CDataPath(), nullptr);
  }
  return TRUE;
}

INDEX CColorPickerDlg::OnOkButton(CGuiObject *) {
  Accept();
  return 1;
}

INDEX CColorPickerDlg::OnCancelButton(CGuiObject *) {
  Reject();
  return 1;
}

// The member is recognised by its address within the working copy. It is clamped in place first,
// so 300 typed for a component becomes 255 in the box too.
void CColorPickerDlg::OnComponentChanged(void *pMember) {
  CColorComponents &cc = cpd_ccComponents;
  SLONG *psl = static_cast<SLONG *>(pMember);
  if (psl == &cc.cc_slH || psl == &cc.cc_slS || psl == &cc.cc_slV) {
    *psl = Clamp255(*psl);
    // The edited half is the source: HSV makes the colour, and the colour then makes RGB. The
    // other way round, the old RGB values would overwrite the edit.
    cc.UpdateColorFromHSV();
    cc.UpdateRGBFromColor();
  } else if (psl == &cc.cc_slR || psl == &cc.cc_slG || psl == &cc.cc_slB || psl == &cc.cc_slA) {
    *psl = Clamp255(*psl);
    cc.UpdateColorFromRGB();
    cc.UpdateHSVFromColor();
  } else {
    // Another member, such as the packed colour, is no component edit, so the target stays as it
    // is.
    return;
  }
  WriteTarget(cc.cc_col);
}

BOOL CColorPickerDlg::OnIdle() {
  if (cpd_dpTarget.GetObjectCount() <= 0) return FALSE;
  const COLOR *pcol = TargetColor();
  // After the picker's own write both colours agree, so this returns early and the HSV values the
  // user entered aren't recomputed from the packed colour.
  if (pcol == nullptr || *pcol == cpd_ccComponents.cc_col) return FALSE;
  // Both conversions read the packed colour, so it is replaced before them.
  cpd_ccComponents.cc_col = *pcol;
  cpd_ccComponents.UpdateHSVFromColor();
  cpd_ccComponents.UpdateRGBFromColor();
  Invalidate();
  return FALSE;
}

BOOL CColorPickerDlg::OnReject() {
  CBaseControl *pbcOld = GetControl(IDENT("OldColorControl"), TRUE, TRUE);
  if (pbcOld == nullptr) return TRUE;
  // When the target no longer resolves, WriteTarget does nothing and the rejection still goes
  // through.
  WriteTarget(guiColorGetColor(guiGetNodeInterface(pbcOld)));
  return TRUE;
}

BOOL CColorPickerDlg::OnHostTerminate() {
  UnlistRunning();
  if (cpd_bListening) guiRemoveDataPostChangeListener(&OnDataChanged, this);
  // Cleared so that the destructor doesn't remove the listener a second time; taking the dialog
  // off the running list twice does no harm.
  cpd_bListening = FALSE;
  return FALSE;
}

void guiPickColor(const CDataPath &dpTarget) {
  if (!dpTarget.HasRoot()) return;
  const Vector2l vMouse = guiGetMousePosition();
  CGuiNode *pgnRoot = guiGetRootNode();
  if (pgnRoot == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CColorPickerDlg *pcpd = memNew<CColorPickerDlg>(dpTarget);
  // This reference keeps the dialog valid through creation and a modal run, even if its host is
  // destroyed meanwhile; the Release at the end matches it, also when no host was made.
  CSmartObject::AddRef(pcpd);
  const Box2l boxRoot = guiGetAbsoluteBox(pgnRoot);
  // Opens at the mouse but keeps 400 by 350 pixels inside the right and bottom edges: with a root
  // 1024 wide and the mouse at 900, x becomes 624.
  const SLONG x = std::min<SLONG>(vMouse.x, boxRoot.GetWidth() - 400);
  const SLONG y = std::min<SLONG>(vMouse.y, boxRoot.GetHeight() - 350);
  if (pcpd->Create(CGNodeRect(Box2l{x, y, x + 400, y + 350}), CString("Pick color"), IDENT(), CDL_CREATION_FLAGS,
                   IDENT("Panel.Base"), nullptr) != nullptr) {
    pcpd->Activate();
    // DoModalListed takes the dialog off the running list itself when its loop ends. The other
    // branch returns at once, so the entry stays until OnHostTerminate or the destructor removes
    // it.
    if (guiGetModalDepth() > 0) {
      pcpd->DoModalListed();
    } else {
      // Open beside the program until its host goes.
      pcpd->ListRunning();
    }
  }
  CSmartObject::Release(pcpd);
}

namespace {

void InstallColorPicker() { guiSetColorPicker(&guiPickColor); }
void RemoveColorPicker() { guiSetColorPicker(nullptr); }

} // namespace

SVC_DECLARE_SERVICE(ColorPicker, EngineGUI, 1, 100, SST_AUTOMATIC, InstallColorPicker, RemoveColorPicker);
