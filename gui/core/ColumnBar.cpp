/*
 * Keeps an ordered row of columns whose widths are fractions of the bar's client width, each with
 * a header label and a drag handle as child nodes. The item array is the one source of truth:
 * adding, dragging and loading change ratios there, and LayOutColumns then places the children and
 * announces the change. A drag goes from the handle's event through ResizeColumn, which also
 * stores the ratios under the bar's resolved identifier. LoadColumns takes stored ratios back by
 * column identifier, so columns must be added before it can affect them. The static interface
 * functions resolve the bar first and do nothing to it when that fails.
 */
#include "gui/core/ColumnBar.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/BorderDecorator.h"
#include "gui/core/CloneOffsetAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/ExtenderNode.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/IdentifierAugment.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinPreferences.h"

#include <algorithm>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CColumnBarItem, void, 1, MDO_CREATABLE)
  MD_MEMBER(cbi_idIdent, "1")
  MD_MEMBER(cbi_fSizeRatio, "2")
  MD_MEMBER(cbi_strCaption, "3")
  MD_MEMBER(cbi_idIcon, "4")
  MD_MEMBER(cbi_hgnLabel, "5")
  MD_MEMBER(cbi_hgnExtender, "6")
MD_END_CLASS();
// What is preserved of a column: its identifier and its ratio. Caption, icon and child nodes come
// from AddItem in each run.
MD_BEGIN_CLASS(CColumnPData, void, 1, MDO_CREATABLE)
  MD_MEMBER(cpd_idIdentifier, "1")
  MD_MEMBER(cpd_fSizeRatio, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(CColumnBarPData, CCustomData, 1, MDO_CREATABLE)
  MD_MEMBER(cbpd_acpdColumns, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CColumnBar, CBaseDecorator, 1, MDO_CREATABLE)
  MD_MEMBER(cb_slSize, "1").Type("SLONG")
  MD_MEMBER(cb_gns, "2")
  MD_MEMBER(cb_acbiItems, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(IColumnBar, IBaseDecorator, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Below zero a column would have a negative width and the later columns would start left of it.
constexpr FLOAT CB_MIN_RATIO = 0.0f;

// The common entry check of the interface functions: a null or foreign interface is reported here,
// so callers only have to test for null.
CColumnBar *BarOf(IColumnBar *pi) {
  CGuiObject *pgo = pi != nullptr ? IGuiObject::GetObject(pi) : nullptr;
  CColumnBar *pcb = guiIsOfClass(pgo, CColumnBar::mdGetStaticType()) ? static_cast<CColumnBar *>(pgo) : nullptr;
  if (pcb == nullptr) DBG_CODEGUARD_ONCE();
  return pcb;
}

CGuiObject *CreateBar() { return memNew<CColumnBar>(); }
IGuiObject *CreateBarInterface() { return memNew<IColumnBar>(); }

// The bar is framed by a line along its bottom.
void InitializeBar(IDENT, IGuiObject *pgoi) {
  IBorderDecorator::Attach(static_cast<IGuiNode *>(pgoi), IDENT("Border.ColumnBar"), FALSE, IDENT());
}

// The bar's and its headers' borders; line borders stay registered over a stop of the GUI.
void ClassInitBar() {
  // The lookup before each registration keeps a repeated class initialisation from registering the
  // border and adding its lines a second time.
  if (guiGetBorder(IDENT("Border.ColumnBar")) == nullptr) {
    CGuiBorder::AddLine(guiRegisterBorder(IDENT("Border.ColumnBar")), GNS_BOTTOM, 0xFF000000);
  }
  if (guiGetBorder(IDENT("Border.ColumnBarItem")) == nullptr) {
    CGuiBorder::AddLines(guiRegisterBorder(IDENT("Border.ColumnBarItem")), 0xFFFFFFFF, 0xFFFFFFFF, 0xFF808080,
                         0xFF808080);
  }
  if (guiGetBorder(IDENT("Border.ColumnBarItem_Ex")) == nullptr) {
    CGuiBorder::AddLine(guiRegisterBorder(IDENT("Border.ColumnBarItem_Ex")), GNS_RIGHT, 0xFF000000);
  }
}

// A header label with the caption, framed; null while the controls' layer has not registered labels.
CGuiNode *CreateHeaderLabel(CColumnBar *pcb, const CString &strCaption) {
  // A null label does not stop the column from being added: its ratio still counts, and
  // LayOutColumns skips the missing node.
  if (guiFindObjectKind(IDENT("Control.Label")) == nullptr) return nullptr;
  ILabelControl *pilc = guiCreateLabelControl(pcb, CGNodeRect(0, 0, 0, 0), IDENT());
  if (pilc == nullptr) return nullptr;
  CGuiNode *pgn = pilc->GetNode();
  // A caption that cannot be set is reported, but the label is kept and returned.
  if (!guiSetCaptionAugmentText(pgn, strCaption)) DBG_CODEGUARD_ONCE();
  IBorderDecorator::Attach(pilc, IDENT("Border.ColumnBarItem"), FALSE, IDENT());
  return pgn;
}

// The resize step: the handle's argument 0 is its move since the previous step.
INDEX OnHandleDragged(void *pContext, CGuiObject *pgoHandle) {
  CColumnBar *pcb = static_cast<CColumnBar *>(pContext);
  // The value is used only after guiCmdArgsOK has confirmed the reading, so a bad argument never
  // resizes a column.
  const INDEX iStep = guiGetCmdArgINDEX(0);
  if (!guiCmdArgsOK()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // The subscription's context is the bar, not a column, so the column is looked up by the handle
  // that sent the event.
  const INDEX iColumn = pcb->FindColumnOfHandle(pgoHandle);
  if (iColumn < 0) return 0;
  pcb->ResizeColumn(iColumn, SLONG(iStep));
  return 1;
}

// The column's drag handle across its right edge: horizontal, framed by one dark line on its right only.
CGuiNode *CreateDragHandle(CColumnBar *pcb) {
  IExtenderNode *pien = guiCreateExtenderNode(pcb, CGNodeRect(0, 0, 0, 0), GND_HORIZONTAL, IDENT());
  if (pien == nullptr) return nullptr;
  IBorderDecorator::Attach(pien, IDENT("Border.ColumnBarItem_Ex"), FALSE, IDENT());
  IExtenderNode::SetInvisible(pien, TRUE);
  CGuiNode *pgn = pien->GetNode();
  // The bar is passed as the context and comes back to OnHandleDragged as pContext.
  guiSubscribeEvent(pgn, IDENT("Message.ValueExtended"), pcb, &OnHandleDragged, "Desc.ColumnBar");
  // The handle overlaps the headers on both sides of its edge; in front of them it gets the press.
  guiMoveNodeInOrder(pgn, GUI_ORDER_FRONT);
  return pgn;
}

} // namespace

void CColumnBar::UpdatePlacement() {
  guiDockToSide(this, cb_gns, cb_slSize);
  // Docking works without the augment. With it, a bar at the top or bottom follows the parent's x
  // offset and a bar at the left or right follows y, so the bar stays put on the other axis.
  ICloneOffsetAugment *pica = guiFindCloneOffsetAugment(this);
  if (pica == nullptr) return;
  const BOOL bAcross = cb_gns == GNS_LEFT || cb_gns == GNS_RIGHT;
  ICloneOffsetAugment::SetCloneX(pica, !bAcross);
  ICloneOffsetAugment::SetCloneY(pica, bAcross);
}

INDEX CColumnBar::FindColumnOfHandle(CGuiObject *pgoHandle) {
  // A null argument is refused in the loop condition, since a column whose handle is empty would
  // otherwise compare equal to it.
  for (INDEX i = 0; pgoHandle != nullptr && i < cb_acbiItems.Count(); i++) {
    if (cb_acbiItems[i].cbi_hgnExtender.Get() == pgoHandle) return i;
  }
  return -1;
}

// Places the columns left to right, each starting where the previous one ended. Ratios 0.25 and
// 0.5 put the first label at 0 to 0.25 and the second at 0.25 to 0.75, with the handles around
// 0.25 and 0.75. A missing or terminating child is skipped, but its column still takes up its
// width.
void CColumnBar::LayOutColumns() {
  FLOAT fX = 0.0f;
  for (INDEX i = 0; i < cb_acbiItems.Count(); i++) {
    const FLOAT fX1 = fX + cb_acbiItems[i].cbi_fSizeRatio;
    CGuiNode *pgnLabel = cb_acbiItems[i].cbi_hgnLabel.Get();
    if (pgnLabel != nullptr && !CGuiObject::IsTerminating(pgnLabel)) {
      guiSetRelativeRect(pgnLabel, CGNodeRect(CGNCRatio(fX, 0, GNCM_CLIENT), CGNCFixed(0),
                                              CGNCRatio(fX1, 0, GNCM_CLIENT), CGNCGlued(0)));
    }
    CGuiNode *pgnHandle = cb_acbiItems[i].cbi_hgnExtender.Get();
    if (pgnHandle != nullptr && !CGuiObject::IsTerminating(pgnHandle)) {
      guiSetRelativeRect(pgnHandle, CGNodeRect(CGNCRatio(fX1, -1, GNCM_CLIENT), CGNCFixed(0),
                                               CGNCRatio(fX1, 1, GNCM_CLIENT), CGNCGlued(0)));
    }
    fX = fX1;
  }
  guiInvalidateNodeLayout(this);
  // Sent on each layout, thus after adding, resizing and a load that changed something; listeners
  // can read the new ratios already.
  guiSendEvent(this, IDENT("Event.ColumnsModified"));
}

SLONG CColumnBar::GetClientWidth() {
  // An inverted or empty box counts as width 0, which ResizeColumn relies on before it divides.
  const Box2l box = guiGetClientBox(this);
  return box.x1 > box.x0 ? box.x1 - box.x0 : 0;
}

BOOL CColumnBar::ResizeColumn(INDEX iColumn, SLONG slDelta) {
  if (iColumn < 0 || iColumn >= cb_acbiItems.Count()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const SLONG slWidth = GetClientWidth();
  // Without a width a move in pixels has no ratio. The call still succeeds, but nothing is changed
  // or stored.
  if (slWidth <= 0) return TRUE;
  FLOAT &fRatio = cb_acbiItems[iColumn].cbi_fSizeRatio;
  // In a client 400 wide, a move of 20 adds 0.05, so 0.25 becomes 0.3; a move of -200 would give
  // -0.25 and is held at 0. The other ratios stay as they are, so the columns to the right shift
  // and the total changes.
  fRatio = std::max(CB_MIN_RATIO, fRatio + FLOAT(slDelta) / FLOAT(slWidth));
  LayOutColumns();
  StoreColumns();
  return TRUE;
}

void CColumnBar::StoreColumns() {
  // A bar that resolves to no identifier has no key to be stored under, so its ratios last only as
  // long as the bar.
  const IDENT idPersistent = guiResolveNodeIdent(this);
  if (idPersistent.IsEmpty()) return;
  // The holder is asked for anew: while preserving is forbidden each request replaces it.
  CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
  if (pcdh == nullptr) return;
  auto *ppd = static_cast<CColumnBarPData *>(guiFindCustomData(pcdh, CColumnBarPData::mdGetStaticType(), idPersistent));
  if (ppd == nullptr) {
    ppd = memNew<CColumnBarPData>();
    if (!guiAddCustomData(pcdh, ppd, idPersistent)) {
      // The holder did not take the new record, so it still belongs to this function and has to be
      // deleted here.
      memDeleteObject(ppd);
      return;
    }
  }
  // The record is rebuilt from the current items, so entries of columns that no longer exist do
  // not stay behind.
  ppd->cbpd_acpdColumns.Clear();
  for (INDEX i = 0; i < cb_acbiItems.Count(); i++) {
    CColumnPData cpd;
    cpd.cpd_idIdentifier = cb_acbiItems[i].cbi_idIdent;
    cpd.cpd_fSizeRatio = cb_acbiItems[i].cbi_fSizeRatio;
    ppd->cbpd_acpdColumns.Push(cpd);
  }
  guiNotifyPreservedDataChanged();
}

// Returns TRUE only when a ratio really changed. Stored entries without a matching column are
// ignored, and columns without an entry keep their ratio.
BOOL CColumnBar::LoadColumns() {
  const IDENT idPersistent = guiResolveNodeIdent(this);
  if (idPersistent.IsEmpty() || guiGetPreservedDataPrefs() == nullptr) return FALSE;
  auto *ppd = static_cast<CColumnBarPData *>(
      guiFindCustomData(guiGetPreservedDataHolder(), CColumnBarPData::mdGetStaticType(), idPersistent));
  if (ppd == nullptr) return FALSE;
  BOOL bChanged = FALSE;
  for (INDEX iStored = 0; iStored < ppd->cbpd_acpdColumns.Count(); iStored++) {
    const CColumnPData &cpd = ppd->cbpd_acpdColumns[iStored];
    for (INDEX i = 0; i < cb_acbiItems.Count(); i++) {
      if (cb_acbiItems[i].cbi_idIdent != cpd.cpd_idIdentifier) continue;
      // Stored data comes from a file: a negative ratio there is held at the minimum as well.
      const FLOAT fRatio = std::max(CB_MIN_RATIO, cpd.cpd_fSizeRatio);
      // Exact comparison works because stored ratios are plain copies. A bar that already has
      // these values is not laid out again and sends no event.
      if (cb_acbiItems[i].cbi_fSizeRatio != fRatio) {
        cb_acbiItems[i].cbi_fSizeRatio = fRatio;
        bChanged = TRUE;
      }
    }
  }
  if (bChanged) LayOutColumns();
  return bChanged;
}

INDEX CColumnBar::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Message.PersistendDataChanged")) LoadColumns();
  // Never taken: the announcement travels on to the other bars.
  return 0;
}

// Cuts the bar's strip out of the space left for the parent's content: a top bar of size 20 moves
// y0 from 0 to 20, a bottom bar moves y1 up by 20.
void CColumnBar::AdjustParentClientBox(Box2l &boxParentClient) {
  CBaseDecorator::AdjustParentClientBox(boxParentClient);
  switch (cb_gns) {
  case GNS_LEFT: boxParentClient.x0 += cb_slSize; break;
  case GNS_TOP: boxParentClient.y0 += cb_slSize; break;
  case GNS_RIGHT: boxParentClient.x1 -= cb_slSize; break;
  case GNS_BOTTOM: boxParentClient.y1 -= cb_slSize; break;
  default: break;
  }
}

Vector2l CColumnBar::CalculateLogicalSize(const Box2l &boxClient) {
  Vector2l v = CBaseDecorator::CalculateLogicalSize(boxClient);
  FLOAT fTotal = 0.0f;
  for (INDEX i = 0; i < cb_acbiItems.Count(); i++) fTotal += cb_acbiItems[i].cbi_fSizeRatio;
  // The columns may need more than the client width: ratios 0.5 and 0.75 in a client 400 wide give
  // 500. The base class's width is kept when it is larger.
  const SLONG slColumns = SLONG(fTotal * FLOAT(boxClient.GetWidth()));
  v.x = std::max(v.x, slColumns);
  return v;
}

BOOL CColumnBar::OnPaint(CDrawPort *pdp) {
  gfuBeginDrawPort(pdp, TRUE);
  gfuFillDrawPort(guiGetColor(IDENT("Color.Back_Normal")));
  gfuPopDrawPort();
  return TRUE;
}

IColumnBar *IColumnBar::Attach(IGuiNode *piParent, GNodeSide gns, SLONG slSize, IDENT idIdentifier) {
  IColumnBar *pi = guiCreateObjectOfClass<IColumnBar>(IDENT("Decorator.ColumnBar"));
  if (pi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiInitializeObject(pi);
  CGuiNode *pgn = pi->GetNode();
  guiPreInitializeNode(pgn);
  // The parent must be set before the clone-offset augment is attached, because the augment
  // subscribes to the parent the node has at that moment.
  pi->SetParent(piParent != nullptr ? piParent->GetNode() : nullptr);
  // Following neither axis until the side says which.
  guiAttachCloneOffsetAugment(pgn, FALSE, FALSE);
  pi->SetIdent(idIdentifier);
  // Side and size come after the augment, since UpdatePlacement also sets the augment's axes. Each
  // of the two calls docks the bar, and the second leaves it with both values in place.
  SetSide(pi, gns);
  SetSize(pi, slSize);
  guiInitializeNode(pgn);
  guiCompleteObject(pi);
  return pi;
}

// A missing parent, a missing child or a child of another class gives null without a report, so
// this can be used to test whether the bar exists.
IColumnBar *IColumnBar::Find(IGuiNode *piParent, IDENT idIdentifier) {
  CGuiNode *pgnParent = piParent != nullptr ? piParent->GetNode() : nullptr;
  if (pgnParent == nullptr) return nullptr;
  CGuiNode *pgn = guiFindChild(pgnParent, idIdentifier, 0);
  if (pgn == nullptr) return nullptr;
  IGuiObject *pgoi = guiGetNodeInterface(pgn);
  return guiIsOfClass(pgoi, IColumnBar::mdGetStaticType()) ? static_cast<IColumnBar *>(pgoi) : nullptr;
}

void IColumnBar::SetSide(IColumnBar *pi, GNodeSide gns) {
  CColumnBar *pcb = BarOf(pi);
  if (pcb == nullptr) return;
  pcb->cb_gns = gns;
  pcb->UpdatePlacement();
}

void IColumnBar::SetSize(IColumnBar *pi, SLONG slSize) {
  CColumnBar *pcb = BarOf(pi);
  if (pcb == nullptr) return;
  pcb->cb_slSize = slSize;
  pcb->UpdatePlacement();
}

// Appends the column to the right of the existing ones. Identifiers are not checked for
// duplicates: FindItem returns the first match, while a stored entry is applied to each column
// with that identifier.
void IColumnBar::AddItem(IColumnBar *pi, const CString &strCaption, IDENT idIcon, FLOAT fRatio, IDENT idIdent) {
  CColumnBar *pcb = BarOf(pi);
  if (pcb == nullptr) return;
  CColumnBarItem cbi;
  cbi.cbi_strCaption = strCaption;
  cbi.cbi_idIcon = idIcon;
  cbi.cbi_fSizeRatio = std::max(CB_MIN_RATIO, fRatio);
  cbi.cbi_idIdent = idIdent;
  // The label and the handle are made before the item is pushed, so LayOutColumns finds the new
  // column complete.
  cbi.cbi_hgnLabel = CreateHeaderLabel(pcb, strCaption);
  cbi.cbi_hgnExtender = CreateDragHandle(pcb);
  pcb->cb_acbiItems.Push(cbi);
  pcb->LayOutColumns();
}

INDEX IColumnBar::GetItemCount(IColumnBar *pi) {
  CColumnBar *pcb = BarOf(pi);
  return pcb != nullptr ? pcb->cb_acbiItems.Count() : 0;
}

INDEX IColumnBar::FindItem(IColumnBar *pi, IDENT idIdent) {
  CColumnBar *pcb = BarOf(pi);
  if (pcb == nullptr) return -1;
  for (INDEX i = 0; i < pcb->cb_acbiItems.Count(); i++) {
    if (pcb->cb_acbiItems[i].cbi_idIdent == idIdent) return i;
  }
  return -1;
}

SLONG IColumnBar::GetColumnWidth(IColumnBar *pi, IDENT idIdent, SLONG slTotal) {
  const INDEX i = FindItem(pi, idIdent);
  if (i < 0) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // FindItem succeeded, so the bar resolves here too. The fraction is cut off: 0.25 of 301 is
  // 75.25 and gives 75, so the widths together can fall short of the total by some pixels.
  return SLONG(FLOAT(slTotal) * BarOf(pi)->cb_acbiItems[i].cbi_fSizeRatio);
}

// The sum is not normalised: below 1 the columns leave space at the right, above 1 they reach
// beyond the client width. A bar that cannot be resolved gives 0.
FLOAT IColumnBar::GetTotalRatio(IColumnBar *pi) {
  CColumnBar *pcb = BarOf(pi);
  FLOAT fTotal = 0.0f;
  for (INDEX i = 0; pcb != nullptr && i < pcb->cb_acbiItems.Count(); i++) fTotal += pcb->cb_acbiItems[i].cbi_fSizeRatio;
  return fTotal;
}

// Appends in column order and does not clear the array, so the caller passes an empty one to get
// just this bar's identifiers.
void IColumnBar::GetColumnIdents(IColumnBar *pi, CStaticStackArray<IDENT> &aidOut) {
  CColumnBar *pcb = BarOf(pi);
  for (INDEX i = 0; pcb != nullptr && i < pcb->cb_acbiItems.Count(); i++) aidOut.Push(pcb->cb_acbiItems[i].cbi_idIdent);
}

// Call it after the AddItem calls; a column added later keeps the ratio it was given until the
// next load.
void IColumnBar::LoadColumns(IColumnBar *pi) {
  CColumnBar *pcb = BarOf(pi);
  if (pcb != nullptr) pcb->LoadColumns();
}

void guiRegisterColumnBar() {
  guiRegisterObjectKind(IDENT("Decorator.ColumnBar"), IDENT(), &CreateBar, &CreateBarInterface, &InitializeBar,
                        nullptr, &ClassInitBar);
}

// The automatic service start registers the kind, which IColumnBar::Attach needs to create a bar.
SVC_DECLARE_SERVICE(ColumnBar, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterColumnBar, nullptr);
