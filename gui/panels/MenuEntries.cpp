/*
 * Implements three kinds of menu rows: one that opens a sub-menu, a separator line and a section
 * heading. Service starts register the kinds, CreateEntry builds a control through its kind, and
 * the kind's initializer attaches the caption, selection and command router that painting and
 * input look up later. In the spawner, execution, button presses, hover and arrow keys meet in
 * SpawnSubMenu, which offers the request as a message and opens the menu itself only if nothing
 * takes it. Selection messages switch the arrow handler on and off, so the keys follow the
 * highlighted row.
 */
#include "gui/panels/MenuEntries.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinRegistries.h"
#include "gui/panels/MenuEntryLook.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"

#include <type_traits>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CMenuSpawner, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(ms_bAutoSpawn, "1").Type("BOOL")
  MD_MEMBER(ms_slTextOffset, "2").Type("SLONG")
  MD_MEMBER(ms_bShowShawnIcon, "3").Type("BOOL")
  MD_MEMBER(ms_gnsSpawnDir, "4")
MD_END_CLASS();
MD_BEGIN_CLASS(CMenuSeparator, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CMenuSection, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IMenuSpawner, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IMenuSeparator, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IMenuSection, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const HANDLER_SPAWNER = "CommandHandler.MenuSpawner";
const char *const ARROW_ICON = "Icon.Direction.Right_Enabled";

CMenuSpawner *SpawnerOfContext(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  return guiIsOfClass(pgo, CMenuSpawner::mdGetStaticType()) ? static_cast<CMenuSpawner *>(pgo) : nullptr;
}

// Each arrow opens the sub-menu only on the spawner's own side; the other arrows stay with the panel.
template <GNodeSide gns> INDEX SpawnTowards(void *pContext) {
  CMenuSpawner *pms = SpawnerOfContext(pContext);
  if (pms == nullptr || pms->ms_gnsSpawnDir != gns) return 0;
  pms->SpawnSubMenu(TRUE);
  return 1;
}

// Runs both as the kind's class init and from StartMenuSpawner, so an existing handler is left as
// it is. Each row becomes a command bound to its key, and the template argument is the side that
// command stands for. With ms_gnsSpawnDir at GNS_RIGHT only the DirRight command returns 1; the
// other three return 0.
void CreateSpawnerCommandHandler() {
  if (guiFindCommandHandler(IDENT(HANDLER_SPAWNER)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(HANDLER_SPAWNER));
  struct CRow {
    const char *r_strCommand;
    FCommandFunction r_pf;
    ULONG r_ulKey;
  };
  const CRow ar[] = {
      {"Command.SpawnSubMenu_DirLeft", &SpawnTowards<GNS_LEFT>, 130},
      {"Command.SpawnSubMenu_DirUp", &SpawnTowards<GNS_TOP>, 128},
      {"Command.SpawnSubMenu_DirRight", &SpawnTowards<GNS_RIGHT>, 131},
      {"Command.SpawnSubMenu_DirDown", &SpawnTowards<GNS_BOTTOM>, 129},
  };
  for (const CRow &r : ar) {
    CCommandHandler::RegisterCommand(pch, r.r_strCommand, "", r.r_pf, nullptr);
    CCommandHandler::BindShortcut(pch, r.r_strCommand, "", r.r_ulKey, CAE_DIRECT_PRESSANDHELD, nullptr);
  }
}

// The separator has a grey line on side 1 and a white one on side 3. CMenuSeparator reads the
// widths at the same two indices, so a line moved to another side would no longer count in its
// height or its painted strip.
void RegisterSeparatorBorder() {
  if (guiGetBorder(IDENT("Border.MenuSeparator")) != nullptr) return;
  CGuiBorder *pgb = guiRegisterBorder(IDENT("Border.MenuSeparator"));
  if (pgb == nullptr) return;
  CGuiBorder::AddLine(pgb, 1, 0xFF808080);
  CGuiBorder::AddLine(pgb, 3, 0xFFFFFFFF);
}

template <class C> C *EntryOf(IGuiObject *pgoi) {
  CGuiObject *pgo = pgoi == nullptr ? nullptr : IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, C::mdGetStaticType()) ? static_cast<C *>(pgo) : nullptr;
}

// A caption that is already there is kept, and strStyle is then ignored. Spawners ask for
// accelerators, sections do not.
void AttachEntryCaption(CGuiNode *pgn, const char *strStyle, BOOL bAccelerators) {
  ICaptionAugment *pica = ICaptionAugment::Find(pgn);
  if (pica == nullptr) pica = ICaptionAugment::Attach(pgn, strStyle);
  if (pica == nullptr || !bAccelerators) return;
  pica->SetTextFlags64And128(TRUE, TRUE);
  pica->UseAccelerators(TRUE);
}

// HandleMessage and OnPaint rely on what is attached here: without the caption a spawner reports
// and paints nothing, and without the router there is no arrow handler to activate on selection.
void InitializeSpawner(IDENT, IGuiObject *pgoi) {
  CMenuSpawner *pms = EntryOf<CMenuSpawner>(pgoi);
  if (pms == nullptr) return;
  AttachEntryCaption(pms, "Spawner", TRUE);
  menuAttachAutoSelection(pms);
  ICommandRouterAugment *picra = guiGetCommandRouterAugment(pms);
  if (picra != nullptr) picra->AddRouter(nullptr, 1000, FALSE, IDENT(HANDLER_SPAWNER), FALSE);
}

void InitializeSection(IDENT, IGuiObject *pgoi) {
  if (CMenuSection *pms = EntryOf<CMenuSection>(pgoi)) AttachEntryCaption(pms, "Section", FALSE);
}

void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

CGuiObject *CreateSpawner() { return memNew<CMenuSpawner>(); }
IGuiObject *CreateSpawnerInterface() { return memNew<IMenuSpawner>(); }
CGuiObject *CreateSeparator() { return memNew<CMenuSeparator>(); }
IGuiObject *CreateSeparatorInterface() { return memNew<IMenuSeparator>(); }
CGuiObject *CreateSection() { return memNew<CMenuSection>(); }
IGuiObject *CreateSectionInterface() { return memNew<IMenuSection>(); }

// A kind registered in an earlier run of the GUI does not run its class init again: the starts make what the
// GUI's stop dropped themselves.
void StartMenuSpawner() {
  guiRegisterObjectKind(IDENT("Control.MenuSpawner"), IDENT("Control.Base"), &CreateSpawner, &CreateSpawnerInterface,
                        &InitializeSpawner, nullptr, &CreateSpawnerCommandHandler);
  CreateSpawnerCommandHandler();
}
void StartMenuSeparator() {
  guiRegisterObjectKind(IDENT("Control.MenuSeparator"), IDENT("Control.Base"), &CreateSeparator,
                        &CreateSeparatorInterface, &InitializeNothing, nullptr, &RegisterSeparatorBorder);
  RegisterSeparatorBorder();
}
void StartMenuSection() {
  guiRegisterObjectKind(IDENT("Control.MenuSection"), IDENT("Control.Base"), &CreateSection, &CreateSectionInterface,
                        &InitializeSection, nullptr, &ClassInitNothing);
}

} // namespace

