// The texture view dialog: its cells, its modes, the synchronised views and the dropped texture files.

#include "editor/TextureViewDlg.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceStock.h"
#include "engine/gfx/Texture.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/DropDownControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/DataDrag.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/MetaContainer.h"
#include "gui/core/NodeInterface.h"
#include "gui/valuecontrols/TextureDisplayControl.h"

#include <algorithm>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CTextureViewDlg, CDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

// ---- Bound value ----

void CBoundValue::Bind(SLONG slValue, BOOL bNotify) {
  // The value and the seen value are set together, so binding does not itself look like a change.
  // bNotify sets the lowest flag bit, without which OnChange calls no owner.
  vh_value = slValue;
  vh_valueSeen = slValue;
  if (bNotify) bv_ulFlags |= 1;
  else bv_ulFlags &= ~ULONG(1);
}

void CBoundValue::AddOwner(void *pArgument, FOwner pfOwner) {
  // A missing callback is refused here because OnChange calls it without a test. Duplicates are
  // not looked for: an owner added twice is called twice.
  if (pfOwner == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  bv_aoOwners.Push(Owner{pArgument, pfOwner, FALSE});
}

// TRUE means that the value changed, even when notification is off and no owner was told.
BOOL CBoundValue::CheckChange() {
  if (!Poll()) return FALSE;
  OnChange();
  return TRUE;
}

void CBoundValue::OnChange() {
  if (!(bv_ulFlags & 1)) return;
  // By index: an owner may add owners from its callback, which may move the array.
  for (INDEX i = 0; i < bv_aoOwners.Count(); i++) {
    // The busy mark stops an owner from being entered again from its own callback, while the
    // others are still called. If owner 0 causes a nested OnChange, the nested pass skips 0 and
    // calls 1, and the outer pass then calls 1 as well.
    if (bv_aoOwners[i].o_bBusy) continue;
    bv_aoOwners[i].o_bBusy = TRUE;
    bv_aoOwners[i].o_pfOwner(bv_aoOwners[i].o_pArgument);
    bv_aoOwners[i].o_bBusy = FALSE;
  }
}

// ---- Dialog ----

namespace {

const char *const HOST_IDENT = "Texture view dialog";
// The right edge of the two header labels. Being far out, it needs no update when the dialog
// changes its width.
constexpr SLONG FAR_EDGE = 300000;

const char *ChannelLabel(TextureChannels tc) {
  // Indexed by the channel's value, so the order must follow the enumeration. The first entry and
  // anything out of range give an empty label.
  static const char *const astr[] = {"", "RGBA", "RGB", "R", "G", "B", "A"};
  return tc >= TC_NONE && tc <= TC_A ? astr[tc] : "";
}

IGuiObject *Iface(CGuiObject *pgo) { return pgo == nullptr ? nullptr : CGuiObject::GetInterface(pgo); }

// Makes the identifiers by which the cells are created and later found again: "Texture: %1" with 3
// gives "Texture: 3". Creation and lookup must use the same format text.
CString CellName(const char *strFormat, INDEX i) {
  CString str;
  str.PrintF(strFormat, i);
  return str;
}

} // namespace

const CTextureViewDlg::Layout &CTextureViewDlg::GetLayout(INDEX iMode) {
  // Each entry holds columns, rows and the channels row by row. Only the first columns * rows
  // channels are in use and the rest are TC_NONE. An entry's position is its mode number, which
  // the drop-down stores as item data.
  static const Layout alay[MODES] = {
      {3, 2, {TC_RGBA, TC_RGB, TC_A, TC_R, TC_G, TC_B}},
      {2, 1, {TC_RGBA, TC_RGB, TC_NONE, TC_NONE, TC_NONE, TC_NONE}},
      {2, 1, {TC_RGBA, TC_A, TC_NONE, TC_NONE, TC_NONE, TC_NONE}},
      {1, 1, {TC_RGBA, TC_NONE, TC_NONE, TC_NONE, TC_NONE, TC_NONE}},
      {1, 1, {TC_RGB, TC_NONE, TC_NONE, TC_NONE, TC_NONE, TC_NONE}},
      {1, 1, {TC_R, TC_NONE, TC_NONE, TC_NONE, TC_NONE, TC_NONE}},
      {1, 1, {TC_G, TC_NONE, TC_NONE, TC_NONE, TC_NONE, TC_NONE}},
      {1, 1, {TC_B, TC_NONE, TC_NONE, TC_NONE, TC_NONE, TC_NONE}},
      {1, 1, {TC_A, TC_NONE, TC_NONE, TC_NONE, TC_NONE, TC_NONE}},
  };
  // A negative mode gives the first layout and one too large gives the last, so the reference is
  // valid for any number.
  return alay[std::clamp<INDEX>(iMode, 0, MODES - 1)];
}

CTextureViewDlg::CTextureViewDlg() = default;
CTextureViewDlg::~CTextureViewDlg() = default;

// Looks the control up by name at each call instead of keeping a pointer. The result is null
// without a host, or when the control is absent or of another class, so callers have to test it.
CTextureDisplayControl *CTextureViewDlg::GetDisplay(INDEX i) {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) return nullptr;
  CBaseControl *pbc = guiFindControl(pgnHost, IDENT(CellName("Texture: %1", i).ConstData()), FALSE, TRUE);
  return pbc != nullptr && guiIsOfClass(pbc, CTextureDisplayControl::mdGetStaticType())
             ? static_cast<CTextureDisplayControl *>(pbc)
             : nullptr;
}

