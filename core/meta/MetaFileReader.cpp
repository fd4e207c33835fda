#include "core/meta/MetaFileReader.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Mutex.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/MetaDataReading.h"
#include "core/meta/MetaFileFormat.h"
#include "core/meta/MetaFileTypes.h"
#include "core/meta/MetaLoadTables.h"
#include "core/meta/MetaReader.h"
#include "core/meta/TypeTable.h"
#include "core/meta/UnusedObjects.h"
#include "core/meta/ValueOperations.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The bookkeeping of one read in progress; the stack is changed under the type-table lock.
struct CLoadRecord {
  SLONG lr_slStreamSize = 0;
  SLONG lr_slPosAfterFiles = 0;
  INDEX lr_ctFilesLoaded = 0;
  bool lr_bFilesRead = false;
  CString lr_strStreamName;
};

std::vector<CLoadRecord> &LoadRecords() {
  static std::vector<CLoadRecord> s_alr;
  return s_alr;
}

std::vector<std::unique_ptr<CMetaLoadTables>> &TablesStack() {
  static std::vector<std::unique_ptr<CMetaLoadTables>> s_aplt;
  return s_aplt;
}

CMetaResourceHooks g_mrh = {};
bool g_bHooksInstalled = false;
CMetaPointer g_mpReaderContext;

// Every table entry costs at least this many bytes of the file (an index and a count or a second index):
// a header that promises more entries than the file could hold is refused before anything is allocated.
constexpr SLONG MIN_ENTRY_BYTES = 8;

// One RFIL entry.
struct CDependentFile {
  CString df_strName;
  ULONG df_ulFlags = 0;
  void *df_pFile = nullptr;
};

// What one read finds in the file, beyond the tables.
struct CReadState {
  INDEX rs_iEditDataStripped = 0;
  INDEX rs_ctResourceFiles = 0;
  INDEX rs_ctIdents = 0;
  INDEX rs_ctTypes = 0;
  INDEX rs_ctObjects = 0;
  std::vector<CDependentFile> rs_aFiles;
  bool rs_bUnloadedDependencies = false;
};

CLoadRecord &CurrentRecord() { return LoadRecords().back(); }

void ReadCount(const char *strName, INDEX &ct, const char *strWhat) {
  mdReadInteger(strName, ct);
  mdReadCheckCount(ct, MIN_ENTRY_BYTES, strWhat);
}

// ---------------------------------------------------------------------------------------------------------
// The steps.

void ReadInfo(CReadState &rs) {
  mdReadBeginBlock(MDF_NAME_INFO, MDF_ID_INFO);
  if (mdReadGetVersion() >= MDF_VERSION_EDITDATASTRIPPED) mdReadInteger("EditDataStripped", rs.rs_iEditDataStripped);
  ReadCount("ResourceFiles", rs.rs_ctResourceFiles, "resource files");
  ReadCount("Idents", rs.rs_ctIdents, "idents");
  ReadCount("Types", rs.rs_ctTypes, "types");
  ReadCount("Objects", rs.rs_ctObjects, "objects");
  mdReadEndBlock();
}

// A dependent file is a resource file below the root directory. A file that names a module (whose loading
// runs its code), an absolute engine path ("$C:/...", "$/..."), a host path or a way up past a folder ("..")
// is refused: reading a file never reaches anything else.
bool IsForeignFileName(const CString &strName) {
  const char *strText = strName.ConstData();
  if (strText[0] == '$' || strText[0] == '/' || strText[0] == '\\' || std::strchr(strText, ':') != nullptr) return true;
  if (strFileExt(strText).EqualsNoCase(".module")) return true;
  const char *pchPart = strText;
  for (;;) {
    const size_t ctPart = std::strcspn(pchPart, "/\\");
    if (ctPart == 2 && pchPart[0] == '.' && pchPart[1] == '.') return true;
    if (pchPart[ctPart] == 0) return false;
    pchPart += ctPart + 1;
  }
}

void RefuseForeignFile(const CString &strName) {
  // The rename history is asked too: it is the name that would be loaded.
  if (!IsForeignFileName(strName) && !IsForeignFileName(filApplyReplaceHistory(strName))) return;
  mdReadErrorF("The file names %1 as a file it depends on, which is not a resource file below the root "
               "directory; it is refused.", strName);
}

void ReadResourceFiles(CReadState &rs, CStream &strm) {
  INDEX ct = 0;
  mdReadBeginList(MDF_NAME_RESOURCEFILES, MDF_ID_RESOURCEFILES, ct);
  if (ct != rs.rs_ctResourceFiles) mdReadError("Inconsistent number of files");
  rs.rs_aFiles.resize(size_t(ct));
  for (INDEX i = 0; i < ct; i++) {
    INDEX iFile = -1;
    mdReadInteger("File", iFile);
    if (iFile != i) mdReadError("Inconsistent numbering of dependent resource files.");
    INDEX iFlags = 0;
    if (mdReadGetVersion() >= MDF_VERSION_FILEFLAGS) mdReadInteger("Flags", iFlags);
    CDependentFile &df = rs.rs_aFiles[size_t(i)];
    df.df_ulFlags = ULONG(iFlags);
    mdReadString("FileName", df.df_strName);
    RefuseForeignFile(df.df_strName);
  }
  mdReadEndList();
  CScopedLock sl(mdtGetTypeTableLock());
  CurrentRecord().lr_bFilesRead = true;
  CurrentRecord().lr_slPosAfterFiles = strm.GetPos();
}