SVC_DECLARE_SERVICE(MenuSpawner, EngineGUI, 1, 100, SST_AUTOMATIC, StartMenuSpawner, nullptr);
SVC_DECLARE_SERVICE(MenuSeparator, EngineGUI, 1, 100, SST_AUTOMATIC, StartMenuSeparator, nullptr);
SVC_DECLARE_SERVICE(MenuSection, EngineGUI, 1, 100, SST_AUTOMATIC, StartMenuSection, nullptr);

// ---- Shared by the entries ----

void menuAttachAutoSelection(CGuiNode *pgn) {
  ISelectionAugment *pisa = guiFindSelectionAugment(pgn);
  if (pisa == nullptr) pisa = guiAttachSelectionAugment(pgn);
  if (pisa != nullptr) ISelectionAugment::EnableAutoSelect(pisa);
}

BOOL menuIsHighlighted(CGuiNode *pgn) {
  ISelectionAugment *pisa = guiFindSelectionAugment(pgn);
  return pisa != nullptr && ISelectionAugment::IsSelected(pisa);
}

// mel_idFrame is set only for a highlighted row, and CMenuSpawner::OnPaint draws a frame only for
// a non-empty name.
CMenuEntryLook menuGetEntryLook(BOOL bHighlighted) {
  CMenuEntryLook mel;
  mel.mel_idFont = IDENT("Font.Default_Normal");
  mel.mel_idText = IDENT(bHighlighted ? "Color.Text_Selected" : "Color.Text_Normal");
  mel.mel_idAccent = IDENT(bHighlighted ? "Color.AccentChar_Selected" : "Color.AccentChar_Normal");
  mel.mel_idBack = IDENT(bHighlighted ? "Color.Back_Selected" : "Color.Back_Normal");
  if (bHighlighted) mel.mel_idFrame = IDENT("SelectedBorderColor");
  return mel;
}

