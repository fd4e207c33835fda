// Writing a metadata file: collection, numbering, and the chunks in their fixed order.

#include "core/meta/MetaFileWriter.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/io/MemoryStream.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/MetaFileFormat.h"
#include "core/meta/MetaCollection.h"
#include "core/meta/MetaFileWriterInternal.h"
#include "core/meta/MetaWriter.h"
#include "core/meta/MetaWriterHooks.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/PlatformNames.h"
#include "core/meta/TypeTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

BOOL md_bSaveAsText = FALSE;
BOOL md_bStripEditData = FALSE;
INDEX md_ePlatform = 0;

BOOL mdKeepsEditData() { return md_bEditorData && !md_bStripEditData; }

namespace {

// A resource file that external objects of the graph belong to.
struct CReferencedFile {
  CString rf_strName;
  ULONG rf_ulFlags;          // MDR_PROXY, MDR_ONDEMAND: how every reference into the file was made
  CResourceFile *rf_prfFile; // null for a file named by a resource proxy
};

// One write at a time: the collection's tables, the settings and the current writer exist once.
bool g_bWriting = false;

// The state of one write, undone whichever way the write ends: the collection finished with its settings
// back as they were, no current writer.
class CWriteSession {
public:
  explicit CWriteSession(CStream &strm) {
    if (g_bWriting) {
      DBG_CODEGUARD_ONCE();
      errThrowF("A metadata file cannot be written while another one is being written.");
    }
    g_bWriting = true;
    ws_bOldOwnership = md_bCollectOwnership;
    ws_prfOldFile = md_prfCollectFile;
    ws_bOldResolveProxies = md_bResolveProxies;
    mdResetCollection();
    if (md_bSaveAsText) {
      // Text files are UTF-8 (without a byte-order mark, so that their first line is the header text).
      strm.UseUTF8Encoding();
      ws_pmw = new CMetaTextWriter(strm);
    } else {
      ws_pmw = new CMetaBinaryWriter(strm);
    }
    mdSetCurrentWriter(ws_pmw);
  }
  ~CWriteSession() {
    // A failed write leaves in the stream what it wrote before the failure, as far as the stream takes it.
    try {
      ws_pmw->Flush();
    } catch (CException &ex) {
      conError("%1\n", ex.GetMessage());
    } catch (...) {
      conError("The end of a failed metadata file write could not be put into its stream.\n");
    }
    mdEndCollection();
    md_bCollectOwnership = ws_bOldOwnership;
    md_prfCollectFile = ws_prfOldFile;
    md_bResolveProxies = ws_bOldResolveProxies;
    mdSetCurrentWriter(nullptr);
    delete ws_pmw;
    g_bWriting = false;
  }
  CWriteSession(const CWriteSession &) = delete;
  CWriteSession &operator=(const CWriteSession &) = delete;

  CMetaWriter &Writer() { return *ws_pmw; }

private:
  CMetaWriter *ws_pmw = nullptr;
  BOOL ws_bOldOwnership;
  CResourceFile *ws_prfOldFile;
  BOOL ws_bOldResolveProxies;
};

CDataType *ReferencedType(const CTypePtr &tp) { return tp.IsEmpty() ? nullptr : tp.Resolve(); }

void CollectReferencedType(const CTypePtr &tp) {
  CDataType *pdt = ReferencedType(tp);
  if (pdt != nullptr) mdAddCollectedType(pdt);
}

// Adds the types that a type's description names to the collection (a class's own collector, or an empty
// array, may have left them out).
void CollectDescribedReferences(CDataType *pdt) {
  if (CTypePtr *ptp = mdtGetTargetRef(pdt)) CollectReferencedType(*ptp);
  const CDataType_Struct *pdts = pdt->AsStruct();
  if (pdts == nullptr) return;
  CollectReferencedType(pdts->dst_tpBase);
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    const CDataType_StructMember &sm = pdts->dst_pMembers[i];
    if (sm.sm_ulFlags & SMF_TEMPORARY) continue;
    if ((sm.sm_ulFlags & SMF_EDIT) && !mdKeepsEditData()) continue;
    CollectReferencedType(sm.sm_tpType);
  }
}