CBaseControl *CTextureViewDlg::GetLabel(INDEX i) {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) return nullptr;
  return guiFindControl(pgnHost, IDENT(CellName("Texture label: %1", i).ConstData()), FALSE, TRUE);
}

BOOL CTextureViewDlg::CreateControls() {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) return FALSE;
  // The header is three rows high: the path, the information, then the mode list with the two
  // check boxes.
  const SLONG u = tvd_slRowHeight;
  IHolderDecorator *pihd = IHolderDecorator::Attach(static_cast<IGuiNode *>(Iface(pgnHost)), GNS_TOP, 3 * u,
                                                    IDENT("Texture view header"));
  // Without the decorator the header controls are placed directly in the host.
  CGuiNode *pgnHeader = pihd != nullptr ? pihd->GetNode() : pgnHost;
  struct Row {
    const char *r_strType;
    const char *r_strIdent;
    SLONG r_aslRect[4];
    const char *r_strCaption;
  };
  // The order matters: entries 2, 3 and 4 are used below as the mode list, the tiling box and the
  // sync box.
  const Row arow[] = {
      {"Control.Label", "Path label in texture view dialog", {0, 0, FAR_EDGE, u}, ""},
      {"Control.Label", "Info label in texture view dialog", {0, u, FAR_EDGE, 2 * u}, ""},
      {"Control.DropDown", "Mode drop down in texture view dialog", {0, 2 * u, 150, 3 * u}, ""},
      {"Control.CheckBox", "&Tiling", {160, 2 * u, 210, 3 * u}, "&Tiling"},
      {"Control.CheckBox", "&Sync", {220, 2 * u, 270, 3 * u}, "&Sync"},
  };
  CBaseControl *apbc[5] = {};
  for (INDEX i = 0; i < 5; i++) {
    apbc[i] = guiCreateControlLegacy(pgnHeader, IDENT(arow[i].r_strType), arow[i].r_aslRect,
                                     IDENT(arow[i].r_strIdent));
    if (apbc[i] != nullptr && arow[i].r_strCaption[0] != 0) guiSetControlCaption(Iface(apbc[i]), arow[i].r_strCaption);
  }
  if (CBaseControl *pbcMode = apbc[2]) {
    for (INDEX iMode = 0; iMode < MODES; iMode++) {
      const Layout &lay = GetLayout(iMode);
      CString strText;
      // Joins the labels of the cells in use, each followed by two blanks; the second mode reads
      // "RGBA  RGB  ".
      for (INDEX i = 0; i < lay.l_ctColumns * lay.l_ctRows; i++) {
        strText += ChannelLabel(lay.l_atc[i]);
        strText += "  ";
      }
      guiDropDownAddItem(Iface(pbcMode), strText, iMode, IDENT(CellName("Member: %1", iMode).ConstData()));
    }
    // Selected before the event is connected, so OnModeChanged does not run while the cells are
    // still missing. ApplyMode at the end sets up the first mode instead.
    guiDropDownSelect(Iface(pbcMode), IDENT("Member: 0"));
    CreateSimpleEvent(static_cast<IGuiNode *>(Iface(pbcMode)), IDENT("Value change"),
                      static_cast<FDialogMethod>(&CTextureViewDlg::OnModeChanged));
  }
  tvd_bvTiling.Bind(TRUE, TRUE);
  tvd_bvSync.Bind(TRUE, TRUE);
  // Owners are added once only. A second run of this method would otherwise make each change call
  // the same handler twice.
  if (tvd_bvTiling.bv_aoOwners.Count() == 0) {
    tvd_bvTiling.AddOwner(this, [](void *p) { static_cast<CTextureViewDlg *>(p)->OnTilingChanged(); });
    tvd_bvSync.AddOwner(this, [](void *p) { static_cast<CTextureViewDlg *>(p)->OnSyncChanged(); });
  }
  // The check boxes work on the bound values directly; OnIdle polls these and so brings a click to
  // the handlers.
  if (apbc[3] != nullptr) guiControlSetDataPath(Iface(apbc[3]), &tvd_bvTiling, IDENT());
  if (apbc[4] != nullptr) guiControlSetDataPath(Iface(apbc[4]), &tvd_bvSync, IDENT());

  const SLONG aslEmpty[4] = {0, 0, 0, 0};
  // The cells for every mode are made here once, with empty rectangles. A change of mode only
  // places them and gives them channels.
  for (INDEX i = 0; i < CELLS; i++) {
    CBaseControl *pbcLabel = guiCreateControlLegacy(pgnHost, IDENT("Control.Label"), aslEmpty,
                                                    IDENT(CellName("Texture label: %1", i).ConstData()));
    if (pbcLabel != nullptr) guiLabelSetAlignment(Iface(pbcLabel), LTA_CENTER);
    CBaseControl *pbcDisplay = guiCreateControlLegacy(pgnHost, IDENT("Control.TextureDisplay"), aslEmpty,
                                                      IDENT(CellName("Texture: %1", i).ConstData()));
    if (pbcDisplay != nullptr) {
      CreateSimpleEvent(static_cast<IGuiNode *>(Iface(pbcDisplay)), IDENT("Texture view changed"),
                        static_cast<FDialogMethod>(&CTextureViewDlg::OnViewChanged));
    }
  }
  ApplyMode();
  return TRUE;
}