void *LoadDependentFile(const CString &strName) {
  if (!g_bHooksInstalled || g_mrh.mrh_pfObtainFile == nullptr) return nullptr;
  try {
    return g_mrh.mrh_pfObtainFile(strName);
  } catch (const CException &ex) {
    conError("%1. Creating replacement file.\n", ex.GetMessage());
  }
  return g_mrh.mrh_pfMakeReplacementFile != nullptr ? g_mrh.mrh_pfMakeReplacementFile(strName) : nullptr;
}

// Nested reads of the dependent files make their own readers; this read's reader waits meanwhile.
void LoadDependentFiles(CReadState &rs, CStream &strm) {
  CMetaReader *pmrOwn = mdGetCurrentReader();
  mdSetCurrentReader(nullptr);
  try {
    for (CDependentFile &df : rs.rs_aFiles) {
      if (df.df_ulFlags & (MDR_PROXY | MDR_ONDEMAND)) {
        rs.rs_bUnloadedDependencies = true;
        continue;
      }
      df.df_pFile = LoadDependentFile(filApplyReplaceHistory(df.df_strName));
    }
  } catch (...) {
    mdDeleteCurrentReader();
    mdSetCurrentReader(pmrOwn);
    mdSetReadStream(&strm);
    throw;
  }
  mdDeleteCurrentReader();
  mdSetCurrentReader(pmrOwn);
  mdSetReadStream(&strm);
}

void SizeTables(const CReadState &rs) {
  CMetaLoadTables &lt = mdLoadTables();
  lt.lt_aTypes.assign(size_t(rs.rs_ctTypes), CLoadTypeEntry());
  lt.lt_aObjects.assign(size_t(rs.rs_ctObjects), CLoadObjectEntry());
  lt.lt_aidIdents.assign(size_t(rs.rs_ctIdents), IDENT());
  lt.lt_bChangedTypes = FALSE;
}

void ReadIdents(const CReadState &rs) {
  CMetaLoadTables &lt = mdLoadTables();
  INDEX ct = 0;
  mdReadBeginList(MDF_NAME_IDENTS, MDF_ID_IDENTS, ct);
  if (ct != rs.rs_ctIdents) mdReadError("Inconsistent number of idents");
  for (INDEX i = 0; i < ct; i++) {
    INDEX iIdent = -1;
    mdReadInteger("Ident", iIdent);
    CString strName;
    mdReadString("Name", strName);
    if (iIdent < 0 || iIdent >= ct) mdReadErrorF("Invalid ident index %1.", iIdent);
    lt.lt_aidIdents[size_t(iIdent)] = strName.IsEmpty() ? IDENT() : IDENT(strName.ConstData());
  }
  mdReadEndList();
}

INDEX ReadExternalTypes(const CReadState &rs) {
  CMetaLoadTables &lt = mdLoadTables();
  INDEX ct = 0;
  mdReadBeginList(MDF_NAME_EXTERNALTYPES, MDF_ID_EXTERNALTYPES, ct);
  if (ct < 0 || ct > rs.rs_ctTypes) mdReadError("Inconsistent number of datatypes");
  for (INDEX i = 0; i < ct; i++) {
    INDEX iType = -1;
    mdReadInteger("Type", iType);
    CString strName;
    mdReadString("Name", strName);
    if (iType < 0 || iType >= rs.rs_ctTypes) mdReadErrorF("Invalid type index %1.", iType);
    CLoadTypeEntry &lte = lt.lt_aTypes[size_t(iType)];
    if (lte.lte_bFilled) mdReadErrorF("Type index %1 is used twice.", iType);
    CDataType *pdt = mdtFindTypeByName(strName.ConstData());
    if (pdt == nullptr) pdt = mdtFindTypeByAliasName(strName.ConstData());
    lte.lte_pdt = pdt;
    lte.lte_strName = strName;
    lte.lte_bFilled = true;
    if (pdt != nullptr) pdt->dt_iLoadIndex = iType;
  }
  mdReadEndList();
  return ct;
}

void ReadInternalTypes(const CReadState &rs, INDEX ctExternal) {
  CMetaLoadTables &lt = mdLoadTables();
  INDEX ct = 0;
  mdReadBeginList(MDF_NAME_INTERNALTYPES, MDF_ID_INTERNALTYPES, ct);
  if (ct < 0 || SQUAD(ct) + ctExternal != rs.rs_ctTypes) mdReadError("Inconsistent number of datatypes");
  for (INDEX i = 0; i < ct; i++) mdReadFileType();
  mdReadEndList();
  mdLinkFileTypes();
  lt.lt_iEditDataStripped = rs.rs_iEditDataStripped;
  for (CLoadTypeEntry &lte : lt.lt_aTypes) {
    if (lte.lte_bInternal) mdMatchFileType(lte.lte_pdt);
  }
}

CLoadObjectEntry &ObjectEntryToFill(INDEX iObject) {
  CMetaLoadTables &lt = mdLoadTables();
  if (iObject < 0 || iObject >= INDEX(lt.lt_aObjects.size())) mdReadErrorF("Invalid object index %1.", iObject);
  CLoadObjectEntry &loe = lt.lt_aObjects[size_t(iObject)];
  if (loe.loe_bFilled) mdReadErrorF("Object index %1 is used twice.", iObject);
  return loe;
}