// An icon covering x 16 to 24 and y 0 to 9 measures 8 by 9. An unregistered icon measures 0 by 0,
// so the spawner reserves no room for it.
Vector2l menuGetIconSize(IDENT idIcon) {
  const CRegisteredIcon *pri = guiGetIcon(idIcon);
  if (pri == nullptr) return {0, 0};
  return {pri->ri_slX1 - pri->ri_slX0, pri->ri_slY1 - pri->ri_slY0};
}

// ---- Spawner ----

CMenuSpawner::~CMenuSpawner() { memDeleteObject(ms_pmfFiller); }

INDEX CMenuSpawner::HandleMessage(IDENT idMessage) {
  // Execution and accelerators open the menu with its first entry selected; hover and button
  // presses pass FALSE.
  if (idMessage == IDENT("Message.Execute") || idMessage == IDENT("Message.AutoExecute") ||
      idMessage == IDENT("Message.Accelerate")) {
    SpawnSubMenu(TRUE);
    return 1;
  }
  if (idMessage == IDENT("Message.NodeSelected") || idMessage == IDENT("Message.NodeDeselected")) {
    ISelectionAugment *pisa = guiFindSelectionAugment(this);
    if (pisa == nullptr) {
      DBG_CODEGUARD_ONCE();
      return 0;
    }
    // The arrows work only on the highlighted spawner: its routers are connected while it is selected.
    ICommandRouterAugment *picra = guiFindCommandRouterAugment(this);
    // The row can be selected in several groups. The arrow handler is connected when the count
    // reaches 1 and dropped when it falls to 0; joining a second group (count 2) or leaving one of
    // two (count 1 on a deselect) changes nothing.
    const INDEX ctGroups = ISelectionAugment::GetSelectedGroupCount(pisa);
    if (picra != nullptr && idMessage == IDENT("Message.NodeSelected") && ctGroups == 1) {
      picra->ActivateRouter(IDENT(HANDLER_SPAWNER));
    } else if (picra != nullptr && idMessage == IDENT("Message.NodeDeselected") && ctGroups == 0) {
      picra->DeactivateRouter(IDENT(HANDLER_SPAWNER));
    }
    return 1;
  }
  if (idMessage == IDENT("Message.HoverStatusGained")) {
    if (ms_bAutoSpawn) SpawnSubMenu(FALSE);
    return 1;
  }
  return CBaseControl::HandleMessage(idMessage);
}