void CTextureViewDlg::LayOutCells() {
  SLONG w = 0, h = 0;
  GetClientSize(w, h);
  // Remembered so that OnLogicalSizeChanged can tell a new size from a repeated layout of the same
  // one.
  tvd_slLaidWidth = w;
  tvd_slLaidHeight = h;
  const Layout &lay = GetLayout(tvd_iMode);
  const SLONG u = tvd_slRowHeight;
  // Whole division: a width of 400 in three columns gives 133 each, and the one unit left over
  // stays free at the right.
  const SLONG cw = w / lay.l_ctColumns, ch = h / lay.l_ctRows;
  const SLONG aslEmpty[4] = {0, 0, 0, 0};
  // All cells are emptied first, so those that the current mode does not use disappear.
  for (INDEX i = 0; i < CELLS; i++) {
    if (CBaseControl *pbc = GetLabel(i)) guiSetNodeLegacyRect(pbc, aslEmpty);
    if (CBaseControl *pbc = GetDisplay(i)) guiSetNodeLegacyRect(pbc, aslEmpty);
  }
  for (INDEX r = 0; r < lay.l_ctRows; r++) {
    for (INDEX c = 0; c < lay.l_ctColumns; c++) {
      // Cells are numbered row by row, as the layout's channels are: in the 3 by 2 mode, row 1 and
      // column 2 give 5, the blue channel.
      const INDEX i = lay.l_ctColumns * r + c;
      const SLONG x = c * cw, y = r * ch;
      if (CBaseControl *pbc = GetLabel(i)) {
        const SLONG asl[4] = {x, y, x + cw, y + u};
        guiSetNodeLegacyRect(pbc, asl);
      }
      if (CBaseControl *pbc = GetDisplay(i)) {
        // A cell too small for its picture shows none rather than a turned-over box.
        const SLONG s = std::max<SLONG>(0, std::min(ch - u, cw) - 8);
        // The square is centred in the part of the cell below the label. For a first cell of 100
        // by 100 with rows of 20, s is 80 - 8 = 72 and the centre is (50, 60), so the box runs
        // from (14, 24) to (86, 96).
        const SLONG cx = (2 * x + cw) / 2, cy = (ch - u) / 2 + y + u;
        const SLONG asl[4] = {cx - s / 2, cy - s / 2, cx + s / 2, cy + s / 2};
        guiSetNodeLegacyRect(pbc, asl);
      }
    }
  }
}

