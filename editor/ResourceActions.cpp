/*
 * Puts the editor's actions and info tip for resources within reach of the menus. A static
 * initialiser hands the registration function to the GUI's start list. When that runs, it ties the
 * tip builder and nine menu entries to the resource class, so a menu choice passes through a thin
 * wrapper into one of the public handlers. Each handler first turns the meta pointer into a
 * resource through one shared check and stops if that yields null. The handlers keep no state
 * between calls.
 */
#include "editor/ResourceActions.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/StaticStackArray.h"
#include "core/io/FileSystem.h"
#include "core/meta/ObjectClipboard.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Resource.h"
#include "editor/DocumentOpening.h"
#include "editor/DocumentPanel.h"
#include "editor/SourceControl.h"
#include "gui/augments/InfoTips.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/controls/LabelControl.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiObject.h"

namespace {

// The resource behind the pointer, or null (unreported: each caller reports at its own site).
CResource *AsResource(const CMetaPointer &mp) {
  // Validity is tested first because the type is read next. The class test is what makes the cast
  // below legal: mp_pObject carries no class of its own, so a wrong type would be read as a
  // resource.
  if (!mp.IsValid() || !mdtIsDerivedFrom(mp.mp_pdtDataType, CResource::md_pdtClassType)) return nullptr;
  return static_cast<CResource *>(mp.mp_pObject);
}

// The caption goes through the controls' own setter: a tip's rows need no caption hook of the tips' layer.
void AddCentredRow(CInfoTipData *pitd, const CString &strText) {
  CGuiNode *pgn = CInfoTipData::AddControl(pitd, IDENT("Control.Label"), -1, -1);
  if (pgn == nullptr) return;
  IGuiObject *pgoi = CGuiObject::GetInterface(pgn);
  guiSetControlCaption(pgoi, strText);
  guiLabelSetAlignment(pgoi, LTA_CENTER);
}

// The meta-function forms of the handlers: one per command word, as the menus call them with the object alone.
template <const char *strCommand> void RunPerforceAction(const CMetaPointer &mp, void *) {
  // The command word is a template argument because a menu callback receives just the object and
  // an unused pointer. Each word therefore gets a function of its own, whose address can be
  // registered.
  guiRunPerforceOnResource(strCommand, mp);
}
BOOL CanRunPerforceAction(const CMetaPointer &mp, void *) { return guiCanRunPerforceOnResource(mp); }
void OpenInDocumentAction(const CMetaPointer &mp, void *) { guiOpenResourceInDocument(mp); }
void CopyPathAction(const CMetaPointer &mp, void *) { guiCopyResourcePath(mp); }

// A string literal cannot be a template argument, so each word is a named array with static
// storage. The array's address picks the instance of RunPerforceAction.
constexpr char EDIT[] = "edit";
constexpr char ADD[] = "add";
constexpr char DELETE[] = "delete";
constexpr char SYNC[] = "sync";
constexpr char REVERT[] = "revert";
constexpr char SUBMIT[] = "submit";
constexpr char FSTAT[] = "fstat";

// The variable exists for its initialiser: the comma expression makes the call while statics are
// constructed and then yields true. Nothing is registered with the menus at that moment; the
// function is just queued for the start.
[[maybe_unused]] const bool g_bStartRegistration = (guiAddStartRegistration(&guiRegisterResourceActions, TRUE), true);

} // namespace