// A type is described when data of it was collected, and also when a reader could not find it by its
// name (the composite types of members are not in the type table); every other type is only named. The
// table grows while it is gone through.
void DecideDescribedTypes() {
  for (INDEX i = 0; i < mdGetCollectedTypeCount(); i++) {
    CDataType *pdt = mdGetCollectedType(i);
    if (mdIsTypeExternal(i) && mdtFindType(pdt->GetName()) == pdt) continue;
    mdMarkTypeInternal(pdt);
    CollectDescribedReferences(pdt);
  }
}

bool IsTypeExternal(INDEX iType) { return mdIsTypeExternal(iType) != FALSE; }

bool IsExternal(INDEX iObject) { return (mdGetObjectFlags(iObject) & MDO_EXTERNAL) != 0; }

ULONG ReferenceFlagsOf(INDEX iObject) {
  const ULONG ulObject = mdGetObjectFlags(iObject);
  ULONG ulFlags = 0;
  if (ulObject & MDO_PROXYREF) ulFlags |= MDR_PROXY;
  if (ulObject & MDO_ONDEMANDREF) ulFlags |= MDR_ONDEMAND;
  return ulFlags;
}

INDEX FindFile(const std::vector<CReferencedFile> &arf, const CString &strName) {
  for (size_t i = 0; i < arf.size(); i++) {
    if (arf[i].rf_strName.EqualsNoCase(strName.ConstData())) return INDEX(i);
  }
  return -1;
}

// The files that external objects belong to, in the order of the objects; each object's file index and
// resource ID go into the two arrays.
std::vector<CReferencedFile> CollectFiles(std::vector<INDEX> &aiObjectFile, std::vector<INDEX> &aiResourceID) {
  std::vector<CReferencedFile> arf;
  const CMetaWriterHooks &mwh = mdGetWriterHooks();
  const INDEX ctObjects = mdGetCollectedObjectCount();
  aiObjectFile.assign(size_t(ctObjects), -1);
  aiResourceID.assign(size_t(ctObjects), -1);
  for (INDEX iObject = 0; iObject < ctObjects; iObject++) {
    if (!IsExternal(iObject)) continue;
    CString strName;
    CResourceFile *prfFile = nullptr;
    INDEX iResourceID = -1;
    if (mwh.mwh_pfGetReference != nullptr) {
      mwh.mwh_pfGetReference(mdGetCollectedObject(iObject), strName, prfFile, iResourceID);
    }
    const ULONG ulFlags = ReferenceFlagsOf(iObject);
    INDEX iFile = FindFile(arf, strName);
    if (iFile < 0) {
      iFile = INDEX(arf.size());
      arf.push_back(CReferencedFile{strName, ulFlags, prfFile});
    } else {
      arf[size_t(iFile)].rf_ulFlags &= ulFlags;
    }
    aiObjectFile[size_t(iObject)] = iFile;
    aiResourceID[size_t(iObject)] = iResourceID;
  }
  return arf;
}

void WriteInfo(CMetaWriter &mw, INDEX ctFiles) {
  mw.BeginBlock(MDF_NAME_INFO, MDF_ID_INFO);
  mw.WriteInteger("EditDataStripped", mdKeepsEditData() ? 0 : 1);
  mw.WriteInteger("ResourceFiles", ctFiles);
  mw.WriteInteger("Idents", mdGetCollectedIdentCount());
  mw.WriteInteger("Types", mdGetCollectedTypeCount());
  mw.WriteInteger("Objects", mdGetCollectedObjectCount());
  mw.EndBlock();
}

void WriteFiles(CMetaWriter &mw, const std::vector<CReferencedFile> &arf) {
  const CMetaWriterHooks &mwh = mdGetWriterHooks();
  const CString strStream = mw.GetStream().GetName();
  mw.BeginList(MDF_NAME_RESOURCEFILES, MDF_ID_RESOURCEFILES, INDEX(arf.size()));
  for (size_t i = 0; i < arf.size(); i++) {
    const CReferencedFile &rf = arf[i];
    if (rf.rf_prfFile != nullptr) {
      if (mwh.mwh_pfIsFileUnnamed != nullptr && mwh.mwh_pfIsFileUnnamed(rf.rf_prfFile)) {
        errThrowF(strTranslate("VODOMetaWrite.CannotSaveFile=%1 cannot be saved because it references unnamed "
                               "file %2.\n"),
                  strStream, rf.rf_strName);
      }
      if (mwh.mwh_pfCanFileBeReferenced != nullptr && !mwh.mwh_pfCanFileBeReferenced(rf.rf_prfFile)) {
        conWarning("Warning! File %1 is referenced from %2.\n", rf.rf_strName, strStream);
      }
    }
    mw.WriteInteger("File", INDEX(i));
    mw.WriteInteger("Flags", INDEX(rf.rf_ulFlags));
    mw.WriteString("FileName", mdGetPlatformFileName(md_ePlatform, rf.rf_strName));
  }
  mw.EndList();
}

