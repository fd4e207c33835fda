/*
 * Implements a property cell for a smart pointer to a resource, with menus to create, clear,
 * share, copy, browse for and save it. The edits resolve object 0 of the data path through
 * GetResourceValue, and pointer writes go through StoreResource, which wraps them in change
 * notices. Browsing, "Save As" and dropped paths end in AssignResourceFromFile. LoadFromData
 * caches the type name, the menu flags and the root's stamp, and UpdateFromData reloads when the
 * stamp differs. The menus and file dialogs read that cache, so they rely on a load having run.
 */
#include "editor/MetaResourceControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceClone.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "editor/MetaControlSupport.h"
#include "gui/augments/InfoTips.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/DataDrag.h"
#include "gui/core/DataSource.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/core/MetaContainer.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ResourceFileSaving.h"
#include "gui/core/ResourceMasks.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"
#include "gui/valuecontrols/ValueControlKinds.h"
#include "gui/valuecontrols/ValueMenus.h"

MD_MODULE("EngineGui");

MD_BEGIN_FLAGS(ResourceControlFlags)
  MD_VALUE(RCF_ALLOW_NEW, "Allow new")
  MD_VALUE(RCF_ALLOW_NONE, "Allow none")
  MD_VALUE(RCF_ALLOW_SHARING, "Allow sharing")
  MD_VALUE(RCF_ALLOW_BROWSE, "Allow browse")
  MD_VALUE(RCF_DISABLE_SAVE, "Disable save")
MD_END_ENUM();

