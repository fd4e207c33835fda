/*
 * Runs the modal preferences dialog: a section list, the page of the focused section and a row of
 * buttons. Registered sections are arranged into a tree by the slashes in their names; the tree is
 * sorted, flattened into pd_apptrEntries and mirrored row by row in the list, and focusing a row
 * shows that entry's page. The pages hang on the sections (ps_pgnEditor), which belong to the
 * preference holder's modules and not to the dialog, so DestroyEditors has to remove them when the
 * dialog ends. guiShowPreferencesDialog drives the whole course and ends it by saving the modules.
 */
#include "gui/dialogs/PreferencesDialog.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/ListControl.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/DataPath.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/Preferences.h"
#include "gui/core/SplitterNode.h"

#include <algorithm>

MD_MODULE("EngineGui");

namespace {

// A row of the section list: the record's name, indented by its depth.
class CPreferenceSectionCell : public CListControlSubItem {
  MD_DECLARE_CLASS(CPreferenceSectionCell)
public:
  CString psc_strName;
  INDEX psc_iDepth = 0;
  SLONG GetHeight() override { return 16; }
  // Paint starts the text at 2 plus the indent, so the constant 16 leaves 14 pixels after it. At
  // depth 2 the text starts at 26 and the cell is 40 pixels wider than the text.
  SLONG GetWidth() override { return 16 + psc_iDepth * INDENT + guiGetTextWidth(psc_strName, IDENT(FONT)); }
  BOOL Paint(CDrawPort *pdp) override {
    guiDrawText(pdp, 2 + psc_iDepth * INDENT, 1, IDENT(FONT), psc_strName, IDENT("Color.Text_Normal"), TRUE);
    return TRUE;
  }
  BOOL GetTypeAheadText(CString &strText) override {
    strText = psc_strName;
    return TRUE;
  }

  static constexpr SLONG INDENT = 12;
  static constexpr const char *FONT = "Font.Default_Normal";
};

} // namespace