void WriteIdents(CMetaWriter &mw) {
  const INDEX ctIdents = mdGetCollectedIdentCount();
  mw.BeginList(MDF_NAME_IDENTS, MDF_ID_IDENTS, ctIdents);
  for (INDEX i = 0; i < ctIdents; i++) {
    mw.WriteInteger("Ident", i);
    mw.WriteString("Name", CString(mdGetCollectedIdent(i).ConstData()));
  }
  mw.EndList();
}

void WriteTypes(CMetaWriter &mw) {
  const INDEX ctTypes = mdGetCollectedTypeCount();
  INDEX ctExternal = 0;
  for (INDEX i = 0; i < ctTypes; i++) {
    if (IsTypeExternal(i)) ctExternal++;
  }
  mw.BeginList(MDF_NAME_EXTERNALTYPES, MDF_ID_EXTERNALTYPES, ctExternal);
  for (INDEX i = 0; i < ctTypes; i++) {
    if (!IsTypeExternal(i)) continue;
    mw.WriteInteger("Type", i);
    mw.WriteString("Name", CString(mdGetStoredTypeName(mdGetCollectedType(i))));
  }
  mw.EndList();
  mw.BeginList(MDF_NAME_INTERNALTYPES, MDF_ID_INTERNALTYPES, ctTypes - ctExternal);
  for (INDEX i = 0; i < ctTypes; i++) {
    if (!IsTypeExternal(i)) mdWriteTypeDescription(mdGetCollectedType(i));
  }
  mw.EndList();
}

// The list of the file that each collected object goes into, taken once the collection and the pre-save
// hooks are done: the lists are gone through several times each, for their counts and their entries.
enum EObjectList : UBYTE { OL_INTERNAL, OL_EDIT, OL_EXTERNAL };

std::vector<EObjectList> ListsOfObjects() {
  const INDEX ctObjects = mdGetCollectedObjectCount();
  std::vector<EObjectList> aeLists(size_t(ctObjects), OL_INTERNAL);
  for (INDEX i = 0; i < ctObjects; i++) {
    const ULONG ulFlags = mdGetObjectFlags(i);
    if (ulFlags & MDO_EXTERNAL) {
      aeLists[size_t(i)] = OL_EXTERNAL;
    } else if (ulFlags & MDO_EDIT) {
      aeLists[size_t(i)] = OL_EDIT;
    }
  }
  return aeLists;
}

INDEX CountObjects(const std::vector<EObjectList> &aeLists, EObjectList eList) {
  return INDEX(std::count(aeLists.begin(), aeLists.end(), eList));
}

INDEX ObjectTypeIndex(const CMetaPointer &mp) { return mdGetTypeSaveIndex(mp.mp_pdtDataType); }

void WriteExternalObjects(CMetaWriter &mw, const std::vector<EObjectList> &aeLists,
                          const std::vector<INDEX> &aiObjectFile, const std::vector<INDEX> &aiResourceID) {
  mw.BeginList(MDF_NAME_EXTERNALOBJECTS, MDF_ID_EXTERNALOBJECTS, CountObjects(aeLists, OL_EXTERNAL));
  for (size_t i = 0; i < aeLists.size(); i++) {
    if (aeLists[i] != OL_EXTERNAL) continue;
    mw.WriteInteger("Object", INDEX(i));
    mw.WriteInteger("File", aiObjectFile[i]);
    mw.WriteInteger("ResID", aiResourceID[i]);
    mw.WriteInteger("Type", ObjectTypeIndex(mdGetCollectedObject(INDEX(i))));
  }
  mw.EndList();
}