MD_BEGIN_CLASS(CMetaResourceControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(mrc_strResourceType, "1")
  MD_MEMBER(mrc_iOBIAge, "3")
  MD_MEMBER(mrc_ulResourceFlags, "2").Type("ResourceControlFlags")
MD_END_CLASS();

namespace {

// Both kinds create the same class; the name reaches ApplyStyle as the style, where the framed one
// alone gets a border.
const char *const FRAMED = "Control.MetaResource";
const char *const NAKED = "Control.MetaResource_Naked";
constexpr FLOAT BROWSER_WIDTH = 465.0f;
constexpr FLOAT BROWSER_HEIGHT = 400.0f;

CMetaResourceControl *ResourceControlOf(CBaseControl *pbc) {
  return guiIsOfClass(pbc, CMetaResourceControl::mdGetStaticType()) ? static_cast<CMetaResourceControl *>(pbc)
                                                                     : nullptr;
}

void FillStandard(CBaseControl *pbc, IMenuPanel *pimp) {
  if (CMetaResourceControl *pmrc = ResourceControlOf(pbc)) pmrc->FillStandardMenu(pimp);
}
void FillAdditional(CBaseControl *pbc, IMenuPanel *pimp) {
  if (CMetaResourceControl *pmrc = ResourceControlOf(pbc)) pmrc->FillAdditionalMenu(pimp);
}
void FillNew(CBaseControl *pbc, IMenuPanel *pimp) {
  if (CMetaResourceControl *pmrc = ResourceControlOf(pbc)) pmrc->FillNewMenu(pimp);
}

// A resource reached through a smart pointer is its object's start: resources derive from one chain.
CResource *ResourceAt(void *pObject) { return static_cast<CResource *>(static_cast<CObject *>(pObject)); }

// Follows an object flagged SOF_RESOLVE one step to its actual object. If there is none, or it is
// not a resource, the flagged object itself is returned, so a non-null argument never gives null.
CResource *Dereferenced(CResource *prs) {
  if (prs == nullptr || (prs->so_ulFlags & SOF_RESOLVE) == 0) return prs;
  CSmartObject *psoActual = prs->GetActualObject();
  if (psoActual == nullptr || !mdtIsDerivedFrom(psoActual->mdGetDataType(), CResource::mdGetStaticType()))
    return prs;
  return static_cast<CResource *>(psoActual);
}

// "Textures/Wall.tex" gives "Wall.tex".
CString FileNameWithoutDirectory(const CString &strPath) {
  const char *str = strPath.ConstData();
  // strLast moves past each separator of either kind, so the part after the last one remains. A
  // text without separators comes back whole, and one ending in a separator gives an empty text,
  // which ComputeCaption turns into "(noname)".
  const char *strLast = str;
  for (const char *pch = str; *pch != 0; pch++) {
    if (*pch == '/' || *pch == '\\') strLast = pch + 1;
  }
  return CString(strLast);
}

void AddMessage(IMenuPanel *pimp, const char *strCaption, CBaseControl *pbc, const char *strMessage) {
  pimp->AddMessageItem(strCaption, pbc, IDENT(strMessage), nullptr, IDENT());
}

void AutoSpawn(IMenuAugment *pima, IDENT idMenu, MouseEventType metPress, MouseEventType metDouble) {
  // Any modifier state: the control has no gestures of its own.
  for (ULONG ulKeys = 0; ulKeys < 8; ulKeys++) {
    // The counter's three bits land on bits 29 to 31, which the pointer control names Shift, Alt
    // and Ctrl. For ulKeys = 5, binary 101, bits 29 and 31 are set, which is Ctrl with Shift.
    // Eight states with two presses make 16 entries for each menu.
    const ULONG ulState = ulKeys << 29;
    pima->AddAutoSpawnEvent(ulState, metPress, idMenu);
    pima->AddAutoSpawnEvent(ulState, metDouble, idMenu);
  }
  pima->EnableAutoSpawn(idMenu);
  pima->DisableSpawnAtCursor(idMenu);
}

ULONG ShowBox(const CString &strText, ULONG ulFlags, ULONG ulDefault) {
  return guiRunMessageBox(guiGetApplicationName().ConstData(), strText, ulFlags, ulDefault);
}

// The one text a dragged data list must hold: resource paths travel as texts.
BOOL IsSingleTextList(const CMetaPointer &mp) {
  if (!mp.IsValid() || !mdtIsDerivedFrom(mp.mp_pdtDataType, CMetaContainer::mdGetStaticType())) return FALSE;
  const CMetaContainer *pmc = static_cast<const CMetaContainer *>(static_cast<CObject *>(mp.mp_pObject));
  if (pmc->Count() != 1) return FALSE;
  CDataType *pdt = mdtStripTypedefs(pmc->Get(0).mp_pdtDataType);
  // OnDropData reads the entry as a CString without a further test, so both the type and a
  // non-null address must be established here.
  return pdt != nullptr && pdt->GetName() == IDENT("CString") && pmc->Get(0).mp_pObject != nullptr;
}

CGuiObject *CreateResourceControl() { return memNew<CMetaResourceControl>(); }

} // namespace

CMetaResourceControl::CMetaResourceControl() : mrc_iOBIAge(0), mrc_ulResourceFlags(0) {
  bc_ulControlFlags |= BCF_SYNC_ALLWAYS;
}

void CMetaResourceControl::ApplyStyle(IDENT idStyle) {
  if (idStyle == IDENT(FRAMED))
    IBorderDecorator::Attach(guiGetNodeInterface(this), IDENT("Thin3DBorder"), FALSE, IDENT());
  edStyleDropDownRow(this);
  // One test covers both menus: the first styling adds them together, and a later one must not
  // register their spawn events again.
  if (guiFindMenuAugment(this) == nullptr) {
    const IDENT idStandard("Menu.Standard"), idAdditional("Menu.Additional");
    if (IMenuAugment *pima = vcAddControlMenu(this, idStandard, &FillStandard)) {
      // Left presses open the standard menu and right presses the additional one, so the two sets
      // of spawn events do not overlap.
      AutoSpawn(pima, idStandard, MET_LMOUSE_DOWN, MET_LMOUSE_DOWN2X);
      pima->EnableSpawnOnExecute(idStandard);
    }
    if (IMenuAugment *pima = vcAddControlMenu(this, idAdditional, &FillAdditional)) {
      AutoSpawn(pima, idAdditional, MET_RMOUSE_DOWN, MET_RMOUSE_DOWN2X);
    }
  }
  if (guiFindSelectionAugment(this) == nullptr) guiAttachSelectionAugment(this);
}

CMetaPointer CMetaResourceControl::GetResourceValue() {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  if (!mp.IsValid()) return CMetaPointer();
  CDataType *pdt = mdtStripTypedefs(mp.mp_pdtDataType);
  if (pdt == nullptr || pdt->dt_eKind != DTT_SMARTPOINTER) return CMetaPointer();
  CDataType *pdtReferenced = edReferencedClass(pdt);
  // Callers use the result of edReferencedClass on a valid pair without a null test, as
  // LoadFromData does for the type name. They may do so because of this check.
  if (pdtReferenced == nullptr || !mdtIsDerivedFrom(pdtReferenced, CResource::mdGetStaticType()))
    return CMetaPointer();
  // The pair holds the type with typedefs removed, so callers see the smart pointer kind directly.
  return CMetaPointer(pdt, mp.mp_pObject);
}

CResource *CMetaResourceControl::GetResource() {
  const CMetaPointer mpValue = GetResourceValue();
  if (!mpValue.IsValid()) return nullptr;
  // mp_pObject is the address of the smart pointer and not of the resource. The first
  // pointer-sized word there is read as the object's address, which depends on the smart pointer
  // keeping it at its start.
  return Dereferenced(ResourceAt(*static_cast<void **>(mpValue.mp_pObject)));
}

// The order of the tests decides the caption. A named resource in the same file as the data shows
// "(shared)" and not its name. An unnamed one from another file, "Textures/Wall.tex", shows
// "Wall.tex". The words in parentheses mark states, not names.
CString CMetaResourceControl::ComputeCaption(CResource *prs) {
  if (prs == nullptr) return "(none)";
  if (!prs->IsInFile()) return "(local)";
  if (prs->GetFile() == bc_pdpDataPath->GetResourceFile(0)) return "(shared)";
  if (!prs->GetName().IsEmpty()) return prs->GetName();
  const CString strFile = FileNameWithoutDirectory(prs->GetFileName());
  if (!strFile.IsEmpty()) return strFile;
  return "(noname)";
}

void CMetaResourceControl::LoadFromData() {
  // Emptied first, so the early returns below do not leave the type name of an earlier value
  // behind.
  mrc_strResourceType = "";
  if (bc_pdpDataPath->GetObjectCount() <= 0) {
    edSetCaptionIfChanged(this, "(No data)");
    mrc_iOBIAge = 0;
    mrc_ulResourceFlags = 0;
    Invalidate();
    return;
  }
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  // The stamp is not taken here, so as long as it differs from the root's, the next UpdateFromData
  // tries to load again.
  if (!mp.IsValid()) return;
  const ULONG ulMemberFlags = bc_pdpDataPath->GetFlags(0);
  const CMetaPointer mpValue = GetResourceValue();
  // A value of another kind is loaded too: without its stamp every idle pass would load it again.
  if (!mpValue.IsValid()) {
    mrc_iOBIAge = INDEX(bc_pdpDataPath->GetRoot()->GetStamp());
    return;
  }
  mrc_strResourceType = edReferencedClass(mpValue.mp_pdtDataType)->GetNameText();
  edSetCaptionIfChanged(this, ComputeCaption(GetResource()));
  // Two of the rules are not plain copies. Either SMF_NONE or SMF_DELETE permits clearing, and
  // sharing is permitted when SMF_AUTOSHARE is absent, since CreateResource already puts new
  // resources of such members into the file. A member with SMF_NEW and SMF_AUTOSHARE gets just
  // RCF_ALLOW_NEW, and one without flags gets just RCF_ALLOW_SHARING.
  ULONG ulFlags = 0;
  if (ulMemberFlags & SMF_NEW) ulFlags |= RCF_ALLOW_NEW;
  if (ulMemberFlags & (SMF_NONE | SMF_DELETE)) ulFlags |= RCF_ALLOW_NONE;
  if (!(ulMemberFlags & SMF_AUTOSHARE)) ulFlags |= RCF_ALLOW_SHARING;
  if (ulMemberFlags & SMF_BROWSE) ulFlags |= RCF_ALLOW_BROWSE;
  if (ulMemberFlags & SMF_DONTSAVE) ulFlags |= RCF_DISABLE_SAVE;
  mrc_ulResourceFlags = ulFlags;
  // Narrowed to INDEX exactly as in UpdateFromData, so that the comparison there sets like against
  // like.
  mrc_iOBIAge = INDEX(bc_pdpDataPath->GetRoot()->GetStamp());
}

BOOL CMetaResourceControl::UpdateFromData() {
  if (!bc_pdpDataPath->HasRoot()) return FALSE;
  // Taken before the reload, because LoadFromData replaces the caption itself and its own result
  // would otherwise be lost.
  const CString strBefore = edGetCaption(this);
  BOOL bReloaded = FALSE;
  if (INDEX(bc_pdpDataPath->GetRoot()->GetStamp()) != mrc_iOBIAge) {
    LoadFromData();
    bReloaded = edGetCaption(this) != strBefore;
  }
  if (bc_pdpDataPath->GetObjectCount() <= 0) return bReloaded;
  const CMetaPointer mpValue = GetResourceValue();
  if (!mpValue.IsValid()) return bReloaded;
  const CString strType = edReferencedClass(mpValue.mp_pdtDataType)->GetNameText();
  // Compared on every pass that gets this far, even when the stamp has not moved: the browser, the
  // file masks and the dialog captions are chosen by this type name.
  if (strType != mrc_strResourceType) {
    mrc_strResourceType = strType;
    Invalidate();
    return TRUE;
  }
  // The caption is computed again even with an unchanged stamp, because it also depends on the
  // resource's file and name. ShareResource, for one, turns "(local)" into "(shared)" without
  // announcing a change on the path. The call stands on the left so that a reload cannot skip it.
  return edSetCaptionIfChanged(this, ComputeCaption(GetResource())) || bReloaded;
}

void CMetaResourceControl::FillStandardMenu(IMenuPanel *pimp) {
  // This setting overrides the member flags, but not bUsable: sharing and saving still need a
  // resource that is not a replacement.
  const BOOL bAll = guiGetForceMDCodeNames();
  const ULONG ulFlags = mrc_ulResourceFlags;
  CResource *prs = GetResource();
  const BOOL bUsable = prs != nullptr && !prs->IsReplacement();
  if (bAll || (ulFlags & RCF_ALLOW_NEW)) vcAddControlSubMenu(pimp, "&New", this, &FillNew);
  if (bAll || (ulFlags & RCF_ALLOW_BROWSE)) {
    AddMessage(pimp, "&Browse...", this, "Message.MRC_Browse");
    AddMessage(pimp, "&Locate...", this, "Message.MRC_Locate");
  }
  if ((bAll || (ulFlags & RCF_ALLOW_SHARING)) && bUsable) {
    // Just one of the two items appears. Being in any file counts, so a resource from a file other
    // than the data's is offered Unshare.
    if (prs->IsInFile()) {
      AddMessage(pimp, "&Unshare", this, "Message.MRC_Unshare");
    } else {
      AddMessage(pimp, "S&hare", this, "Message.MRC_Share");
    }
  }
  // Offered even when the value is already null, as the flag depends on the member and not on what
  // it holds.
  if (bAll || (ulFlags & RCF_ALLOW_NONE)) AddMessage(pimp, "N&one", this, "Message.MRC_Clear");
  if (bUsable && (bAll || !(ulFlags & RCF_DISABLE_SAVE))) {
    AddMessage(pimp, "&Save", this, "Message.MRC_Save");
    AddMessage(pimp, "Save &As...", this, "Message.MRC_SaveAs");
  }
  if (prs != nullptr && guiCountMetaFunctions(prs->mdGetDataType()) > 0) {
    vcAddControlSubMenu(pimp, "A&dditional", this, &FillAdditional);
  }
}

void CMetaResourceControl::FillNewMenu(IMenuPanel *pimp) {
  const CMetaPointer mpValue = GetResourceValue();
  if (!mpValue.IsValid()) return;
  edAddClassItems(pimp, edReferencedClass(mpValue.mp_pdtDataType), this, IDENT("Message.MRC_Create"));
}

void CMetaResourceControl::FillAdditionalMenu(IMenuPanel *pimp) {
  const CMetaPointer mpValue = GetResourceValue();
  CResource *prs = GetResource();
  if (!mpValue.IsValid() || prs == nullptr) return;
  CStaticStackArray<CRegisteredMetaFunction *> aprmf;
  guiGetMetaFunctions(edReferencedClass(mpValue.mp_pdtDataType), aprmf);
  for (CRegisteredMetaFunction *prmf : aprmf) {
    // The argument order is the function, the resource, then the data path.
    CCmdArgHolder cah(CMetaPointer(CRegisteredMetaFunction::mdGetStaticType(), prmf));
    cah.Add(CVariant::FromMetaPointer(CMetaPointer(prs->mdGetDataType(), prs)));
    // Without a root an empty pair is added instead of leaving the argument out, so the list has
    // three entries either way.
    cah.Add(CVariant::FromMetaPointer(bc_pdpDataPath->HasRoot()
                                          ? CMetaPointer(CDataPath::mdGetStaticType(), bc_pdpDataPath)
                                          : CMetaPointer()));
    pimp->AddItem(prmf->rmf_strCaption, IDENT("Command.CustomMetaFunction"), cah.cah_pcalList, IDENT());
  }
}

INDEX CMetaResourceControl::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Message.MRC_Create")) {
    // The name is checked here and read again in CreateResource. Both reads happen while the
    // message's arguments are current, and reading does not consume them.
    if (edClassNameArgument().IsEmpty()) {
      DBG_CODEGUARD_ONCE();
      return 0;
    }
    return (CreateResource(), 1);
  }
  if (idMessage == IDENT("Message.MRC_Clear")) return (ClearResource(), 1);
  if (idMessage == IDENT("Message.MRC_Share")) return (ShareResource(), 1);
  if (idMessage == IDENT("Message.MRC_Unshare")) return (UnshareResource(), 1);
  if (idMessage == IDENT("Message.MRC_Browse")) return (BrowseResource(FALSE), 1);
  if (idMessage == IDENT("Message.MRC_Locate")) return (BrowseResource(TRUE), 1);
  if (idMessage == IDENT("Message.MRC_Save")) return (SaveResource(FALSE), 1);
  if (idMessage == IDENT("Message.MRC_SaveAs")) return (SaveResource(TRUE), 1);
  // The BOOL result becomes the handled count: 0 when the function index is missing, 1 otherwise.
  if (idMessage == IDENT("Message.CustomMetaFunction")) return RunMetaFunction();
  if (idMessage == IDENT("Message.ModificationRequested")) {
    IMenuAugment *pima = guiFindMenuAugment(this);
    if (pima != nullptr) pima->SpawnMenu(IDENT("Menu.Standard"), nullptr);
    return 1;
  }
  return CBaseControl::HandleMessage(idMessage);
}