CMetaPointer ResolveExternalObject(const CReadState &rs, INDEX iFile, INDEX iResID, INDEX iType) {
  // A resource that the writer could not find in any file was saved as a null reference.
  if (iFile == -1) return CMetaPointer();
  if (iFile < 0 || iFile >= INDEX(rs.rs_aFiles.size())) mdReadErrorF("Invalid resource file index %1.", iFile);
  const CDependentFile &df = rs.rs_aFiles[size_t(iFile)];
  CDataType *pdtExpected = nullptr;
  if (iType >= 0 && iType < rs.rs_ctTypes) pdtExpected = mdLoadTables().lt_aTypes[size_t(iType)].lte_pdt;
  if (!g_bHooksInstalled || g_mrh.mrh_pfResolveExternal == nullptr) {
    mdReadErrorF("Resource %1:%2 (%3) not found.", df.df_strName, iResID,
                 pdtExpected != nullptr ? pdtExpected->GetNameText() : "");
  }
  return g_mrh.mrh_pfResolveExternal(df.df_pFile, df.df_strName, df.df_ulFlags, iResID, pdtExpected);
}

INDEX ReadExternalObjects(const CReadState &rs) {
  mdLoadTables().lt_iEditDataStripped = 0;
  INDEX ct = 0;
  mdReadBeginList(MDF_NAME_EXTERNALOBJECTS, MDF_ID_EXTERNALOBJECTS, ct);
  if (ct < 0 || ct > rs.rs_ctObjects) mdReadError("Inconsistent number of objects");
  for (INDEX i = 0; i < ct; i++) {
    INDEX iObject = -1, iFile = -1, iResID = -1, iType = -1;
    mdReadInteger("Object", iObject);
    mdReadInteger("File", iFile);
    mdReadInteger("ResID", iResID);
    mdReadInteger("Type", iType);
    CLoadObjectEntry &loe = ObjectEntryToFill(iObject);
    loe.loe_mp = ResolveExternalObject(rs, iFile, iResID, iType);
    loe.loe_bFilled = true;
  }
  mdReadEndList();
  return ct;
}

// The file type that an internal object is created and read as.
CDataType *InternalTypeAt(INDEX iType) {
  CMetaLoadTables &lt = mdLoadTables();
  if (iType < 0 || iType >= INDEX(lt.lt_aTypes.size())) mdReadError("Invalid type index");
  const CLoadTypeEntry &lte = lt.lt_aTypes[size_t(iType)];
  if (!lte.lte_bInternal || lte.lte_pdt == nullptr) mdReadError("Invalid type index");
  return lte.lte_pdt;
}

CMetaPointer CreateObject(CDataType *pdtFile) {
  CDataType *pdt = pdtFile->dt_pdtCounterpart;
  if (pdt == nullptr || pdt == pdtFile) mdReadErrorF("Cannot create objects of type %1.", pdtFile->dt_idName);
  try {
    return mdtCreateValue(pdt);
  } catch (const CException &ex) {
    mdReadError(ex.GetMessage());
  }
}

// Creates the objects that a list of (object, type) entries names, each as an internal object of the file.
void CreateListedObjects(INDEX ct) {
  for (INDEX i = 0; i < ct; i++) {
    INDEX iObject = -1, iType = -1;
    mdReadInteger("Object", iObject);
    mdReadInteger("Type", iType);
    CLoadObjectEntry &loe = ObjectEntryToFill(iObject);
    CDataType *pdtFile = InternalTypeAt(iType);
    loe.loe_mp = CMetaPointer(pdtFile, CreateObject(pdtFile).mp_pObject);
    loe.loe_bFilled = true;
    loe.loe_bInternal = true;
  }
}

INDEX ReadInternalObjectTypes(const CReadState &rs, INDEX ctExternal) {
  INDEX ct = 0;
  mdReadBeginList(MDF_NAME_INTERNALOBJECTTYPES, MDF_ID_INTERNALOBJECTTYPES, ct);
  if (ct < 0 || SQUAD(ct) + ctExternal > rs.rs_ctObjects) mdReadError("Invalid number of internal objects");
  CreateListedObjects(ct);
  mdReadEndList();
  return ct;
}

// The edit objects are made only while the editor-data switch is on; else their entries are read and
// dropped. Returns how many were made.
INDEX ReadEditObjectTypes(const CReadState &rs, INDEX ctOthers) {
  if (mdReadGetVersion() < MDF_VERSION_EDITOBJECTS) return 0;
  INDEX ct = 0;
  mdReadBeginList(MDF_NAME_EDITOBJECTTYPES, MDF_ID_EDITOBJECTTYPES, ct);
  if (ct < 0 || SQUAD(ct) + ctOthers > rs.rs_ctObjects) mdReadError("Invalid number of edit objects");
  if (md_bEditorData) {
    CreateListedObjects(ct);
  } else {
    for (INDEX i = 0; i < ct; i++) {
      INDEX iIgnored = -1;
      mdReadInteger("Object", iIgnored);
      mdReadInteger("Type", iIgnored);
    }
    ct = 0;
  }
  mdReadEndList();
  return ct;
}