Vector2l CMenuSpawner::GetPreferredSize() {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return {-1, -1};
  }
  // Must agree with OnPaint. Text of 60 by 13, an offset of 8 and an icon 9 wide give 60 + 16 + 2
  // + 9 = 87 by 16. Painted at that width, the text runs from x 10 to 70 and the icon starts at
  // 77.
  const Vector2l vText = pica->GetLinesSize();
  const SLONG slIcon = ms_bShowShawnIcon ? menuGetIconSize(IDENT(ARROW_ICON)).x : 0;
  return {vText.x + 2 * ms_slTextOffset + 2 + slIcon, vText.y + 3};
}

BOOL CMenuSpawner::OnPaint(CDrawPort *pdp) {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // Painted from back to front: background, caption, arrow, and the frame last so that the others
  // cannot cover it. Text and icon are centred by their height; text 13 high in a row of 20 starts
  // at y 3.
  const CMenuEntryLook mel = menuGetEntryLook(menuIsHighlighted(this));
  const SLONG W = guiGetDrawPortWidth(pdp), H = guiGetDrawPortHeight(pdp);
  if (!mel.mel_idBack.IsEmpty()) guiFillRect(pdp, mel.mel_idBack, nullptr);
  const CString strCaption = pica->GetCaption();
  if (strCaption.Length() > 0 && !mel.mel_idText.IsEmpty()) {
    const Vector2l vText = pica->GetLinesSize();
    guiDrawFormattedText(pdp, ms_slTextOffset + 2, (H - vText.y) / 2, mel.mel_idFont, strCaption.ConstData(),
                         mel.mel_idText, mel.mel_idAccent, TRUE, IsEnabled(), FALSE);
  }
  if (ms_bShowShawnIcon) {
    const Vector2l vIcon = menuGetIconSize(IDENT(ARROW_ICON));
    guiDrawIcon(pdp, W - vIcon.x - 1, (H - vIcon.y) / 2, IDENT(ARROW_ICON));
  }
  if (!mel.mel_idFrame.IsEmpty()) guiDrawRectangle(pdp, mel.mel_idFrame);
  return TRUE;
}

BOOL CMenuSpawner::OnMouse(MouseEventType met, Vector2l &vPoint) {
  switch (met) {
  // The menu opens on the press, not the release. The double-click codes are included so that the
  // second of two quick presses is treated like the first.
  case MET_LMOUSE_DOWN:
  case MET_LMOUSE_DOWN2X:
  case MET_RMOUSE_DOWN:
  case MET_RMOUSE_DOWN2X:
  case MET_MMOUSE_DOWN:
  case MET_MMOUSE_DOWN2X:
    SpawnSubMenu(FALSE);
    return TRUE;
  default:
    return CBaseControl::OnMouse(met, vPoint);
  }
}

void CMenuSpawner::SpawnSubMenu(BOOL bSelectFirst) {
  // The box, the filler copy and the direction are taken before the message is sent, so a handler
  // that changes this spawner's settings does not alter the request under way.
  Box2l boxAnchor = guiGetNodeScreenBox(this);
  // The panel may replace the filler while it opens the menu: the message carries a copy of its own.
  CMenuFiller *pmf = ms_pmfFiller == nullptr ? nullptr : ms_pmfFiller->Clone();
  const GNodeSide gns = ms_gnsSpawnDir;
  const Handle<CGuiNode> hgnSelf(this);
  guiPushCmdArgs();
  // The message carries the filler, the anchor box, the side and the select-first flag, in this
  // order. The first two point to data that ends with this call, so a handler that needs them
  // later must copy them.
  guiAddCmdArgMetaPointer(pmf != nullptr ? CMetaPointer(pmf->GetType(), pmf) : CMetaPointer());
  guiAddCmdArgMetaPointer(CMetaPointer("Box2l", &boxAnchor));
  guiAddCmdArgINDEX(gns);
  guiAddCmdArgINDEX(bSelectFirst ? 1 : 0);
  const INDEX iHandled = guiSendMessage(this, IDENT("Message.SpawnSubMenu"));
  guiPopCmdArgs();
  // 0 means that nothing handled the request. The menu is then opened under the root node with the
  // same filler, box and side.
  if (iHandled == 0) {
    guiSpawnMenu(guiGetNodeInterface(guiGetRootNode()), pmf, nullptr, boxAnchor, gns, bSelectFirst);
  }
  memDeleteObject(pmf);
}