void CTextureViewDlg::ApplyMode() {
  LayOutCells();
  const Layout &lay = GetLayout(tvd_iMode);
  // Cells outside the layout are treated as well and get an empty caption and TC_NONE. Zoom and
  // centre are the same for each, so the cells start aligned whether or not sync is on.
  for (INDEX i = 0; i < CELLS; i++) {
    CBaseControl *pbcLabel = GetLabel(i);
    CTextureDisplayControl *ptdc = GetDisplay(i);
    if (pbcLabel == nullptr || ptdc == nullptr) continue;
    guiSetControlCaption(Iface(pbcLabel), ChannelLabel(lay.l_atc[i]));
    ptdc->SetChannel(lay.l_atc[i]);
    ptdc->SetZoom(1.0f);
    ptdc->SetViewCenter(0.5f, 0.5f);
    ptdc->SetTiling(tvd_bvTiling.vh_value != 0);
  }
  Repaint();
}

void CTextureViewDlg::SetMode(INDEX iMode) {
  // Stored already clamped. Choosing the current mode again still runs ApplyMode, which resets
  // zoom and centre.
  tvd_iMode = std::clamp<INDEX>(iMode, 0, MODES - 1);
  ApplyMode();
}

BOOL CTextureViewDlg::OnLogicalSizeChanged() {
  // Placing the cells queues the host's layout again; only a new size needs them placed anew.
  SLONG w = 0, h = 0;
  GetClientSize(w, h);
  if (w != tvd_slLaidWidth || h != tvd_slLaidHeight) LayOutCells();
  return FALSE;
}

// Null is allowed: it empties both labels and takes the picture from the displays. Without a host
// the texture is only remembered, and CreateControls does not pass it on, so a caller shows a
// texture after Create.
void CTextureViewDlg::SetTexture(CTexture *ptx) {
  tvd_ptxTexture = ptx;
  if (CGuiNode *pgnHost = GetHost()) {
    const CString strPath = ptx != nullptr ? ptx->GetFileName() : CString("");
    const CString strInfo = ptx != nullptr ? ptx->Describe() : CString("");
    if (CBaseControl *pbc = guiFindControl(pgnHost, IDENT("Path label in texture view dialog")))
      guiSetControlCaption(Iface(pbc), strPath);
    if (CBaseControl *pbc = guiFindControl(pgnHost, IDENT("Info label in texture view dialog")))
      guiSetControlCaption(Iface(pbc), strInfo);
  }
  for (INDEX i = 0; i < CELLS; i++) {
    if (CTextureDisplayControl *ptdc = GetDisplay(i)) ptdc->SetTexture(ptx);
  }
  // The state just shown counts as seen, so OnIdle does not repaint for it again.
  tvd_sqLastModification = ptx != nullptr ? ptx->GetModification() : 0;
  Repaint();
}

void CTextureViewDlg::Repaint() {
  tvd_ctRepaints++;
  Invalidate();
}

INDEX CTextureViewDlg::OnModeChanged(CGuiObject *pgoSender) {
  IGuiObject *pio = Iface(pgoSender);
  const IDENT idKey = guiDropDownGetSelection(pio);
  // With nothing selected the mode stays. The item data is the mode number that CreateControls
  // gave the item.
  if (!idKey.IsEmpty()) SetMode(guiDropDownGetItemData(pio, idKey));
  return 1;
}

void CTextureViewDlg::OnTilingChanged() {
  for (INDEX i = 0; i < CELLS; i++) {
    if (CTextureDisplayControl *ptdc = GetDisplay(i)) ptdc->SetTiling(tvd_bvTiling.vh_value != 0);
  }
  Repaint();
}