// The data of the objects that a type list made: OBJS for OBTY, EDOB for EDTY.
void ReadObjectData(const char *strName, const char *strID, INDEX ctExpected, const char *strCountError) {
  CMetaLoadTables &lt = mdLoadTables();
  INDEX ct = 0;
  mdReadBeginList(strName, strID, ct);
  if (ct != ctExpected) mdReadError(strCountError);
  for (INDEX i = 0; i < ct; i++) {
    INDEX iObject = -1, iType = -1;
    mdReadInteger("Object", iObject);
    mdReadInteger("Type", iType);
    if (iObject < 0 || iObject >= INDEX(lt.lt_aObjects.size()) || !lt.lt_aObjects[size_t(iObject)].loe_bInternal) {
      mdReadErrorF("Invalid object index %1.", iObject);
    }
    CLoadObjectEntry &loe = lt.lt_aObjects[size_t(iObject)];
    if (iType < 0 || iType >= INDEX(lt.lt_aTypes.size()) || lt.lt_aTypes[size_t(iType)].lte_pdt != loe.loe_mp.mp_pdtDataType) {
      mdReadError("Invalid type index");
    }
    // Read twice, an owned object read the first time would be deleted under a reference to it.
    if (loe.loe_bRead) mdReadErrorF("Object %1 is read twice.", iObject);
    loe.loe_bRead = true;
    mdReadBeginBlock("", "");
    g_mpReaderContext = loe.loe_mp;
    lt.lt_iReading = iObject;
    CMetaFrame mf(loe.loe_mp.mp_pdtDataType, loe.loe_mp.mp_pObject, 0);
    mdReadData(mf);
    lt.lt_iReading = -1;
    g_mpReaderContext = CMetaPointer();
    mdReadEndBlock();
  }
  mdReadEndList();
}

CDataType *CurrentTypeOf(const CLoadObjectEntry &loe) {
  CDataType *pdt = loe.loe_mp.mp_pdtDataType;
  return loe.loe_bInternal && pdt != nullptr ? pdt->dt_pdtCounterpart : pdt;
}

CMetaPointer FinishObjects(const CReadState &rs) {
  CMetaLoadTables &lt = mdLoadTables();
  if (lt.lt_aObjects.empty()) mdReadError("File with no objects");
  CLoadObjectEntry &loeRoot = lt.lt_aObjects[0];
  if (loeRoot.loe_mp.mp_pObject == nullptr) mdReadError("The file's root object is missing.");
  loeRoot.loe_bUsed = true;
  const CMetaPointer mpRoot(CurrentTypeOf(loeRoot), loeRoot.loe_mp.mp_pObject);

  void *pRootFile = nullptr;
  if (g_bHooksInstalled && g_mrh.mrh_pfFinishRoot != nullptr) {
    pRootFile = g_mrh.mrh_pfFinishRoot(mpRoot.mp_pdtDataType, mpRoot.mp_pObject, lt.lt_bChangedTypes,
                                       rs.rs_bUnloadedDependencies);
  }
  // Whether a class has a post-load hook anywhere in its objects' walk is asked once per class: a file of
  // many objects of a few classes without hooks walks none of them.
  const INDEX iPostLoad = dtfSlotOf(DTFN_POSTLOAD);
  std::unordered_map<CDataType *, bool> mapHooked;
  for (const CLoadObjectEntry &loe : lt.lt_aObjects) {
    if (!loe.loe_bInternal || loe.loe_mp.mp_pObject == nullptr) continue;
    CDataType *pdt = CurrentTypeOf(loe);
    const auto prHooked = mapHooked.try_emplace(pdt, false);
    if (prHooked.second) prHooked.first->second = mdtMayNotify(iPostLoad, pdt) != FALSE;
    if (prHooked.first->second) mdtNotify(iPostLoad, pdt, loe.loe_mp.mp_pObject);
    if (g_bHooksInstalled && g_mrh.mrh_pfSetOwnerFile != nullptr) {
      g_mrh.mrh_pfSetOwnerFile(pdt, loe.loe_mp.mp_pObject, pRootFile);
    }
  }
  return mpRoot;
}

// Whether a reference of this kind keeps the object it names: an owned or listed object goes with its owner
// or list, whatever else refers to it; any other is kept by a count, a handle or a class's own reader, but
// not by a pointer or a container entry that does not own it (nothing would ever delete it).
bool KeepsObject(const CLoadObjectEntry &loe, LoadObjectUse eUse) {
  if (loe.loe_bOwned) return eUse == LOU_OWNED;
  if (loe.loe_bListed) return eUse == LOU_LISTED;
  return eUse == LOU_COUNTED || eUse == LOU_KEEPING;
}