// mpValue must be a valid pair from GetResourceValue, since it is not tested here. The target's
// type is the resource's actual class, and a null resource clears the value. Just object 0 is
// written and announced.
void CMetaResourceControl::StoreResource(const CMetaPointer &mpValue, CResource *prs) {
  CDataPath::PreChange(*bc_pdpDataPath, 0);
  mdtSetPointerTarget(mpValue.mp_pdtDataType, mpValue.mp_pObject,
                      prs != nullptr ? prs->mdGetDataType() : nullptr, prs);
  CDataPath::PostChange(*bc_pdpDataPath, 0);
}

void CMetaResourceControl::CreateResource() {
  const CString strClass = edClassNameArgument();
  const CMetaPointer mpValue = GetResourceValue();
  if (!mpValue.IsValid()) return;
  // A class outside the member's own would leave it referring to what it cannot hold.
  CDataType *pdtClass = mdtFindTypeByName(strClass.ConstData());
  // Stays empty for an unknown or unfitting class, so those cases and a failed creation all meet
  // in the one error exit below.
  CMetaPointer mpNew;
  if (pdtClass != nullptr && mdtIsDerivedFrom(pdtClass, edReferencedClass(mpValue.mp_pdtDataType))) {
    mpNew = mdtNewObject(CTypePtr(pdtClass));
  }
  if (!mpNew.IsValid()) {
    conError("Error creating resource object\n");
    return;
  }
  CResource *prs = ResourceAt(mpNew.mp_pObject);
  CResourceFile *prfOwner = bc_pdpDataPath->GetResourceFile(0);
  // For an auto-share member the resource joins the data's file before the value refers to it. In
  // the other cases it remains outside any file and shows as "(local)". The inner block ends the
  // stock lock before StoreResource sends its change notices.
  if ((bc_pdpDataPath->GetFlags(0) & SMF_AUTOSHARE) && prfOwner != nullptr) {
    CStockLock sl;
    prfOwner->AddResource(prs, -1);
  }
  StoreResource(mpValue, prs);
}