void CTextureViewDlg::OnSyncChanged() {
  // Switching sync off leaves each view where it is.
  if (tvd_bvSync.vh_value == 0) return;
  CTextureDisplayControl *ptdc = GetDisplay(0);
  if (ptdc == nullptr) return;
  Vector2f vCenter;
  FLOAT fZoom = 1.0f;
  ptdc->GetView(vCenter, fZoom);
  // The first cell is the reference when sync is switched on. Its own centre is written back to
  // it; the copying to the other cells is done in OnViewChanged, the handler of the display's view
  // event.
  ptdc->SetViewCenter(vCenter.x, vCenter.y);
}

INDEX CTextureViewDlg::OnViewChanged(CGuiObject *pgoSender) {
  // Setting the others' views raises their events in turn; the outer call already aligns them all.
  if (tvd_bSynchronising) return 1;
  tvd_bSynchronising = TRUE;
  CTextureDisplayControl *ptdcSource = nullptr;
  // A sender that is none of the cells leaves the source null; then nothing is aligned and only
  // the repaint follows.
  for (INDEX i = 0; i < CELLS; i++) {
    if (GetDisplay(i) == pgoSender) ptdcSource = GetDisplay(i);
  }
  if (ptdcSource != nullptr) {
    Vector2f vCenter;
    FLOAT fZoom = 1.0f;
    ptdcSource->GetView(vCenter, fZoom);
    for (INDEX i = 0; i < CELLS; i++) {
      CBaseControl *pbcLabel = GetLabel(i);
      CTextureDisplayControl *ptdc = GetDisplay(i);
      if (pbcLabel == nullptr || ptdc == nullptr) continue;
      if (ptdc == ptdcSource) {
        // The caption is made from the control's channel, not from the layout, so a channel
        // changed in the display itself shows in its label. This happens with sync off too.
        guiSetControlCaption(Iface(pbcLabel), ChannelLabel(TextureChannels(ptdc->GetChannel())));
        continue;
      }
      if (tvd_bvSync.vh_value == 0) continue;
      Vector2f vOther;
      FLOAT fOther = 1.0f;
      ptdc->GetView(vOther, fOther);
      // Only values that differ are set, which avoids needless events. Exact comparison is enough
      // because the numbers are copied from one display to another, not computed.
      if (vOther.x != vCenter.x || vOther.y != vCenter.y) ptdc->SetViewCenter(vCenter.x, vCenter.y);
      if (fOther != fZoom) ptdc->SetZoom(fZoom);
    }
  }
  // Must be reached on every path after the flag is set; a return added in between would make all
  // later view events be ignored.
  tvd_bSynchronising = FALSE;
  Repaint();
  return 1;
}

// The bound values and the texture are polled here, so a ticked box or a texture modified
// elsewhere takes effect at the next idle call.
BOOL CTextureViewDlg::OnIdle() {
  tvd_bvTiling.CheckChange();
  tvd_bvSync.CheckChange();
  if (tvd_ptxTexture.Get() != nullptr && tvd_ptxTexture->GetModification() != tvd_sqLastModification) {
    // Stored before the repaint, so one modification gives one repaint and not one per idle call.
    tvd_sqLastModification = tvd_ptxTexture->GetModification();
    Repaint();
  }
  return FALSE;
}

namespace {

// The one file name a drag carries: a container of exactly one text.
BOOL DraggedFileName(BOOL bExactlyOne, CString &strFile) {
  const CMetaPointer mp = guiGetDragData();
  // The type is tested before each cast, since a drag may carry any kind of object. strFile is
  // written only on success.
  if (!mp.IsValid() || !mdtIsDerivedFrom(mp.mp_pdtDataType, CMetaContainer::mdGetStaticType())) return FALSE;
  const CMetaContainer *pmc = static_cast<const CMetaContainer *>(mp.mp_pObject);
  // An empty container is refused in both uses. Dragging over the dialog demands exactly one
  // entry; the drop reads the first.
  if (pmc->Count() == 0 || (bExactlyOne && pmc->Count() != 1)) return FALSE;
  const CMetaPointer &mpItem = pmc->Get(0);
  // The types are compared for equality, so an entry of any type other than CString itself is
  // refused.
  CDataType *pdtString = mdtFindTypeByName("CString");
  if (mpItem.mp_pObject == nullptr || pdtString == nullptr || mpItem.mp_pdtDataType != pdtString) return FALSE;
  strFile = *static_cast<const CString *>(mpItem.mp_pObject);
  return TRUE;
}

} // namespace