void CMenuSpawner::SetFiller(const CMenuFiller *pmf) {
  // The new clone is made before the old filler goes, so a caller may pass the filler this spawner
  // already holds. Null leaves the spawner without one.
  CMenuFiller *pmfOld = ms_pmfFiller;
  ms_pmfFiller = pmf == nullptr ? nullptr : pmf->Clone();
  memDeleteObject(pmfOld);
}

// ---- Separator and section ----

Vector2l CMenuSeparator::GetPreferredSize() {
  SLONG aslWidths[4] = {0, 0, 0, 0};
  const CGuiBorder *pgb = guiGetBorder(IDENT("Border.MenuSeparator"));
  if (pgb != nullptr) guiGetBorderWidths(aslWidths, pgb);
  return {-1, aslWidths[1] + aslWidths[3] + 4};
}

BOOL CMenuSeparator::OnPaint(CDrawPort *pdp) {
  const CGuiBorder *pgb = guiGetBorder(IDENT("Border.MenuSeparator"));
  if (pgb == nullptr || pdp == nullptr) return TRUE;
  SLONG aslWidths[4] = {0, 0, 0, 0};
  guiGetBorderWidths(aslWidths, pgb);
  const SLONG W = guiGetDrawPortWidth(pdp), H = guiGetDrawPortHeight(pdp);
  // The sub-port is just as high as the two lines together and lies around the middle of the row:
  // with H = 6 and widths of 1 it covers y 2 to 4. Drawing the border into the whole port would
  // put the lines at the row's edges instead.
  CDrawPort dpLine = pdp->GetSubDrawPort(Box2l{0, H / 2 - aslWidths[1], W, H / 2 + aslWidths[3]});
  guiDrawBorder(&dpLine, pgb);
  return TRUE;
}

Vector2l CMenuSection::GetPreferredSize() { return {-1, 22}; }

BOOL CMenuSection::OnPaint(CDrawPort *pdp) {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const CString strCaption = pica->GetCaption();
  if (strCaption.Length() == 0) return TRUE;
  const IDENT idFont("Font.Default_Normal");
  const Vector2l vText = guiGetTextExtent(strCaption.ConstData(), idFont);
  const SLONG W = guiGetDrawPortWidth(pdp), H = guiGetDrawPortHeight(pdp);
  // Centred across and set 1 above the bottom edge. With W = 101, H = 22 and text of 40 by 13 it
  // starts at x 30 (30.5 cut off) and y 8. Text wider than the row starts at a negative x.
  guiDrawText(pdp, SLONG(FLOAT(W - vText.x) * 0.5f), H - vText.y - 1, idFont, strCaption.ConstData(),
              IDENT("Color.Text_Normal"), TRUE);
  return TRUE;
}

// ---- Interfaces and creation ----

#define ENTRY_RESOLVE(C, pc)                                                                                   \
  C *pc = EntryOf<C>(this);                                                                                    \
  if (pc == nullptr) {                                                                                         \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return;                                                                                                    \
  }

// The flag is read when "Message.HoverStatusGained" arrives, so changing it neither opens nor
// closes a menu by itself.
void IMenuSpawner::EnableAutoSpawn(BOOL bEnable) {
  ENTRY_RESOLVE(CMenuSpawner, pms);
  pms->ms_bAutoSpawn = bEnable;
}

void IMenuSpawner::SetFiller(const CMenuFiller *pmf) {
  ENTRY_RESOLVE(CMenuSpawner, pms);
  pms->SetFiller(pmf);
}