MD_BEGIN_CLASS(CPreferenceSectionCell, CListControlSubItem, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CPreferencesDialog, CDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

constexpr SLONG BUTTON_WIDTH = 78;
constexpr SLONG BUTTON_GAP = 4;
constexpr SLONG BAR_HEIGHT = 32; // the buttons' strip at the bottom
// An edit is 20 pixels high, which leaves 2 pixels between two rows of edits.
constexpr SLONG ROW_HEIGHT = 22; // a row of the default page editor
// Three tenths of the width for the section list, as a legacy ratio coordinate: where the list ends when
// there is no splitter to tie it to.
constexpr SLONG LIST_RIGHT = 893000;

// The one dialog being shown, or null. The pointer holds no reference, so guiShowPreferencesDialog
// clears it after the modal loop and the destructor clears it if it still names the dying dialog.
CPreferencesDialog *&RunningDialog() {
  static CPreferencesDialog *s_ppd = nullptr;
  return s_ppd;
}

// A control of a kind made in the toolkit's order inside any node, styled as its type says before it is
// initialised (as the dialog's own controls are).
CBaseControl *MakeControl(const char *strKind, CGuiNode *pgnParent, const SLONG aslRect[4], IDENT idIdentifier) {
  IGuiObject *pgoi = guiCreateObject(IDENT(strKind));
  // The kind may be unknown or make something that is no control. An object of the wrong class is
  // destroyed again here, so callers only have to deal with null.
  CBaseControl *pbc = guiIsOfClass(pgoi, IBaseControl::mdGetStaticType()) ? guiGetControl(pgoi) : nullptr;
  if (pbc == nullptr) {
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiInitializeObject(pgoi);
  guiPreInitializeNode(pbc);
  guiSetParent(pbc, pgnParent);
  guiSetRelativeRect(pbc, guiRectFromLegacyValues(aslRect));
  guiSetNodeIdent(pbc, idIdentifier);
  pbc->ApplyStyle(IDENT(strKind));
  guiInitializeNode(pbc);
  guiCompleteObject(pgoi);
  return pbc;
}

// Records with children first, then by name without regard to case; each level below in the same way.
void SortRecords(CPreferenceTreeRecord &ptr) {
  CStaticStackArray<CPreferenceTreeRecord *> &a = ptr.ptr_apptrChildren;
  // The sort below takes the address of element 0, which an empty array does not have. This is
  // also where the recursion ends.
  if (a.Count() == 0) return;
  std::stable_sort(&a[0] + 0, &a[0] + a.Count(), [](CPreferenceTreeRecord *pA, CPreferenceTreeRecord *pB) {
    const BOOL bInnerA = pA->ptr_apptrChildren.Count() != 0;
    const BOOL bInnerB = pB->ptr_apptrChildren.Count() != 0;
    // Records with children count as 1 and leaves as 0, so the greater value sorts first; names
    // decide only between two records of the same sort.
    if (bInnerA != bInnerB) return bInnerA > bInnerB;
    return strCompareNoCase(pA->ptr_strName, pB->ptr_strName) < 0;
  });
  for (INDEX i = 0; i < a.Count(); i++) SortRecords(*a[i]);
}

// Finds the child by name without regard to case or appends a new one, so sections with a common
// first part share one record. The parent owns the new record and deletes it in its destructor.
CPreferenceTreeRecord *ChildNamed(CPreferenceTreeRecord &ptr, const CString &strName) {
  for (INDEX i = 0; i < ptr.ptr_apptrChildren.Count(); i++) {
    if (ptr.ptr_apptrChildren[i]->ptr_strName.EqualsNoCase(strName.ConstData())) return ptr.ptr_apptrChildren[i];
  }
  CPreferenceTreeRecord *pptr = memNew<CPreferenceTreeRecord>();
  pptr->ptr_strName = strName;
  pptr->ptr_pptrParent = &ptr;
  ptr.ptr_apptrChildren.Push(pptr);
  return pptr;
}

// Walks the name part by part and makes the records that are lacking. "Editor/Colors" has its
// slash at 6: the first pass enters "Editor" and moves iStart to 7, the second finds no slash,
// enters "Colors" and stops. Only the last record gets the section; "Editor" stays a plain heading
// unless a section of that name exists. A later section with the same path takes the place of the
// earlier one.
void EnterSection(CPreferenceTreeRecord &ptrRoot, CPreferenceSection *pps) {
  const std::string strPath = pps->ps_idPreferenceName.ConstData();
  CPreferenceTreeRecord *pptr = &ptrRoot;
  size_t iStart = 0;
  for (;;) {
    const size_t iSlash = strPath.find('/', iStart);
    const std::string strPart = strPath.substr(iStart, iSlash == std::string::npos ? std::string::npos : iSlash - iStart);
    pptr = ChildNamed(*pptr, CString(strPart.c_str()));
    if (iSlash == std::string::npos) break;
    iStart = iSlash + 1;
  }
  pptr->ptr_ppsSection = pps;
}

// The list's entries depth first in sorted order.
void Flatten(CPreferenceTreeRecord &ptr, INDEX iDepth, CStaticStackArray<CPreferenceTreeRecord *> &apptr,
             CStaticStackArray<INDEX> &aiDepths) {
  // The root itself gets no entry. Both arrays grow together, so an index means the same record in
  // each: a root with A, its child B, and then C gives A, B, C with depths 0, 1, 0.
  for (INDEX i = 0; i < ptr.ptr_apptrChildren.Count(); i++) {
    apptr.Push(ptr.ptr_apptrChildren[i]);
    aiDepths.Push(iDepth);
    Flatten(*ptr.ptr_apptrChildren[i], iDepth + 1, apptr, aiDepths);
  }
}

INDEX OnSectionFocused(void *pContext, CGuiObject *) {
  CPreferencesDialog *ppd = static_cast<CPreferencesDialog *>(pContext);
  if (ppd->pd_plcSections == nullptr) return 0;
  // The focused row is used directly as an index into pd_apptrEntries, which holds because
  // FillSections adds one row per entry in the same order. Rows in any other order would bring up
  // the wrong page.
  ppd->ShowEntry(ppd->pd_plcSections->lst_iFocused);
  return 0;
}

// The context is taken as a CDialog first and narrowed only after the class test. For any other
// dialog the result is null, and the command functions answer 0 without acting.
CPreferencesDialog *CommandDialog(void *pContext) {
  CDialog *pdlg = static_cast<CDialog *>(pContext);
  return guiIsOfClass(pdlg, CPreferencesDialog::md_pdtClassType) ? static_cast<CPreferencesDialog *>(pdlg) : nullptr;
}

INDEX ExecuteResetToDefaults(void *pContext) {
  CPreferencesDialog *ppd = CommandDialog(pContext);
  if (ppd == nullptr) return 0;
  ppd->ResetCurrentPage();
  return 1;
}

INDEX ExecuteReject(void *pContext) {
  CPreferencesDialog *ppd = CommandDialog(pContext);
  if (ppd == nullptr) return 0;
  ppd->Reject();
  return 1;
}

INDEX ExecuteOpenPreferences(void *) {
  guiShowPreferencesDialog();
  return 1;
}

} // namespace

// Deletes the records below, each of which deletes its own children in turn. The sections they
// point to are left alone, since they belong to the holder's modules.
CPreferenceTreeRecord::~CPreferenceTreeRecord() {
  for (INDEX i = 0; i < ptr_apptrChildren.Count(); i++) memDelete(ptr_apptrChildren[i]);
}

// Adds to whatever the root already holds, so a caller who wants a fresh tree empties it first.
// Sorting waits until all modules are entered, because new records are appended in the order in
// which they are met.
void guiBuildPreferenceTree(CPreferenceTreeRecord &ptrRoot) {
  CPreferenceHolder *pph = guiGetPreferenceHolder();
  if (pph == nullptr) return;
  for (INDEX iModule = 0; iModule < pph->ph_cmpModules.Count(); iModule++) {
    CModulePreferences *pmp = pph->ph_cmpModules[iModule];
    for (INDEX i = 0; i < pmp->mp_cpsSections.Count(); i++) {
      CPreferenceSection *pps = pmp->mp_cpsSections[i];
      // A section that no page of this run registered has nobody to edit it; it is kept and saved as read.
      if (!pps->ps_bRegistered) {
        conTrace("Can't show '%1' preferences\n", pps->ps_idPreferenceName.ConstData());
        continue;
      }
      EnterSection(ptrRoot, pps);
    }
  }
  SortRecords(ptrRoot);
}

void guiFillDefaultPreferencePage(CPreferenceSection *pps, CGuiNode *pgnParent) {
  if (pps == nullptr || pgnParent == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const CDataPath dpObject(&pps->ps_pssSource);
  CStaticStackArray<CDataPath *> apdp;
  dpObject.GetVisibleChildren(apdp);
  SLONG slTop = 4;
  for (INDEX i = 0; i < apdp.Count(); i++) {
    const CDataPath &dp = *apdp[i];
    const CMetaPointer mp = dp.Resolve(0);
    if (!mp.IsValid()) continue;
    // The last element of the path is the member itself. Its editor name labels the row, and the
    // code name steps in when that is empty.
    const CDataPathElement &dpe = dp.dp_adpeElements[dp.GetElementCount() - 1];
    const CString strLabel = dpe.dpe_strEditorName.Length() != 0 ? dpe.dpe_strEditorName : dpe.dpe_strCodeName;
    const std::string strType = mp.mp_pdtDataType->GetNameText();
    if (strType == "BOOL") {
      const SLONG aslBox[4] = {4, slTop, 300000 - 4, slTop + 18};
      CBaseControl *pbc = MakeControl("Control.CheckBox", pgnParent, aslBox, IDENT());
      if (pbc == nullptr) continue;
      pbc->SetCaption(strLabel);
      pbc->SetDataPath(dp, strLabel);
    } else if (strType == "INDEX" || strType == "SLONG" || strType == "ULONG" || strType == "FLOAT" ||
               strType == "CString" || strType == "IDENT") {
      const SLONG aslLabel[4] = {4, slTop + 2, 895000, slTop + 18};
      const SLONG aslEdit[4] = {895000, slTop, 300000 - 4, slTop + 20};
      CBaseControl *pbcLabel = MakeControl("Control.Label", pgnParent, aslLabel, IDENT());
      if (pbcLabel != nullptr) pbcLabel->SetCaption(strLabel);
      CBaseControl *pbc = MakeControl("Control.TextBox_SL", pgnParent, aslEdit, IDENT());
      if (pbc == nullptr) continue;
      pbc->SetDataPath(dp, strLabel);
    } else {
      // A member of any other type gets no row. It skips the step of slTop as well, so it leaves
      // no gap: the rows made stand at 4, 26, 48 and so on.
      continue;
    }
    slTop += ROW_HEIGHT;
  }
  // The array of paths has to be given back here, so the loop passes over a member with continue
  // and must not return early.
  guiDeleteDataPathArray(apdp);
}

CPreferencesDialog::CPreferencesDialog() { pd_apptrEntries.ssa_ctGrowStep = 16; }

CPreferencesDialog::~CPreferencesDialog() {
  if (RunningDialog() == this) RunningDialog() = nullptr;
}

// The order matters: the command handler exists before commands are registered on it, and the list
// and the page holder are made before FillSections puts rows and pages into them. If the list, the
// splitter or the holder can't be made, the dialog still comes up without it.
BOOL CPreferencesDialog::CreateControls() {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) return FALSE;
  CreateCommandHandler(IDENT("CommandHandler.PreferencesDialog"));
  RegisterCommand("Command.ResetToDefaults", "Reset active preferences to default values", &ExecuteResetToDefaults,
                  nullptr);
  RegisterCommand("Command.Reject2", "", &ExecuteReject, nullptr);
  BindShortcut("Command.ResetToDefaults", 0x23, CAE_DIRECT_KEYPRESS);

  // The list and the pages share the width by a splitter that the user drags and that remembers its ratio; the
  // list ends at the bar's left side and the pages begin at its right side.
  ISplitterNode *pisn = guiCreateSplitter(pgnHost, 0.3f, GND_HORIZONTAL, IDENT("Ident.PreferencesSplitter"));
  if (pisn != nullptr) ISplitterNode::RestoreRatio(pisn);
  CGuiNode *pgnSplitter = pisn != nullptr ? pisn->GetNode() : nullptr;
  const SLONG aslList[4] = {4, 4, LIST_RIGHT, 300000 - BAR_HEIGHT};
  IBaseControl *pibcList = CreateControl(IDENT("Control.List"), aslList, IDENT("PreferencesDialog.SectionTreeControl"));
  pd_plcSections = guiGetListControl(pibcList);
  if (pd_plcSections != nullptr && pgnSplitter != nullptr) {
    CGNodeRect rcList = guiRectFromLegacyValues(aslList);
    rcList.SetRight(CGNCTarget(pgnSplitter, GNS_LEFT, 0));
    guiSetRelativeRect(pd_plcSections, rcList);
  }
  if (pd_plcSections != nullptr) {
    pd_plcSections->AddColumn("Sections", 1.0f, TRUE, TRUE, TRUE, -1, TRUE, TRUE);
    guiSubscribeEvent(pd_plcSections, IDENT("Focus changed"), this, &OnSectionFocused, "CPreferencesDialog");
  }
  const SLONG aslPages[4] = {LIST_RIGHT + 0, 4, 300000 - 4, 300000 - BAR_HEIGHT};
  CGNodeRect rcPages = guiRectFromLegacyValues(aslPages);
  if (pgnSplitter != nullptr) rcPages.SetLeft(CGNCTarget(pgnSplitter, GNS_RIGHT, 0));
  IHolderControl *pihcPages = guiCreateHolderControl(pgnHost, rcPages, IDENT());
  // Null here keeps FillSections from making pages; the list is filled even so.
  pd_pgnPages = pihcPages != nullptr ? pihcPages->GetNode() : nullptr;

  // The buttons at the bottom right, Help last.
  struct Button {
    const char *strCaption;
    const char *strCommand;
  };
  const Button abtn[] = {{"OK", "Command.Accept"},
                         {"Cancel", "Command.Reject2"},
                         {"Default", "Command.ResetToDefaults"},
                         {"Help", nullptr}};
  const INDEX ctButtons = INDEX(sizeof(abtn) / sizeof(abtn[0]));
  for (INDEX i = 0; i < ctButtons; i++) {
    // Counts from the right edge, so the last button gets the smallest distance. With four
    // buttons, Help (i = 3) ends 4 pixels from the edge and OK (i = 0) ends 4 + 3 * 82 = 250
    // pixels from it.
    const SLONG slRight = BUTTON_GAP + (ctButtons - 1 - i) * (BUTTON_WIDTH + BUTTON_GAP);
    const SLONG aslButton[4] = {300000 - (slRight + BUTTON_WIDTH), 300000 - (BAR_HEIGHT - 4), 300000 - slRight,
                                300000 - 6};
    CBaseControl *pbc = guiGetControl(CreateControl(IDENT("Control.Button"), aslButton, IDENT()));
    if (pbc == nullptr) continue;
    pbc->SetCaption(abtn[i].strCaption);
    if (abtn[i].strCommand != nullptr) pbc->SetCommand(IDENT(abtn[i].strCommand), "");
    else guiDisableNode(pbc);
  }

  FillSections();

  // Modules that could not be read completely are not written over until the user says so.
  INDEX ctUnresolved = 0;
  CPreferenceHolder *pph = guiGetPreferenceHolder();
  for (INDEX i = 0; pph != nullptr && i < pph->ph_cmpModules.Count(); i++) {
    if (pph->ph_cmpModules[i]->mp_bUnresolved) ctUnresolved++;
  }
  if (ctUnresolved > 0) {
    IGuiNode *pinHost = guiGetNodeInterface(pgnHost);
    IHolderDecorator *pihd = IHolderDecorator::Attach(pinHost, GNS_BOTTOM, 18, IDENT("PreferencesDialog.Unresolved"));
    CGuiNode *pgnStrip = pihd != nullptr ? pihd->GetNode() : nullptr;
    if (pgnStrip != nullptr) {
      IBorderDecorator::Attach(guiGetNodeInterface(pgnStrip), IDENT("Thin3DBorder"), FALSE, IDENT());
      const SLONG aslLabel[4] = {4, 1, 300000 - 4, 300000 - 1};
      CBaseControl *pbc = MakeControl("Control.Label", pgnStrip, aslLabel, IDENT());
      CString strText;
      strText.PrintF("There is %1 unresolved module(s).", ctUnresolved);
      if (pbc != nullptr) pbc->SetCaption(strText);
    }
  }
  return TRUE;
}

// Builds the tree, the entries and the rows anew, but makes a page only for a section that has
// none. To get fresh pages, call DestroyEditors first, as ResetCurrentPage does.
void CPreferencesDialog::FillSections() {
  for (INDEX i = pd_ptrRoot.ptr_apptrChildren.Count() - 1; i >= 0; i--) memDelete(pd_ptrRoot.ptr_apptrChildren[i]);
  // The records were deleted just above, so the array has to be emptied before the root's
  // destructor could delete them again. pd_apptrEntries points to the same records and is emptied
  // for that reason too.
  pd_ptrRoot.ptr_apptrChildren.Clear();
  pd_apptrEntries.Clear();
  guiBuildPreferenceTree(pd_ptrRoot);
  CStaticStackArray<INDEX> aiDepths;
  Flatten(pd_ptrRoot, 0, pd_apptrEntries, aiDepths);
  if (pd_plcSections != nullptr) pd_plcSections->RemoveAllItems();
  INDEX iFirstPage = -1;
  for (INDEX i = 0; i < pd_apptrEntries.Count(); i++) {
    CPreferenceTreeRecord *pptr = pd_apptrEntries[i];
    if (pd_plcSections != nullptr) {
      CListControlItem *plci = memNew<CListControlItem>();
      plci->lci_iUserIndex = i;
      CPreferenceSectionCell *pcell = memNew<CPreferenceSectionCell>();
      pcell->psc_strName = pptr->ptr_strName;
      pcell->psc_iDepth = aiDepths[i];
      plci->AddSubItem(0, pcell);
      pd_plcSections->AddItem(plci, FALSE, FALSE);
    }
    CPreferenceSection *pps = pptr->ptr_ppsSection;
    // A heading without a section has a row but no page. It is passed over for iFirstPage as well,
    // so the dialog opens on the first entry that has something to edit.
    if (pps == nullptr || pd_pgnPages == nullptr) continue;
    if (iFirstPage < 0) iFirstPage = i;
    if (pps->ps_pgnEditor != nullptr) continue;
    const SLONG aslPage[4] = {4, 0, 300000, 300000};
    CBaseControl *pbcPage = MakeControl("Control.Holder", pd_pgnPages, aslPage, IDENT());
    if (pbcPage == nullptr) continue;
    if (pps->ps_pfEditor != nullptr) pps->ps_pfEditor(pps, pbcPage);
    else guiFillDefaultPreferencePage(pps, pbcPage);
    // Each new page starts hidden, and ShowEntry brings up the one that is wanted. Without this
    // all the pages would lie over each other in the holder.
    guiHideNode(pbcPage);
    pps->ps_pgnEditor = pbcPage;
  }
  if (pd_plcSections != nullptr) {
    pd_plcSections->RelayoutItems();
    // The first page shows at once rather than an empty pane.
    if (iFirstPage >= 0) pd_plcSections->SetFocusedItem(iFirstPage, FALSE, TRUE);
    guiInvalidateNodeLayoutLegacy(pd_plcSections);
  }
  // Called directly as well, so that the first page shows even without a list. If the focus change
  // has already shown it, this second call changes nothing.
  if (iFirstPage >= 0) ShowEntry(iFirstPage);
}

void CPreferencesDialog::ShowEntry(INDEX iEntry) {
  CPreferenceSection *ppsNew = nullptr;
  // An index out of range, such as -1 for no focus, and a heading without a section both leave
  // ppsNew null: the current page is hidden and the pane stays empty.
  if (iEntry >= 0 && iEntry < pd_apptrEntries.Count()) ppsNew = pd_apptrEntries[iEntry]->ptr_ppsSection;
  if (pd_ppsCurrent != nullptr && pd_ppsCurrent != ppsNew && pd_ppsCurrent->ps_pgnEditor != nullptr) {
    guiHideNode(pd_ppsCurrent->ps_pgnEditor);
  }
  pd_ppsCurrent = ppsNew;
  if (ppsNew != nullptr && ppsNew->ps_pgnEditor != nullptr && guiIsNodeHidden(ppsNew->ps_pgnEditor)) {
    guiShowNode(ppsNew->ps_pgnEditor);
  }
}

void CPreferencesDialog::ResetCurrentPage() {
  if (pd_ppsCurrent == nullptr) return;
  // DestroyEditors sets pd_ppsCurrent to null and FillSections deletes the tree records, so the
  // section pointer is kept here and looked up again afterwards. This relies on the reset keeping
  // the section object itself.
  CPreferenceSection *pps = pd_ppsCurrent;
  guiResetPreferencePage(pps->ps_idPreferenceName);
  // The pages are made anew, so that every control shows the defaults; the reset page stays in front.
  DestroyEditors();
  FillSections();
  for (INDEX i = 0; i < pd_apptrEntries.Count(); i++) {
    if (pd_apptrEntries[i]->ptr_ppsSection != pps) continue;
    if (pd_plcSections != nullptr) pd_plcSections->SetFocusedItem(i, FALSE, TRUE);
    ShowEntry(i);
  }
}

void CPreferencesDialog::DestroyEditors() {
  // Goes through the holder's modules rather than the dialog's entries, so pages are found
  // whatever state the tree is in.
  CPreferenceHolder *pph = guiGetPreferenceHolder();
  for (INDEX iModule = 0; pph != nullptr && iModule < pph->ph_cmpModules.Count(); iModule++) {
    CModulePreferences *pmp = pph->ph_cmpModules[iModule];
    for (INDEX i = 0; i < pmp->mp_cpsSections.Count(); i++) {
      CPreferenceSection *pps = pmp->mp_cpsSections[i];
      if (pps->ps_pgnEditor == nullptr) continue;
      // A page that is already being destroyed, for instance together with its host, must not be
      // destroyed a second time; its pointer is cleared either way.
      if (!CGuiObject::IsTerminating(pps->ps_pgnEditor)) guiDestroyNode(pps->ps_pgnEditor);
      pps->ps_pgnEditor = nullptr;
    }
  }
  pd_ppsCurrent = nullptr;
}

// Both answers run the same step and pass on its result. Nothing here puts old values back on a
// reject, and OnDialogEnded saves after either one.
BOOL CPreferencesDialog::OnAccept() { return guiResolveFaultyPreferences(); }
BOOL CPreferencesDialog::OnReject() { return guiResolveFaultyPreferences(); }

BOOL CPreferencesDialog::OnDialogEnded() {
  // The flag is set before the work begins, so a second call, or one made while the pages are
  // being destroyed, returns at once and the modules are saved once per dialog.
  if (pd_bClosed) return TRUE;
  pd_bClosed = TRUE;
  DestroyEditors();
  guiSaveAllPreferences();
  return TRUE;
}

CPreferencesDialog *guiGetRunningPreferencesDialog() { return RunningDialog(); }

void guiShowPreferencesDialog() {
  // Only one dialog runs at a time: giving the command again brings the open one forward instead
  // of starting a second modal loop.
  if (RunningDialog() != nullptr) {
    RunningDialog()->Activate();
    return;
  }
  CPreferencesDialog *ppd = memNew<CPreferencesDialog>();
  // This reference keeps the dialog alive after DoModal returns, because OnDialogEnded is still
  // called on it; the Release at the end gives it back.
  CSmartObject::AddRef(ppd);
  Box2l box;
  guiGetCenteredBox(box, 600, 500);
  if (ppd->Create(CGNodeRect(box), "Preferences", IDENT("Ident.PreferencesDialog"), 0x1271, IDENT("Panel.Base"),
                  nullptr) != nullptr) {
    // Set only once Create has succeeded, so a dialog that never came up is not taken for a
    // running one.
    RunningDialog() = ppd;
    ppd->Activate();
    ppd->DoModal();
    RunningDialog() = nullptr;
  }
  // However it ended (its host closed by the window too), the pages go and the modules are saved.
  ppd->OnDialogEnded();
  CSmartObject::Release(ppd);
}

namespace {

void StartPrefDialog() {
  // The command goes on the global handler because it has to work while no preferences dialog
  // exists; the dialog's own commands are registered on its own handler in CreateControls.
  CCommandHandler *pch = guiGetGlobalCommandHandler();
  CCommandHandler::RegisterCommand(pch, "Command.OpenPreferences", "Show preferences dialog", &ExecuteOpenPreferences,
                                   nullptr);
  CCommandHandler::BindShortcut(pch, "Command.OpenPreferences", "", 0x80000029, CAE_DIRECT_KEYPRESS, nullptr);
}

} // namespace

SVC_DECLARE_SERVICE(PrefDialog, EngineGUI, 10, 100, SST_AUTOMATIC, StartPrefDialog, nullptr);
