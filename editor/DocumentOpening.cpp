/*
 * Turns a file, a loaded resource or a bare document type into a document panel, and hangs the
 * open and create commands on the GUI. The public functions settle the parent, look for a panel
 * already showing the same thing when something existing is opened, settle the type, and pass
 * MakePanel a small function that does the loading. MakePanel builds the panel, puts it under its
 * parent, loads it and destroys it again on failure. Commands, shell-open, recent files and the
 * standard group reach the same functions through thin adapters, which a start registration
 * installs.
 */
#include "editor/DocumentOpening.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/io/FileSystem.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/Variant.h"
#include "editor/DocumentGroup.h"
#include "editor/DocumentPanel.h"
#include "editor/DocumentTypes.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/ResourceFileSaving.h"
#include "gui/core/ResourceMasks.h"
#include "gui/core/SkinRegistries.h"
#include "gui/panels/MDIPanel.h"
#include "gui/panels/MenuPanel.h"

#include <strings.h>

#include <string>

namespace {

// Key codes: the key number in the low bits, Ctrl in bit 31.
constexpr ULONG KC_CTRL = 0x80000000UL, KC_O = 40;

// The parent a new panel goes under: the given one, else the MDI panel's node; null, reported, without both.
CGuiNode *ParentOrMDI(CGuiNode *pgnParent) {
  if (pgnParent != nullptr) return pgnParent;
  IMDIPanel *pimdi = guiGetMDIPanel();
  if (pimdi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pimdi->GetNode();
}

// The node's MDI interface when it is an MDI panel, else null.
IMDIPanel *AsMDIPanel(CGuiNode *pgn) {
  IGuiObject *pgoi = CGuiObject::GetInterface(pgn);
  return guiIsOfClass(pgoi, IMDIPanel::mdGetStaticType()) ? static_cast<IMDIPanel *>(pgoi) : nullptr;
}

// A parent that is no MDI panel gives an empty list, so the callers find nothing to reuse there
// and make a new panel even if the MDI panel already shows the file.
CStaticStackArray<IDocumentPanel *> DocumentsOf(CGuiNode *pgnParent) {
  CStaticStackArray<IDocumentPanel *> apidp;
  if (IMDIPanel *pimdi = AsMDIPanel(pgnParent)) pimdi->GetDocuments(apidp);
  return apidp;
}

// Makes a panel of the type under the parent, loads it with the function and initialises it. A failed or
// throwing load leaves no panel: it is destroyed and null is answered.
template <class FLoad>
IDocumentPanel *MakePanel(IDENT idType, CGuiNode *pgnParent, const CString &strWhat, FLoad fLoad) {
  // A type without a panel kind takes the same path as a kind that can't be created: both are
  // reported and answer null.
  const IDENT idKind = guiGetDocumentPanelClass(idType);
  IGuiObject *pgoi = idKind != IDENT() ? guiCreateObject(idKind) : nullptr;
  if (pgoi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // The static_cast below is valid only for a document panel, so an object of another kind is
  // destroyed here, where it would otherwise be left without a user.
  if (!guiIsOfClass(pgoi, IDocumentPanel::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    guiDestroyObject(pgoi);
    return nullptr;
  }
  IDocumentPanel *pidp = static_cast<IDocumentPanel *>(pgoi);
  // The node gets its parent, its full-size rectangle and its initialisation before the load
  // begins, so the panel is already in place while a long load runs. Until Initialize succeeds it
  // paints a waiting text and ignores input.
  guiInitializeObject(pgoi);
  CGuiNode *pgn = pidp->GetNode();
  guiPreInitializeNode(pgn);
  guiSetParent(pgn, pgnParent);
  guiSetRelativeRect(pgn, gnrFull());
  guiInitializeNode(pgn);
  BOOL bLoaded = FALSE;
  try {
    // Initialize runs only after a load that answered TRUE, and it sets the panel's initialized
    // flag. Either one answering FALSE counts as a failed load.
    bLoaded = fLoad(pidp) && pidp->Initialize();
  } catch (const CException &e) {
    conError("Can't open %1 as a document of type '%2': %3\n", strWhat, idType.ConstData(), e.GetMessage());
    bLoaded = FALSE;
  }
  // Completion also runs after a failed load, and before the destruction below, so both outcomes
  // go through the same creation steps.
  guiCompleteObject(pgoi);
  if (!bLoaded) {
    guiDestroyObject(pgoi);
    return nullptr;
  }
  return pidp;
}

// Compares the names as they are written: "Data/A.txt" matches "data/a.TXT", but another spelling
// of the same path, such as "Data/./A.txt", does not.
BOOL SameFileName(const CString &strA, const CString &strB) {
  return strcasecmp(strA.ConstData(), strB.ConstData()) == 0;
}

// ---- Commands ----

// The string of argument 0; FALSE, reported, when it is missing or (with bNonEmpty) empty.
BOOL StringArgument(CString &str, BOOL bNonEmpty) {
  // The count is asked first, so argument 0 is read only when there is one. guiCmdArgsOK comes
  // after the read because it judges that read too.
  const BOOL bPresent = guiGetCmdArgCount() >= 1;
  str = bPresent ? guiGetCmdArgString(0) : CString();
  const BOOL bOK = guiCmdArgsOK() && bPresent && (!bNonEmpty || str.Length() > 0);
  if (!bOK) DBG_CODEGUARD_ONCE();
  return bOK;
}

// Without a new-document dialog of its own, this module leaves "Command.CreateAnyDocument" to the module that
// has one.
INDEX CmdBrowseAnyDocument(void *) {
  guiBrowseAndOpenDocuments(IDENT(), nullptr);
  return TRUE;
}

// The result tells whether the argument was usable, not whether the file opened: a file that fails
// to open still gives TRUE.
INDEX CmdOpenDocument(void *) {
  CString strFile;
  if (!StringArgument(strFile, TRUE)) return FALSE;
  if (IDocumentPanel *pidp = guiOpenDocument(VirtualResource(strFile, ""), IDENT(), nullptr)) pidp->Activate();
  return TRUE;
}

// An empty type string is let through here and left to guiCreateDocument. Unlike the open command,
// this one does not call Activate on the new panel.
INDEX CmdCreateExactDocument(void *) {
  CString strType;
  if (!StringArgument(strType, FALSE)) return FALSE;
  guiCreateDocument(IDENT(strType.ConstData()), nullptr);
  return TRUE;
}

INDEX CmdBrowseExactDocument(void *) {
  CString strType;
  if (!StringArgument(strType, FALSE)) return FALSE;
  guiBrowseAndOpenDocuments(IDENT(strType.ConstData()), nullptr);
  return TRUE;
}

INDEX AlwaysEnabled(void *) { return TRUE; }

// What shell-open and the recent files call: open and activate.
BOOL OpenAndActivate(const VirtualResource &vr) {
  IDocumentPanel *pidp = guiOpenDocument(vr, IDENT(), nullptr);
  if (pidp != nullptr) pidp->Activate();
  return pidp != nullptr;
}

// Adapts guiCreateDocument to the FCreateDocument signature, which returns nothing, so the
// standard group does not learn whether a panel was made.
void CreateForGroup(IDENT idType, CGuiNode *pgnParent) { guiCreateDocument(idType, pgnParent); }

// The menu arrives as a plain GUI object. Its interface is checked to be a menu panel before the
// cast, and anything else is reported and left unfilled.
void FillAppWindowMenu(ULONG, CGuiObject *pgoMenu) {
  IGuiObject *pgoi = CGuiObject::GetInterface(pgoMenu);
  if (!guiIsOfClass(pgoi, IMenuPanel::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiFillAppWindowMenu(static_cast<IMenuPanel *>(pgoi));
}

} // namespace

IDocumentPanel *guiOpenDocument(const VirtualResource &vr, IDENT idType, CGuiNode *pgnParent) {
  CGuiNode *pgnTarget = ParentOrMDI(pgnParent);
  if (pgnTarget == nullptr) return nullptr;
  const CString &strFile = vr.vr_strFileName;
  // The search comes before the type is settled and looks at file names alone. An open panel is
  // therefore returned even when the caller asks for another type or for another resource of that
  // file.
  const CStaticStackArray<IDocumentPanel *> apidpOpen = DocumentsOf(pgnTarget);
  for (INDEX i = 0; i < apidpOpen.Count(); i++) {
    if (SameFileName(apidpOpen[i]->GetFileName(), strFile)) return apidpOpen[i];
  }
  if (idType == IDENT()) idType = guiFindDocumentTypeForFile(strFile);
  if (idType == IDENT()) {
    conError("There is no registered document type that can open '%1' file.\n", strFile);
    return nullptr;
  }
  IDocumentPanel *pidp = nullptr;
  {
    // The block ends the wait cursor before the messages and the recent-files work below. The
    // function given to MakePanel may hold vr by reference because it is called before MakePanel
    // returns.
    CWaitCursorGuard wcg;
    pidp = MakePanel(idType, pgnTarget, "'" + strFile + "'",
                     [&vr](IDocumentPanel *p) { return p->LoadFromFile(vr); });
  }
  if (pidp == nullptr) {
    // A file that exists but fails to load stays in the recent list; only one that is gone from
    // the disk is dropped.
    if (!filFileExists(strFile)) guiRemoveRecentFile(strFile);
    return nullptr;
  }
  guiAddRecentFile(strFile);
  if (filIsReadOnly(strFile)) conInfo("%1 is a read only file, you will not be able to save changes!\n", strFile);
  return pidp;
}

IDocumentPanel *guiOpenResourceDocument(CResource *pres, IDENT idType, CGuiNode *pgnParent) {
  if (pres == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CResourceFile *prf = pres->GetFile();
  // Only a named file's default resource can be stood for by its file. Going through
  // guiOpenDocument lets it share a panel already open on that file and enter the recent list.
  // Other resources are matched by pointer below and load directly.
  if (prf != nullptr && prf->GetFileName().Length() > 0 && prf->GetDefaultResource().Get() == pres) {
    return guiOpenDocument(VirtualResource(prf->GetFileName(), pres->GetName()), idType, pgnParent);
  }
  CGuiNode *pgnTarget = ParentOrMDI(pgnParent);
  if (pgnTarget == nullptr) return nullptr;
  const CStaticStackArray<IDocumentPanel *> apidpOpen = DocumentsOf(pgnTarget);
  for (INDEX i = 0; i < apidpOpen.Count(); i++) {
    if (apidpOpen[i]->GetResource() == pres) return apidpOpen[i];
  }
  if (idType == IDENT()) idType = guiFindDocumentTypeForResource(pres);
  if (idType == IDENT()) {
    conError("There is no registered document type that can open '%1' resource.\n", pres->GetName());
    return nullptr;
  }
  CWaitCursorGuard wcg;
  return MakePanel(idType, pgnTarget, "resource '" + pres->GetName() + "'",
                   [pres](IDocumentPanel *p) { return p->LoadFromResource(pres); });
}

CStaticStackArray<IDocumentPanel *> guiBrowseAndOpenDocuments(IDENT idType, CGuiNode *pgnParent) {
  ResourceFilter rf;
  IDENT idBrowser;
  // Without a type the filter gets one combined entry, then each type's own masks, then "*.*".
  // With a type it gets that type's masks alone, and the browser is identified by the type's
  // description.
  if (idType == IDENT()) {
    CStaticStackArray<IDENT> aidTypes;
    guiGetDocumentTypes(aidTypes);
    CString strFiles, strClasses;
    for (INDEX iType = 0; iType < aidTypes.Count(); iType++) {
      const CStaticStackArray<ResourceMask> arm = guiGetDocumentTypeMasks(aidTypes[iType]);
      for (INDEX iMask = 0; iMask < arm.Count(); iMask++) {
        // Empty masks are skipped and a separator goes in only after earlier text, so "*.a", an
        // empty mask and "*.b" become "*.a;*.b" without a stray semicolon.
        if (arm[iMask].rm_strFileMask.Length() > 0) {
          strFiles += CString(strFiles.Length() > 0 ? ";" : "") + arm[iMask].rm_strFileMask;
        }
        if (arm[iMask].rm_strClasses.Length() > 0) {
          strClasses += CString(strClasses.Length() > 0 ? ";" : "") + arm[iMask].rm_strClasses;
        }
      }
    }
    rf.AddMask(ResourceMask("All known files", strFiles, strClasses, "<...>"));
    for (INDEX iType = 0; iType < aidTypes.Count(); iType++) {
      const CStaticStackArray<ResourceMask> arm = guiGetDocumentTypeMasks(aidTypes[iType]);
      for (INDEX iMask = 0; iMask < arm.Count(); iMask++) rf.AddMask(arm[iMask]);
    }
    rf.AddMask("All files", "*.*", "");
  } else {
    const CStaticStackArray<ResourceMask> arm = guiGetDocumentTypeMasks(idType);
    for (INDEX iMask = 0; iMask < arm.Count(); iMask++) rf.AddMask(arm[iMask]);
    idBrowser = IDENT(guiGetDocumentTypeDescription(idType).ConstData());
  }
  CStaticStackArray<IDocumentPanel *> apidpOpened;
  CStaticStackArray<VirtualResource> avrChosen;
  if (!guiBrowseFiles("Open files...", idBrowser, RBP_OPEN_RESOURCES, "", rf, avrChosen, FALSE, TRUE, FALSE,
                      465.0f, 400.0f)) {
    return apidpOpened;
  }
  // A type narrows only the masks offered: each file opens with the type that the registry finds for it.
  for (INDEX i = 0; i < avrChosen.Count(); i++) {
    // Files that fail are left out, so the result can be shorter than the choice. Two chosen
    // resources of one file can give the same panel twice, since guiOpenDocument matches by file
    // name.
    if (IDocumentPanel *pidp = guiOpenDocument(avrChosen[i], IDENT(), pgnParent)) apidpOpened.Push(pidp);
  }
  return apidpOpened;
}

// No search for an open panel and no recent-files entry here: each successful call makes another
// panel, which starts with InitializeNew in place of a load.
IDocumentPanel *guiCreateDocument(IDENT idType, CGuiNode *pgnParent) {
  CGuiNode *pgnTarget = ParentOrMDI(pgnParent);
  if (pgnTarget == nullptr) return nullptr;
  return MakePanel(idType, pgnTarget, "a new document", [](IDocumentPanel *p) { return p->InitializeNew(); });
}

// Without the global handler nothing below is installed, neither the context menu nor the two
// openers. The shortcut refers to its command by name and follows that command's registration; its
// code is 0x80000000 | 40, or 0x80000028.
void guiRegisterDocumentOpenCommands() {
  CCommandHandler *pch = guiGetGlobalCommandHandler();
  if (pch == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CCommandHandler::RegisterCommand(pch, "Command.BrowseAnyDocument", "Open document...", &CmdBrowseAnyDocument,
                                   &AlwaysEnabled);
  CCommandHandler::RegisterCommand(pch, "Command.OpenDocument", "Open document...", &CmdOpenDocument,
                                   &AlwaysEnabled);
  CCommandHandler::RegisterCommand(pch, "Command.CreateExactDocument", "Create document", &CmdCreateExactDocument,
                                   &AlwaysEnabled);
  CCommandHandler::RegisterCommand(pch, "Command.BrowseExactDocument", "Open existing document",
                                   &CmdBrowseExactDocument, &AlwaysEnabled);
  CCommandHandler::BindShortcut(pch, "Command.BrowseAnyDocument", "", KC_CTRL | KC_O, CAE_DIRECT_KEYPRESS, nullptr);
  guiRegisterContextMenu(IDENT("ContextMenu.AppWindow"), 0, &FillAppWindowMenu);
  guiSetDocumentOpenFunction(&OpenAndActivate);
  guiSetCreateDocumentFunction(&CreateForGroup);
}

void guiFillAppWindowMenu(IMenuPanel *pimp) {
  if (pimp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pimp->AddItem("&Tile &Horizontally", IDENT("Command.TileDocumentsHorizontally"), nullptr, IDENT());
  pimp->AddItem("Tile &Vertically", IDENT("Command.TileDocumentsVertically"), nullptr, IDENT());
  pimp->AddItem("&Cascade", IDENT("Command.CascadeDocuments"), nullptr, IDENT());
  pimp->AddSeparator();
  pimp->AddItem("&Maximize", IDENT("Command.MaximizeDocument"), nullptr, IDENT());
  pimp->AddItem("&Restore", IDENT("Command.RestoreDocument"), nullptr, IDENT());
  pimp->AddSeparator();
  pimp->AddItem("C&lose &all documents", IDENT("Command.CloseAllDocuments"), nullptr, IDENT());
  pimp->AddSeparator();
  if (IMDIPanel *pimdi = guiGetMDIPanel()) {
    CStaticStackArray<IDocumentPanel *> apidp;
    pimdi->GetDocuments(apidp);
    for (INDEX i = 0; i < apidp.Count(); i++) {
      const CString strTitle = apidp[i]->GetTitle();
      // The first nine documents get a digit as their menu key: index 0 gives "&1 Title" and index
      // 8 gives "&9 Title". From index 9 on the caption is the bare title, as a two-digit number
      // can't be one key.
      const CString strCaption =
          i < 9 ? CString("&") + CString(std::to_string(i + 1).c_str()) + " " + strTitle : strTitle;
      CCmdArgList cal;
      // The argument carries the panel object behind the interface, so the shared
      // Command.ActivateDocument can tell which document its item stands for.
      cal.cal_avarVariants.Push(CVariant::FromMetaPointer(guiGetMetaPointer(IGuiObject::GetObject(apidp[i]))));
      pimp->AddItem(strCaption, IDENT("Command.ActivateDocument"), &cal, IDENT());
    }
  }
  pimp->AddItem("&Documents ...", IDENT("Command.OpenDocumentPicker"), nullptr, IDENT());
}

// The variable exists for its initialiser, which runs during static initialisation and queues the
// registration for the GUI's start. The comma expression drops the call's result and yields true.
[[maybe_unused]] static const bool g_bDocumentCommandsRegistered =
    (guiAddStartRegistration(&guiRegisterDocumentOpenCommands, TRUE), true);