BOOL CTextureViewDlg::OnMouse(MouseEventType met, Vector2l) {
  if (met != MET_DATA_DRAG_OVER) return FALSE;
  CString strFile;
  // Only the form of the dragged data is tested here. Whether the file is a texture turns out in
  // OnDropData, when it is loaded.
  if (!DraggedFileName(TRUE, strFile)) return FALSE;
  guiAcceptDataDrop(GetHost());
  return TRUE;
}

// Once a name has been read the drop counts as handled, even if loading fails. A failure prints a
// warning and leaves the previous texture on view.
BOOL CTextureViewDlg::OnDropData() {
  CString strFile;
  if (!DraggedFileName(FALSE, strFile)) return FALSE;
  try {
    const Ptr<CResource> pres = resObtainResource(CTexture::md_pdtClassType, strFile, "");
    // The class is tested before the cast below, so a resource of another kind ends in the
    // warning.
    if (pres.Get() == nullptr || !mdtIsDerivedFrom(pres->mdGetDataType(), CTexture::md_pdtClassType)) {
      conWarning("%1\n", CString("Not a texture: ") + strFile);
      return TRUE;
    }
    SetTexture(static_cast<CTexture *>(pres.Get()));
  } catch (const CException &e) {
    conWarning("%1\n", e.GetMessage());
  }
  return TRUE;
}

// ---- Showing ----

CTextureViewDlg *guiFindTextureView() {
  CDialog *pdlg = guiFindDialog(IDENT(HOST_IDENT), TRUE, TRUE);
  // The identifier alone does not prove the class, so it is tested before the cast.
  return pdlg != nullptr && guiIsOfClass(pdlg, CTextureViewDlg::mdGetStaticType())
             ? static_cast<CTextureViewDlg *>(pdlg)
             : nullptr;
}

void guiShowTextureView(CTexture *ptx) {
  if (ptx == nullptr) return;
  // An open view is given the new texture instead of a second dialog being made.
  if (CTextureViewDlg *ptvd = guiFindTextureView()) {
    ptvd->SetTexture(ptx);
    return;
  }
  CTextureViewDlg *ptvd = memNew<CTextureViewDlg>();
  // Held across the creation: the host's augment takes the dialog's lasting reference.
  CSmartObject::AddRef(ptvd);
  Box2l box;
  guiGetCenteredBox(box, 400, 350);
  if (ptvd->Create(CGNodeRect(box), "Texture view", IDENT(HOST_IDENT), 0x3271, IDENT("Panel.Base"), nullptr) !=
      nullptr) {
    ptvd->Activate();
    // Comes after Create, because SetTexture finds the labels and displays through the host.
    ptvd->SetTexture(ptx);
  }
  // Balances the AddRef above on success and on failure.
  CSmartObject::Release(ptvd);
}

namespace {

// Anything that is not a texture leaves ptx null, and guiShowTextureView then does nothing.
void ViewAction(const CMetaPointer &mp) {
  CTexture *ptx = nullptr;
  if (mp.IsValid() && mdtIsDerivedFrom(mp.mp_pdtDataType, CTexture::md_pdtClassType))
    ptx = static_cast<CTexture *>(mp.mp_pObject);
  guiShowTextureView(ptx);
}

} // namespace

void guiRegisterTextureViewAction() {
  guiRegisterResourceAction(CTexture::md_pdtClassType, "View", &ViewAction, 0);
}

namespace {
// The constant exists for its initialiser, which queues the registration before main runs. The
// action is not registered directly because it needs CTexture's type, and the order of
// initialisation between source files is not fixed.
[[maybe_unused]] const bool g_bTextureViewRegistered =
    (guiAddStartRegistration(&guiRegisterTextureViewAction, FALSE), true);
} // namespace