// The objects that outlive the read: the root, and what the objects that outlive it keep (nothing when the
// read failed).
std::vector<bool> SurvivingObjects(const CMetaLoadTables &lt, bool bSucceeded) {
  std::vector<bool> abSurvives(lt.lt_aObjects.size(), false);
  if (!bSucceeded || abSurvives.empty()) return abSurvives;
  std::vector<std::vector<const CLoadReference *>> aaplrFrom(lt.lt_aObjects.size());
  for (const CLoadReference &lr : lt.lt_aReferences) aaplrFrom[size_t(lr.lr_iReferrer)].push_back(&lr);
  std::vector<INDEX> aiToVisit = {0};
  abSurvives[0] = true;
  // An object that a post-load hook took a count on is kept by it, though the file gave it no keeping member.
  if (g_bHooksInstalled && g_mrh.mrh_pfIsHeld != nullptr) {
    for (size_t iObject = 1; iObject < lt.lt_aObjects.size(); iObject++) {
      const CLoadObjectEntry &loe = lt.lt_aObjects[iObject];
      if (!loe.loe_bInternal || loe.loe_mp.mp_pObject == nullptr || loe.loe_bOwned || loe.loe_bListed) continue;
      if (!g_mrh.mrh_pfIsHeld(CurrentTypeOf(loe), loe.loe_mp.mp_pObject)) continue;
      abSurvives[iObject] = true;
      aiToVisit.push_back(INDEX(iObject));
    }
  }
  while (!aiToVisit.empty()) {
    const INDEX i = aiToVisit.back();
    aiToVisit.pop_back();
    for (const CLoadReference *plr : aaplrFrom[size_t(i)]) {
      const size_t iReferred = size_t(plr->lr_iReferred);
      if (abSurvives[iReferred] || !KeepsObject(lt.lt_aObjects[iReferred], plr->lr_eUse)) continue;
      abSurvives[iReferred] = true;
      aiToVisit.push_back(INDEX(iReferred));
    }
  }
  return abSurvives;
}

// Values nest no deeper than their registered types; this bounds a broken registration.
constexpr INDEX MAX_VALUE_NESTING = 256;

// Clears, in the objects of a read, the pointers and container entries that do not own what they name and
// name an object that the end of the read deletes (itself, or through the owner, list or counts that take
// it along), so that neither a kept object nor the destructor of a deleted one meets it afterwards. Owned
// places, lists that hold their elements, counted references and handles (which forget a deleted object by
// themselves) are left alone.
class CGoingReferences {
public:
  // setCounted: going objects that only counts keep (no owner or list); counted references among the going
  // objects to those are taken out too, and given up by ReleaseDetached once the walk is over.
  CGoingReferences(const std::unordered_set<const void *> &setGoing, const std::unordered_set<const void *> &setCounted)
      : gr_setGoing(setGoing), gr_setCounted(setCounted) {}

  // The counts that the counted references taken out held: an object that only they kept goes now, a cycle
  // of such objects (one that holds itself) included.
  void ReleaseDetached() {
    std::vector<void *> apv;
    apv.swap(gr_apvDetached);
    for (void *pv : apv) mdtReleaseSmartPointer(pv);
  }

  void ClearIn(CDataType *pdt, void *pObject) {
    gr_pdtHolder = pdt;
    gr_pHolder = pObject;
    Value(pdt, static_cast<UBYTE *>(pObject), 0, 0);
  }

private:
  // Whether a value of the type can hold a pointer or a container at all; plain data is passed over whole.
  bool MayRefer(CDataType *pdt, INDEX iDepth) {
    if (pdt == nullptr || iDepth > MAX_VALUE_NESTING || (pdt->dt_ulFlags & DTF_RAWDATA)) return false;
    const auto it = gr_mapMayRefer.find(pdt);
    if (it != gr_mapMayRefer.end()) return it->second;
    gr_mapMayRefer[pdt] = false; // a type met again on its own path adds nothing
    bool bMay = false;
    switch (pdt->dt_eKind) {
    case DTT_POINTER:
    case DTT_DYNAMICCONTAINER: bMay = true; break;
    case DTT_SMARTPOINTER: bMay = !gr_setCounted.empty(); break;
    case DTT_TYPEDEF:
    case DTT_ARRAY:
    case DTT_STATICARRAY:
    case DTT_STATICSTACKARRAY: bMay = MayRefer(mdtGetTargetType(pdt), iDepth + 1); break;
    case DTT_STRUCT: {
      CDataType_Struct *pdts = static_cast<CDataType_Struct *>(pdt);
      bMay = MayRefer(pdts->GetBase(), iDepth + 1);
      for (INDEX i = 0; !bMay && i < pdts->dst_ctMembers; i++) {
        bMay = MayRefer(pdts->dst_pMembers[i].sm_tpType.GetType(), iDepth + 1);
      }
      break;
    }
    default: break;
    }
    gr_mapMayRefer[pdt] = bMay;
    return bMay;
  }

  // The elements of an array member declared owned own what they point to, as the data reader took them.
  void Elements(CDataType *pdtElement, UBYTE *pubElements, INDEX ct, ULONG ulFlags, INDEX iDepth) {
    if (pubElements == nullptr || !MayRefer(pdtElement, iDepth) || pdtElement->dt_slSize <= 0) return;
    for (INDEX i = 0; i < ct; i++) {
      Value(pdtElement, pubElements + size_t(i) * size_t(pdtElement->dt_slSize), ulFlags & SMF_OWNED, iDepth);
    }
  }