// OBTY and EDTY: the objects of one kind with their types; edit objects only while edit data is kept.
void WriteObjectTypes(CMetaWriter &mw, const char *strName, const char *strID,
                      const std::vector<EObjectList> &aeLists, EObjectList eList, bool bWritten) {
  mw.BeginList(strName, strID, bWritten ? CountObjects(aeLists, eList) : 0);
  for (size_t i = 0; bWritten && i < aeLists.size(); i++) {
    if (aeLists[i] != eList) continue;
    mw.WriteInteger("Object", INDEX(i));
    mw.WriteInteger("Type", ObjectTypeIndex(mdGetCollectedObject(INDEX(i))));
  }
  mw.EndList();
}

void WriteObjectData(CMetaWriter &mw, const char *strName, const char *strID,
                     const std::vector<EObjectList> &aeLists, EObjectList eList, bool bWritten) {
  mw.BeginList(strName, strID, bWritten ? CountObjects(aeLists, eList) : 0);
  for (size_t i = 0; bWritten && i < aeLists.size(); i++) {
    if (aeLists[i] != eList) continue;
    const CMetaPointer mp = mdGetCollectedObject(INDEX(i));
    mw.WriteInteger("Object", INDEX(i));
    mw.WriteInteger("Type", ObjectTypeIndex(mp));
    mw.BeginBlock("", "");
    mdWriteValue(CMetaFrame(mp.mp_pdtDataType, mp.mp_pObject, 0));
    mw.EndBlock();
  }
  mw.EndList();
}

// Which of the collected types have a save hook somewhere in their objects' walk, asked once per type in a
// write: a graph of many objects of a few classes without hooks walks none of them.
class CHookedTypes {
public:
  explicit CHookedTypes(ULONG ulHook) : ht_iSlot(dtfSlotOf(ulHook)) {}

  bool MayNotify(CDataType *pdt) {
    const INDEX iType = mdGetTypeSaveIndex(pdt);
    if (iType < 0) return mdtMayNotify(ht_iSlot, pdt) != FALSE;
    if (size_t(iType) >= ht_aeKnown.size()) ht_aeKnown.resize(size_t(mdGetCollectedTypeCount()), UNKNOWN);
    EKnown &e = ht_aeKnown[size_t(iType)];
    if (e == UNKNOWN) e = mdtMayNotify(ht_iSlot, pdt) ? HOOKED : UNHOOKED;
    return e == HOOKED;
  }
  void Notify(const CMetaPointer &mp) {
    if (MayNotify(mp.mp_pdtDataType)) mdtNotify(ht_iSlot, mp.mp_pdtDataType, mp.mp_pObject);
  }

private:
  enum EKnown : UBYTE { UNKNOWN, HOOKED, UNHOOKED };
  INDEX ht_iSlot;
  std::vector<EKnown> ht_aeKnown;
};

void RunPreSaveHooks() {
  CHookedTypes ht(DTFN_PRESAVE);
  for (INDEX i = 0; i < mdGetCollectedObjectCount(); i++) {
    const CMetaPointer mp = mdGetCollectedObject(i);
    if (!IsExternal(i) && mp.IsValid()) ht.Notify(mp);
  }
}

void RunPostSaveHooks() {
  const CMetaWriterHooks &mwh = mdGetWriterHooks();
  CHookedTypes ht(DTFN_POSTSAVE);
  for (INDEX i = 0; i < mdGetCollectedObjectCount(); i++) {
    const CMetaPointer mp = mdGetCollectedObject(i);
    if (IsExternal(i) || !mp.IsValid()) continue;
    ht.Notify(mp);
    if (mwh.mwh_pfMarkSaved != nullptr) mwh.mwh_pfMarkSaved(mp);
  }
}

// A memory stream that carries the name of the file it is made for, so that messages of the write name it.
class CNamedMemoryStream : public CMemoryStream {
public:
  explicit CNamedMemoryStream(const CString &strName) : nms_strName(strName) {}
  CString GetName() override { return nms_strName; }

private:
  CString nms_strName;
};

// The temporary file that a save writes beside its target.
CString TemporaryFileName(const CString &strPath) { return strPath + ".tmp"; }