BOOL guiCanRunPerforceOnResource(const CMetaPointer &mpObject) {
  CResource *pres = AsResource(mpObject);
  if (pres == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return pres->IsDefaultResource();
}

void guiRunPerforceOnResource(const CString &strCommand, const CMetaPointer &mpObject) {
  CResource *pres = AsResource(mpObject);
  if (pres == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The menu entries already ask guiCanRunPerforceOnResource, but this function is public and can
  // be called without that question, so the condition is tested again before a command touches the
  // whole file.
  if (!pres->IsDefaultResource()) {
    conWarning("This is not default resource.\n");
    return;
  }
  CStaticStackArray<CString> astrFiles;
  astrFiles.Push(filGetSystemPath(pres->GetFileName()));
  guiRunPerforceCommand(strCommand, astrFiles, TRUE);
}

void guiOpenResourceInDocument(const CMetaPointer &mpObject) {
  CResource *pres = AsResource(mpObject);
  if (pres == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  IDocumentPanel *pidp = guiOpenResourceDocument(pres, IDENT(), nullptr);
  if (pidp != nullptr) pidp->Activate();
}

void guiCopyResourcePath(const CMetaPointer &mpObject) {
  CResource *pres = AsResource(mpObject);
  if (pres == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // This test comes before the string is created, so a refused copy ends before the clipboard
  // call.
  if (!pres->IsInFile()) {
    conWarning("The resource belongs to no file: there is no path to copy.\n");
    return;
  }
  CDataType *pdtString = mdtFindTypeByName("CString");
  const CMetaPointer mpPath = mdtCreateValue(pdtString);
  // The new value is checked before the assignment below writes through its pointer.
  if (!mpPath.IsValid()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  *static_cast<CString *>(mpPath.mp_pObject) = filGetSystemPath(pres->GetFileName());
  objSetClipboardObject(pdtString, mpPath.mp_pObject);
}

void guiBuildResourceInfoTip(const CMetaPointer &mpObject, CInfoTipData *pitd) {
  CResource *pres = AsResource(mpObject);
  if (pres == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const CString strClass = pres->mdGetDataType()->GetNameText();
  const CString strName = pres->GetName();
  const BOOL bInFile = pres->IsInFile();
  // A resource named Wood gives the prefix "'Wood' - ", so its second row reads "'Wood' - " and
  // then the file name. An empty name gives an empty prefix, so no stray quotes or dash appear.
  const CString strPrefix = strName.Length() > 0 ? strPrintF("'%1' - ", strName) : CString();
  const char *strKind = bInFile ? " (Shared)" : " (Local)";
  AddCentredRow(pitd, strPrintF("%1%2 - %3 ref(s)", strClass, strKind, INDEX(pres->so_slReferences)));
  if (bInFile) AddCentredRow(pitd, strPrintF("%1%2", strPrefix, pres->GetFileName()));
}

void guiRegisterResourceActions() {
  CDataType *pdtResource = CResource::md_pdtClassType;
  guiRegisterInfoTipFiller(pdtResource, &guiBuildResourceInfoTip);
  guiRegisterMetaFunction(pdtResource, "&Open in document", &OpenInDocumentAction, nullptr);
  guiRegisterMetaFunction(pdtResource, "&Copy path", &CopyPathAction, nullptr);
  // The label and the command word are independent: "P4 &properties", for example, runs fstat. The
  // source-control entries pass an enabling function, while the two entries above pass null in
  // that place.
  guiRegisterMetaFunction(pdtResource, "P4 open for &edit", &RunPerforceAction<EDIT>, &CanRunPerforceAction);
  guiRegisterMetaFunction(pdtResource, "P4 open for &add", &RunPerforceAction<ADD>, &CanRunPerforceAction);
  guiRegisterMetaFunction(pdtResource, "P4 open for &delete", &RunPerforceAction<DELETE>, &CanRunPerforceAction);
  guiRegisterMetaFunction(pdtResource, "P4 &sync to head revision", &RunPerforceAction<SYNC>,
                          &CanRunPerforceAction);
  guiRegisterMetaFunction(pdtResource, "P4 &revert", &RunPerforceAction<REVERT>, &CanRunPerforceAction);
  guiRegisterMetaFunction(pdtResource, "P4 &submit", &RunPerforceAction<SUBMIT>, &CanRunPerforceAction);
  guiRegisterMetaFunction(pdtResource, "P4 &properties", &RunPerforceAction<FSTAT>, &CanRunPerforceAction);
}