  void Container(UBYTE *pubValue, ULONG ulFlags) {
    if (ulFlags & SMF_OWNED) return;
    if (g_bHooksInstalled && g_mrh.mrh_pfListHoldsElements != nullptr &&
        g_mrh.mrh_pfListHoldsElements(gr_pdtHolder, gr_pHolder, pubValue)) {
      return;
    }
    CStaticStackArray<void *> &c = *reinterpret_cast<CStaticStackArray<void *> *>(pubValue);
    INDEX ctKept = 0;
    for (INDEX i = 0; i < c.ssa_ctUsed; i++) {
      void *pEntry = c.ssa_pElements[i];
      if (gr_setGoing.count(pEntry) != 0) {
        // A list that may hold nulls keeps the place of the entry.
        if (ulFlags & SMF_NONE) c.ssa_pElements[ctKept++] = nullptr;
        continue;
      }
      c.ssa_pElements[ctKept++] = pEntry;
    }
    c.ssa_ctUsed = ctKept;
  }

  void Value(CDataType *pdt, UBYTE *pubValue, ULONG ulFlags, INDEX iDepth) {
    if (!MayRefer(pdt, iDepth)) return;
    switch (pdt->dt_eKind) {
    case DTT_POINTER: {
      void *&pTarget = *reinterpret_cast<void **>(pubValue);
      if ((ulFlags & SMF_OWNED) == 0 && gr_setGoing.count(pTarget) != 0) pTarget = nullptr;
      return;
    }
    case DTT_DYNAMICCONTAINER: Container(pubValue, ulFlags); return;
    case DTT_SMARTPOINTER: {
      // The metadata reads a counted reference as its one pointer; taken out here, its count is given up
      // after the walk, so that no object is deleted while the walk may still reach it.
      void *&pTarget = *reinterpret_cast<void **>(pubValue);
      if (pTarget != nullptr && gr_setCounted.count(pTarget) != 0) {
        gr_apvDetached.push_back(pTarget);
        pTarget = nullptr;
      }
      return;
    }
    case DTT_TYPEDEF: Value(mdtGetTargetType(pdt), pubValue, ulFlags, iDepth + 1); return;
    case DTT_STRUCT: {
      CDataType_Struct *pdts = static_cast<CDataType_Struct *>(pdt);
      Value(pdts->GetBase(), pubValue, 0, iDepth + 1);
      for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
        const CDataType_StructMember &sm = pdts->dst_pMembers[i];
        // Never stored, so never set by the read.
        if (sm.sm_ulFlags & SMF_TEMPORARY) continue;
        Value(sm.sm_tpType.GetType(), pubValue + sm.sm_slOffset, sm.sm_ulFlags, iDepth + 1);
      }
      return;
    }
    case DTT_ARRAY: {
      const CDataType_Array *pdta = static_cast<const CDataType_Array *>(pdt);
      const INDEX ctElements = pdta->da_ctDimensions > 0 ? pdta->da_piDimensions[0] : 0;
      Elements(mdtGetTargetType(pdt), pubValue, ctElements, ulFlags, iDepth + 1);
      return;
    }
    case DTT_STATICARRAY: {
      CStaticArray<UBYTE> &sa = *reinterpret_cast<CStaticArray<UBYTE> *>(pubValue);
      Elements(mdtGetTargetType(pdt), sa.sa_pElements, sa.sa_ctCount, ulFlags, iDepth + 1);
      return;
    }
    case DTT_STATICSTACKARRAY: {
      CStaticStackArray<UBYTE> &ssa = *reinterpret_cast<CStaticStackArray<UBYTE> *>(pubValue);
      Elements(mdtGetTargetType(pdt), ssa.ssa_pElements, ssa.ssa_ctUsed, ulFlags, iDepth + 1);
      return;
    }
    default: return;
    }
  }

  const std::unordered_set<const void *> &gr_setGoing;
  const std::unordered_set<const void *> &gr_setCounted;
  std::vector<void *> gr_apvDetached;
  std::unordered_map<CDataType *, bool> gr_mapMayRefer;
  CDataType *gr_pdtHolder = nullptr;
  void *gr_pHolder = nullptr;
};

// An object goes at the end of the read unless it survives; the ones that no owner, list or count takes
// along are deleted here.
bool IsDeletedHere(const CLoadObjectEntry &loe) { return !loe.loe_bOwned && !loe.loe_bCounted && !loe.loe_bListed; }