void RemoveTemporaryFile(const CString &strTemp) {
  if (!filFileExistsOnDisk(strTemp)) return;
  try {
    filDeleteFile(strTemp);
  } catch (CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

// Puts the finished temporary file in the target's place in one step, so that the target is either the old
// file or the new one, never a part of either. The file layer's replace is the one that the disk fault rules
// reach, so a failing rename can be tested like a failing write.
void ReplaceByTemporaryFile(const CString &strTemp, const CString &strPath) { filReplaceFile(strTemp, strPath); }

void WriteBytes(const CString &strPath, const void *pvData, SLONG slSize) {
  CStream strmFile;
  strmFile.Open(strPath, "w");
  if (slSize > 0) strmFile.Write(pvData, slSize);
  // Closing writes out what the stream holds back, so a full disk is an error here.
  strmFile.Close();
}

// Writes the bytes to a temporary file beside the target, flushed out, and renames it over the target. A
// failure on the way (a full disk) leaves the target as it was and no temporary file behind. A saver that
// redirects the target's writes to a stand-in of its own puts the stand-in in place itself.
void WriteReplacingFile(const CString &strPath, const void *pvData, SLONG slSize) {
  if (!filGetWriteRedirect(strPath).IsEmpty()) {
    WriteBytes(strPath, pvData, slSize);
    return;
  }
  const CString strTemp = TemporaryFileName(strPath);
  try {
    WriteBytes(strTemp, pvData, slSize);
    // The bytes reach the disk before the name does, so that a power cut after the rename cannot leave an
    // empty or partial file where the old one was.
    filSyncFile(strTemp);
    ReplaceByTemporaryFile(strTemp, strPath);
  } catch (...) {
    RemoveTemporaryFile(strTemp);
    throw;
  }
}

} // namespace

void mdWriteMetaFile(CStream &strm, CDataType *pdt, void *pObject) {
  if (pdt == nullptr || pObject == nullptr) errThrowF("Cannot write a metadata file of no object.");
  CWriteSession ws(strm);
  CMetaWriter &mw = ws.Writer();
  mw.WriteHeader();

  // Everything but resources of other files is written in full, the resources of the file being saved
  // included; proxies met on the way are written as references, not loaded.
  const CMetaPointer mpRoot = mdtGetMostDerived(pdt, pObject);
  const CDataType *pdtResourceFile = mdtFindTypeByName("CResourceFile");
  md_bCollectOwnership = FALSE;
  md_prfCollectFile = pdtResourceFile != nullptr && mpRoot.mp_pdtDataType == pdtResourceFile
                          ? static_cast<CResourceFile *>(mpRoot.mp_pObject)
                          : nullptr;
  md_bResolveProxies = FALSE;
  mdCollectReach(mpRoot.mp_pdtDataType, mpRoot.mp_pObject, SMF_OWNED, TRUE, FALSE);
  mdCollectPending();
  DecideDescribedTypes();

  std::vector<INDEX> aiObjectFile, aiResourceID;
  const std::vector<CReferencedFile> arf = CollectFiles(aiObjectFile, aiResourceID);
  RunPreSaveHooks();

  WriteInfo(mw, INDEX(arf.size()));
  WriteFiles(mw, arf);
  WriteIdents(mw);
  WriteTypes(mw);
  const std::vector<EObjectList> aeLists = ListsOfObjects();
  WriteExternalObjects(mw, aeLists, aiObjectFile, aiResourceID);
  const bool bEditObjects = !md_bStripEditData;
  WriteObjectTypes(mw, MDF_NAME_INTERNALOBJECTTYPES, MDF_ID_INTERNALOBJECTTYPES, aeLists, OL_INTERNAL, true);
  WriteObjectTypes(mw, MDF_NAME_EDITOBJECTTYPES, MDF_ID_EDITOBJECTTYPES, aeLists, OL_EDIT, bEditObjects);
  WriteObjectData(mw, MDF_NAME_INTERNALOBJECTS, MDF_ID_INTERNALOBJECTS, aeLists, OL_INTERNAL, true);
  WriteObjectData(mw, MDF_NAME_EDITOBJECTS, MDF_ID_EDITOBJECTS, aeLists, OL_EDIT, bEditObjects);
  mw.WriteEnd();
  mw.Flush();

  RunPostSaveHooks();
}

void mdSaveObject(const CString &strPath, const CMetaPointer &mp) {
  CStream strmMemory;
  CNamedMemoryStream *pnms = new CNamedMemoryStream(strPath);
  pnms->GrowByHalf();
  strmMemory.SetImplementation(pnms);
  mdWriteMetaFile(strmMemory, mp.mp_pdtDataType, mp.mp_pObject);
  WriteReplacingFile(strPath, pnms->GetBuffer(), pnms->GetSize());
}