// Sets the side the sub-menu is asked to open on and also which arrow command opens it, through
// the comparison in SpawnTowards.
void IMenuSpawner::SetSpawnDirection(GNodeSide gns) {
  ENTRY_RESOLVE(CMenuSpawner, pms);
  pms->ms_gnsSpawnDir = gns;
}

void IMenuSpawner::ShowSpawnIcon(BOOL bShow) {
  ENTRY_RESOLVE(CMenuSpawner, pms);
  pms->ms_bShowShawnIcon = bShow;
}

namespace {

template <class I, class C> I *CreateEntry(const char *strKind, CGuiNode *pgnParent, const CGNodeRect &rc,
                                                IDENT idIdentifier, const CMenuFiller *pmf) {
  IGuiObject *pgoi = guiCreateObject(IDENT(strKind));
  // The interface and the control behind it are both checked, because the casts below depend on
  // their classes. An object that fails is destroyed here, so the caller gets null and has nothing
  // to release.
  if (pgoi == nullptr || !guiIsOfClass(pgoi, I::mdGetStaticType()) || EntryOf<C>(pgoi) == nullptr) {
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  I *pi = static_cast<I *>(pgoi);
  guiInitializeObject(pi);
  CGuiNode *pgn = pi->GetNode();
  // Parent, identifier, rectangle and filler are set before guiInitializeNode, so they are in
  // place when the node is initialized, and guiCompleteObject closes the sequence. A new setting
  // belongs between these calls.
  guiPreInitializeNode(pgn);
  guiSetParent(pgn, pgnParent);
  guiSetNodeIdent(pgn, idIdentifier);
  guiSetRelativeRect(pgn, rc);
  // Of the classes created here only the spawner takes a filler; for the others this branch is not
  // compiled and pmf has no effect.
  if constexpr (std::is_same_v<C, CMenuSpawner>) static_cast<CMenuSpawner *>(pgn)->SetFiller(pmf);
  guiInitializeNode(pgn);
  guiCompleteObject(pi);
  return pi;
}

} // namespace

IMenuSpawner *guiCreateMenuSpawner(CGuiNode *pgnParent, const CGNodeRect &rc, const CMenuFiller *pmf,
                                   IDENT idIdentifier) {
  return CreateEntry<IMenuSpawner, CMenuSpawner>("Control.MenuSpawner", pgnParent, rc, idIdentifier, pmf);
}

IMenuSeparator *guiCreateMenuSeparator(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  return CreateEntry<IMenuSeparator, CMenuSeparator>("Control.MenuSeparator", pgnParent, rc, idIdentifier,
                                                         nullptr);
}

IMenuSection *guiCreateMenuSection(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  return CreateEntry<IMenuSection, CMenuSection>("Control.MenuSection", pgnParent, rc, idIdentifier, nullptr);
}

IMenuItem *guiCreateMenuItem(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  return CreateEntry<IMenuItem, CMenuItem>("Control.MenuItem", pgnParent, rc, idIdentifier, nullptr);
}

IMenuCheck *guiCreateMenuCheck(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  return CreateEntry<IMenuCheck, CMenuCheck>("Control.MenuCheck", pgnParent, rc, idIdentifier, nullptr);
}

IMenuCheck *guiFindMenuCheck(CGuiNode *pgnParent, IDENT idIdentifier) {
  if (pgnParent == nullptr) return nullptr;
  CStaticStackArray<CGuiNode *> apgn;
  guiGetVisibleChildren(pgnParent, apgn);
  // The first listed child with the identifier decides. If it is not a check, the answer is null
  // even when a later child with the same identifier would be one.
  for (INDEX i = 0; i < apgn.Count(); i++) {
    if (guiGetNodeIdent(apgn[i]) != idIdentifier) continue;
    IGuiObject *pgoi = CGuiObject::GetInterface(apgn[i]);
    return guiIsOfClass(pgoi, IMenuCheck::mdGetStaticType()) ? static_cast<IMenuCheck *>(pgoi) : nullptr;
  }
  return nullptr;
}