// The end of every read: objects that do not survive it are deleted, the descriptions go. After a failure
// nothing survives.
void FinishTables(bool bSucceeded) {
  CMetaLoadTables &lt = mdLoadTables();
  const std::vector<bool> abSurvives = SurvivingObjects(lt, bSucceeded);
  const CString strStreamName = mdGetReadStreamName();
  if (!bSucceeded && g_bHooksInstalled && g_mrh.mrh_pfAbandon != nullptr) {
    for (const CLoadObjectEntry &loe : lt.lt_aObjects) {
      if (!loe.loe_bInternal || loe.loe_mp.mp_pObject == nullptr) continue;
      g_mrh.mrh_pfAbandon(CurrentTypeOf(loe), loe.loe_mp.mp_pObject, loe.loe_bListed);
    }
  }
  std::unordered_set<const void *> setGoing;
  // After a failure, the objects that only counts keep: counted references among the read's objects could
  // hold them in a cycle (an object that holds itself) that no release would ever break.
  std::unordered_set<const void *> setCounted;
  for (size_t iObject = 0; iObject < lt.lt_aObjects.size(); iObject++) {
    const CLoadObjectEntry &loe = lt.lt_aObjects[iObject];
    if (loe.loe_bInternal && loe.loe_mp.mp_pObject != nullptr && !abSurvives[iObject]) {
      setGoing.insert(loe.loe_mp.mp_pObject);
      if (!bSucceeded && loe.loe_bCounted && !loe.loe_bOwned && !loe.loe_bListed) setCounted.insert(loe.loe_mp.mp_pObject);
    }
  }
  std::unique_ptr<CGoingReferences> pgr;
  if (!setGoing.empty()) {
    pgr = std::make_unique<CGoingReferences>(setGoing, setCounted);
    for (const CLoadObjectEntry &loe : lt.lt_aObjects) {
      if (loe.loe_bInternal && loe.loe_mp.mp_pObject != nullptr) pgr->ClearIn(CurrentTypeOf(loe), loe.loe_mp.mp_pObject);
    }
  }
  INDEX ctUnused = 0;
  for (size_t iObject = 0; iObject < lt.lt_aObjects.size(); iObject++) {
    CLoadObjectEntry &loe = lt.lt_aObjects[iObject];
    void *pObject = loe.loe_mp.mp_pObject;
    if (pObject == nullptr) continue;
    if (!loe.loe_bInternal) {
      if (g_bHooksInstalled && g_mrh.mrh_pfReleaseExternal != nullptr) {
        g_mrh.mrh_pfReleaseExternal(loe.loe_mp.mp_pdtDataType, pObject);
      }
      continue;
    }
    if (abSurvives[iObject] || !IsDeletedHere(loe)) continue;
    mdDisposeUnusedObject(INDEX(iObject), CurrentTypeOf(loe), pObject, strStreamName);
    loe.loe_mp = CMetaPointer();
    ctUnused++;
  }
  // The objects deleted here are gone; the counted ones that only the read's own references held follow.
  if (pgr != nullptr) pgr->ReleaseDetached();
  mdReportUnusedObjects(ctUnused, strStreamName);
  mdDeleteFileTypes();
  lt.lt_aTypes.clear();
  lt.lt_aObjects.clear();
  lt.lt_aidIdents.clear();
  lt.lt_aReferences.clear();
}

CMetaPointer ReadFile(CStream &strm) {
  CReadState rs;
  ReadInfo(rs);
  ReadResourceFiles(rs, strm);
  LoadDependentFiles(rs, strm);
  SizeTables(rs);
  ReadIdents(rs);
  const INDEX ctExternalTypes = ReadExternalTypes(rs);
  ReadInternalTypes(rs, ctExternalTypes);
  const INDEX ctExternal = ReadExternalObjects(rs);
  const INDEX ctInternal = ReadInternalObjectTypes(rs, ctExternal);
  const INDEX ctEdit = ReadEditObjectTypes(rs, ctExternal + ctInternal);
  ReadObjectData(MDF_NAME_INTERNALOBJECTS, MDF_ID_INTERNALOBJECTS, ctInternal,
                 "Inconsistent number of internal objects");
  // Without editor data reading stops here, before EDOB and the trailer.
  if (md_bEditorData && mdReadGetVersion() >= MDF_VERSION_EDITOBJECTS) {
    ReadObjectData(MDF_NAME_EDITOBJECTS, MDF_ID_EDITOBJECTS, ctEdit, "Inconsistent number of edit objects");
  }
  return FinishObjects(rs);
}

void PushLoad(CStream &strm) {
  CLoadRecord lr;
  lr.lr_slStreamSize = strm.GetSize();
  lr.lr_strStreamName = strm.GetName();
  CScopedLock sl(mdtGetTypeTableLock());
  LoadRecords().push_back(lr);
  TablesStack().push_back(std::make_unique<CMetaLoadTables>());
}