void CMetaResourceControl::ClearResource() {
  const CMetaPointer mpValue = GetResourceValue();
  if (!mpValue.IsValid()) return;
  StoreResource(mpValue, nullptr);
}

// Moves the resource into the file of the data. The value itself is not written, since it already
// refers to the same object.
void CMetaResourceControl::ShareResource() {
  CResource *prs = GetResource();
  if (prs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CResourceFile *prfOwner = bc_pdpDataPath->GetResourceFile(0);
  if (prfOwner == nullptr) {
    conError("Cannot share the resource, because its file is unknown.\n");
    return;
  }
  // Already in the right file: adding it again would list it twice or give it a new place for
  // nothing.
  if (prs->GetFile() == prfOwner) return;
  // The lock covers both the removal and the adding, so code that takes the same lock does not
  // find the resource between two files.
  CStockLock sl;
  // A resource of another file leaves it: a file deletes what it holds, so two files never hold one resource.
  CResourceFile *prfOld = prs->GetFile();
  if (prfOld != nullptr) {
    // The removal is asked for just when the list contains the resource; one that is not listed
    // merely loses its link to the file.
    if (prfOld->rf_crsShared.GetIndex(prs) >= 0) prfOld->rf_crsShared.RemoveOrdered(prs);
    // The old link and number are cleared before AddResource, so nothing from the former file is
    // carried into the new one.
    prs->rs_prf = nullptr;
    prs->rs_iID = -1;
  }
  prfOwner->AddResource(prs, -1);
}

void CMetaResourceControl::UnshareResource() {
  const CMetaPointer mpValue = GetResourceValue();
  CResource *prs = GetResource();
  if (!mpValue.IsValid() || prs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The value gets a copy of its own, while the original stays in its file for whoever else refers
  // to it.
  CResource *prsCopy = resCloneResource(prs);
  if (prsCopy == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  StoreResource(mpValue, prsCopy);
}

void CMetaResourceControl::BrowseResource(BOOL bLocate) {
  CResourceTypeInfo rti;
  resGetResourceTypeInfo(mrc_strResourceType.ConstData(), rti, TRUE);
  const CStaticStackArray<ResourceMask> arm =
      guiGetResourceFileMasks(mdtFindTypeByName(mrc_strResourceType.ConstData()));
  CString strStart;
  CResource *prs = GetResource();
  // The dialog starts at the current file when that has a name; a local resource or an unnamed
  // file leaves the start empty.
  if (prs != nullptr && prs->IsInFile() && !prs->GetFile()->IsUnnamed()) strStart = prs->GetFileName();
  CStaticStackArray<VirtualResource> avr;
  const CString strCaption = strPrintF("Obtain some %1", rti.rti_strGroup);
  if (!guiBrowseFiles(strCaption.ConstData(), IDENT(rti.rti_strSingular.ConstData()), RBP_OPEN_RESOURCE,
                      strStart, arm, avr, bLocate, TRUE, FALSE, BROWSER_WIDTH, BROWSER_HEIGHT)) {
    return;
  }
  // The value holds one resource, so no choice or several choices change nothing.
  if (avr.Count() != 1) return;
  AssignResourceFromFile(avr[0].vr_strFileName, avr[0].vr_strResourceName);
}

void CMetaResourceControl::SaveResource(BOOL bSaveAs) {
  const CMetaPointer mpValue = GetResourceValue();
  CResource *prs = GetResource();
  if (!mpValue.IsValid() || prs == nullptr) return;
  try {
    // A plain save writes the whole file the resource is in and leaves the value alone. A local
    // resource has no file to write, so it goes on to the dialog as if "Save As" had been chosen.
    if (!bSaveAs && prs->IsInFile()) {
      guiSaveResourceFile(prs->GetFile());
      return;
    }
    CResourceTypeInfo rti;
    resGetResourceTypeInfo(mrc_strResourceType.ConstData(), rti, TRUE);
    const CStaticStackArray<ResourceMask> arm =
        guiGetResourceFileMasks(mdtFindTypeByName(mrc_strResourceType.ConstData()));
    const BOOL bLocate = prs->IsInFile() && !prs->GetFile()->IsUnnamed();
    CStaticStackArray<VirtualResource> avr;
    const CString strCaption = strPrintF("Save %1 as...", rti.rti_strGroup);
    if (!guiBrowseFiles(strCaption.ConstData(), IDENT(rti.rti_strSingular.ConstData()), RBP_SAVE_RESOURCE,
                        prs->GetFileName(), arm, avr, bLocate, FALSE, FALSE, BROWSER_WIDTH, BROWSER_HEIGHT)) {
      return;
    }
    if (avr.Count() == 0 || avr[0].vr_strFileName.IsEmpty()) return;
    const CString strPath = avr[0].vr_strFileName;
    // Tested before the question about replacing, so the user is not asked to confirm a write that
    // is then refused.
    if (filFileExists(strPath) && filIsReadOnly(strPath)) {
      ShowBox("File \"" + strPath + "\" is read only.\nCan't perform \"Save As\" operation.", MBF_OK, MBF_OK);
      return;
    }
    if (filFileExists(strPath) &&
        ShowBox("File \"" + strPath + "\" already exists.\nDo you want to replace it?", MBF_OKCANCEL,
                MBF_OK) != MBF_OK) {
      return;
    }
    CString strMapped;
    CResourceFile *prfLoaded = resFindFile(strPath, strMapped);
    if (prfLoaded != nullptr) {
      // The loaded file is the one the stock knows under that path: it takes the copy and is saved itself, so
      // that no second file object of the same path ever exists.
      CResource *prsDefault = Dereferenced(prfLoaded->GetDefaultResource().Get());
      // The classes must be equal and not merely related, because the content is about to be
      // cloned into the existing object.
      if (prsDefault == nullptr || prsDefault->mdGetDataType() != prs->mdGetDataType()) {
        ShowBox("You can't save over resource of different type.", MBF_OK | MBF_STOP_IMG, MBF_OK);
        return;
      }
      // When the resource is already that file's default one, there is nothing to copy and the
      // file is just written.
      if (prsDefault != prs) {
        CMetaPointer mpTarget(prsDefault->mdGetDataType(), prsDefault);
        // Cloning into the existing object keeps it at its address, so other references to it stay
        // valid and see the new content.
        objCloneObject(mpTarget, prs->mdGetDataType(), prs);
      }
      guiSaveResourceFile(prfLoaded);
    } else {
      // A copy goes into the new file, because AddResource on the original would take it away from
      // the place it has now.
      CResource *prsCopy = resCloneResource(prs);
      if (prsCopy == nullptr) {
        DBG_CODEGUARD_ONCE();
        return;
      }
      CResourceFile *prfNew = memNew<CResourceFile>();
      prfNew->AddResource(prsCopy, -1);
      prfNew->SetFileName(strPath);
      BOOL bSaved = FALSE;
      try {
        bSaved = guiSaveResourceFile(prfNew);
      } catch (const CException &) {
        // The file object is still held by this function alone, so it is deleted before the
        // exception goes on to the outer handler, which prints the message.
        memDeleteObject(prfNew);
        throw;
      }
      // A file that was not written must not stand in the stock for the path.
      if (!bSaved) {
        memDeleteObject(prfNew);
        return;
      }
    }
    // Reached after a successful write by either way. The value then refers to the resource
    // obtained from the chosen file and no longer to the one that was saved from.
    AssignResourceFromFile(strPath, avr[0].vr_strResourceName);
  } catch (const CException &e) {
    conError("%1\n", e.GetMessage());
  }
}

void CMetaResourceControl::AssignResourceFromFile(const CString &strFile, const CString &strName) {
  const CMetaPointer mpValue = GetResourceValue();
  if (!mpValue.IsValid()) return;
  CWaitCursorGuard wcg;
  try {
    // The smart pointer keeps the resource referenced until StoreResource has put it into the
    // value. A failure throws before PreChange, so the value keeps what it had and the message
    // goes to the console.
    const Ptr<CResource> prs = resObtainResource(edReferencedClass(mpValue.mp_pdtDataType), strFile, strName);
    StoreResource(mpValue, Dereferenced(prs.Get()));
  } catch (const CException &e) {
    conError("%1\n", e.GetMessage());
  }
}

BOOL CMetaResourceControl::RunMetaFunction() {
  // The tests run from left to right, so argument 0 is examined just when it exists.
  if (guiGetCmdArgDepth() == 0 || guiGetCmdArgCount() < 1 || !guiGetCmdArg(0).IsINDEX()) {
    guiCmdArgsOK();
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const INDEX iFunction = guiGetCmdArgINDEX(0);
  guiCmdArgsOK();
  const CMetaPointer mpValue = GetResourceValue();
  if (!mpValue.IsValid()) {
    // From here on the result is TRUE even if nothing runs: the message was well formed, and FALSE
    // is kept for a missing or mistyped index.
    DBG_CODEGUARD_ONCE();
    return TRUE;
  }
  CResource *prs = GetResource();
  if (prs == nullptr) return TRUE;
  CStaticStackArray<CRegisteredMetaFunction *> aprmf;
  guiGetMetaFunctions(edReferencedClass(mpValue.mp_pdtDataType), aprmf);
  // The index counts into the list made for the member's declared class. With three functions, 0
  // to 2 are accepted, while -1 and 3 are refused.
  if (iFunction < 0 || iFunction >= aprmf.Count()) {
    DBG_CODEGUARD_ONCE();
    return TRUE;
  }
  if (aprmf[iFunction]->rmf_pfExecute != nullptr) {
    aprmf[iFunction]->rmf_pfExecute(CMetaPointer(prs->mdGetDataType(), prs), bc_pdpDataPath);
  }
  return TRUE;
}

BOOL CMetaResourceControl::OnPaint(CDrawPort *pdp) {
  edPaintDropDownRow(this, pdp, TRUE);
  return TRUE;
}

BOOL CMetaResourceControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  if (met == MET_DATA_DRAG_OVER) {
    // Exactly one text: an empty list names nothing to assign.
    if (!IsSingleTextList(guiGetDragData())) return FALSE;
    guiAcceptDataDrop(this);
    return TRUE;
  }
  if (met == MET_REQUEST_INFOTIP) {
    // An empty value has nothing to describe, so no tip is requested.
    if (GetResource() == nullptr) return FALSE;
    guiRequestNodeInfoTip(this);
    return TRUE;
  }
  return CGuiNode::OnMouse(met, vPoint);
}

BOOL CMetaResourceControl::OnDropData() {
  const CMetaPointer mp = guiGetDragData();
  // The drag data is read and tested again here, since the drag-over step keeps nothing for the
  // drop.
  if (!IsSingleTextList(mp)) return FALSE;
  const CMetaContainer *pmc = static_cast<const CMetaContainer *>(static_cast<CObject *>(mp.mp_pObject));
  // The text is copied out, so the assignment below no longer depends on the drag container.
  const CString strPath = *static_cast<const CString *>(pmc->Get(0).mp_pObject);
  CString strFile, strName;
  // One dragged path may name both a file and a resource inside it; the split gives the same two
  // parts that the browser returns.
  resSplitResourcePath(strPath, strFile, strName);
  AssignResourceFromFile(strFile, strName);
  return TRUE;
}

BOOL CMetaResourceControl::OnCreateInfoTip() {
  CResource *prs = GetResource();
  if (prs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  guiShowNodeInfoTip(this, CMetaPointer(prs->mdGetDataType(), prs), nullptr);
  return TRUE;
}

BOOL CMetaResourceControl::GetSourceFiles(CStaticStackArray<CString> &astrFiles, BOOL bFlag) {
  CResource *prs = GetResource();
  // astrFiles is left untouched when there is no resource.
  if (prs == nullptr) return FALSE;
  prs->GetSourceFiles(astrFiles, bFlag);
  return TRUE;
}

void edRegisterMetaResourceControlKinds() {
  // One creator serves both names.
  for (const char *strKind : {FRAMED, NAKED}) vcRegisterControlKind(strKind, &CreateResourceControl, nullptr);
}

SVC_DECLARE_SERVICE(MetaResourceControl, EngineGUI, 1, 100, SST_AUTOMATIC, edRegisterMetaResourceControlKinds,
                    nullptr);