void PopLoad() {
  CScopedLock sl(mdtGetTypeTableLock());
  TablesStack().pop_back();
  LoadRecords().pop_back();
  if (!LoadRecords().empty()) LoadRecords().back().lr_ctFilesLoaded++;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

CMetaLoadTables &mdLoadTables() {
  if (TablesStack().empty()) errThrowF("No metadata file is being read.");
  return *TablesStack().back();
}

CDataType *mdLoadGetType(INDEX iType) {
  if (iType == -1) return nullptr;
  CMetaLoadTables &lt = mdLoadTables();
  if (iType < 0 || iType >= INDEX(lt.lt_aTypes.size())) mdReadErrorF("Invalid type index %1.", iType);
  return lt.lt_aTypes[size_t(iType)].lte_pdt;
}

CMetaPointer mdLoadTakeObject(INDEX iObject, LoadObjectUse eUse, CDataType *pdtTarget) {
  if (iObject < 0) return CMetaPointer();
  CMetaLoadTables &lt = mdLoadTables();
  if (iObject >= INDEX(lt.lt_aObjects.size())) mdReadErrorF("Invalid object index %1.", iObject);
  CLoadObjectEntry &loe = lt.lt_aObjects[size_t(iObject)];
  loe.loe_bUsed = true;
  if (!loe.loe_bInternal || loe.loe_mp.mp_pObject == nullptr) return loe.loe_mp;

  // An object of this file must be of a class that the place can hold (a place for anything holds all).
  CDataType *pdtObject = loe.loe_mp.mp_pdtDataType->dt_pdtCounterpart;
  CDataType *pdtHeld = mdtStripTypedefs(pdtTarget);
  if (pdtTarget != nullptr) {
    const bool bFits = pdtHeld != nullptr && (pdtHeld->IsStruct() ? mdtIsDerivedFrom(pdtObject, pdtHeld) != FALSE
                                                                   : pdtHeld->dt_eKind == DTT_VOID ||
                                                                         mdtStripTypedefs(pdtObject) == pdtHeld);
    if (!bFits) {
      mdReadErrorF("Object %1 of type '%2' can't be referred to as '%3'.", iObject, pdtObject->dt_idName,
                   pdtTarget->dt_idName);
    }
  }
  if (eUse == LOU_OWNED) {
    if (iObject == 0) mdReadErrorF("Object %1 can't be owned by another object.", iObject);
    if (loe.loe_bOwned || loe.loe_bCounted || loe.loe_bListed) mdReadErrorF("Object %1 is owned twice.", iObject);
    // Each object has one owner at most, so the chain of owners ends; an object met on it would delete
    // itself when it is deleted.
    for (INDEX iOwner = lt.lt_iReading; iOwner >= 0; iOwner = lt.lt_aObjects[size_t(iOwner)].loe_iOwner) {
      if (iOwner == iObject) mdReadErrorF("Object %1 would own itself.", iObject);
    }
    loe.loe_bOwned = true;
    loe.loe_iOwner = lt.lt_iReading;
  } else if (eUse == LOU_COUNTED) {
    if (loe.loe_bOwned) mdReadErrorF("Object %1 is owned twice.", iObject);
    loe.loe_bCounted = true;
  } else if (eUse == LOU_LISTED) {
    // Counted references may come before or after: the holder's list, not their count, decides its life.
    if (iObject == 0) mdReadErrorF("Object %1 can't be owned by another object.", iObject);
    if (loe.loe_bOwned || loe.loe_bListed) mdReadErrorF("Object %1 is owned twice.", iObject);
    loe.loe_bListed = true;
  }
  if (lt.lt_iReading >= 0) lt.lt_aReferences.push_back({lt.lt_iReading, iObject, eUse});
  return loe.loe_mp;
}

bool mdLoadListHoldsElements(const void *pList) {
  if (!g_bHooksInstalled || g_mrh.mrh_pfListHoldsElements == nullptr) return false;
  const CMetaLoadTables &lt = mdLoadTables();
  if (lt.lt_iReading < 0 || lt.lt_iReading >= INDEX(lt.lt_aObjects.size())) return false;
  const CLoadObjectEntry &loe = lt.lt_aObjects[size_t(lt.lt_iReading)];
  if (!loe.loe_bInternal || loe.loe_mp.mp_pObject == nullptr) return false;
  return g_mrh.mrh_pfListHoldsElements(CurrentTypeOf(loe), loe.loe_mp.mp_pObject, pList) != FALSE;
}

CMetaPointer mdReadMetaStream(CStream &strm) {
  // A read started from inside another one (a hook) must not lose the outer read's reader and stream.
  CMetaReader *pmrOuter = mdGetCurrentReader();
  CStream *pstrmOuter = mdGetReadStream();
  mdSetCurrentReader(nullptr);
  PushLoad(strm);
  mdSetReadStream(&strm);
  CMetaPointer mpResult;
  try {
    mdCreateMetaReader();
    mpResult = ReadFile(strm);
    FinishTables(true);
  } catch (...) {
    try {
      FinishTables(false);
    } catch (const CException &ex) {
      conError("%1\n", ex.GetMessage());
    }
    g_mpReaderContext = CMetaPointer();
    mdDeleteCurrentReader();
    mdSetReadStream(pstrmOuter);
    mdSetCurrentReader(pmrOuter);
    PopLoad();
    throw;
  }
  mdDeleteCurrentReader();
  mdSetReadStream(pstrmOuter);
  mdSetCurrentReader(pmrOuter);
  PopLoad();
  return mpResult;
}

void mdReadObjectRef(const char *strName, CMetaPointer &mp) {
  INDEX iObject = -1;
  mdReadInteger(strName, iObject);
  if (iObject == -1) {
    mp.mp_pObject = nullptr;
    return;
  }
  // Where a class's own reader keeps it is not known, so it cannot be cleared: the object stays.
  mp = mdLoadTakeObject(iObject, LOU_KEEPING, nullptr);
}

void mdReadTypeRef(const char *strName, CDataType *&pdt) {
  INDEX iType = -1;
  mdReadInteger(strName, iType);
  pdt = mdLoadGetType(iType);
}

void mdReadIdent(const char *strName, IDENT &id) {
  INDEX iIdent = -1;
  mdReadInteger(strName, iIdent);
  if (iIdent == -1) {
    id = IDENT();
    return;
  }
  CMetaLoadTables &lt = mdLoadTables();
  if (iIdent < 0 || iIdent >= INDEX(lt.lt_aidIdents.size())) mdReadErrorF("Invalid ident index %1.", iIdent);
  id = lt.lt_aidIdents[size_t(iIdent)];
}

CMetaPointer mdGetReaderContext() { return g_mpReaderContext; }

void mdSetResourceHooks(const CMetaResourceHooks *pmrh) {
  g_bHooksInstalled = pmrh != nullptr;
  g_mrh = pmrh != nullptr ? *pmrh : CMetaResourceHooks{};
}

INDEX mdGetLoadDepth() {
  CScopedLock sl(mdtGetTypeTableLock());
  return INDEX(LoadRecords().size());
}
