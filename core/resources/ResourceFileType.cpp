/*
 * Keeps the process-wide registry of file-type handlers and picks the one that loads or saves a
 * given file. A handler enters both lists when it is constructed and leaves them when it is
 * destroyed; either change marks the lists unsorted, and the next lookup sorts them. Lookups walk
 * a copy with the mutex released, because the handlers' virtual methods run during the walk. The
 * base class also supplies a default export that copies the file's bytes unchanged.
 */
#include "core/resources/ResourceFileType.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/StaticStackArray.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/resources/ResourceFile.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

MD_MODULE("Core");

MD_BEGIN_CLASS(CResourceFileType, CResource, 1, MDO_ABSTRACT)
MD_END_CLASS();

namespace {

constexpr SLONG COPY_PIECE_BYTES = 65536;

// The handlers' priorities are virtual, and the constructor registers a handler before its own class is
// built, so the lists are sorted when they are read, not when a handler enters them.
struct CHandlerLists {
  // Guards both lists and the sorted flag. It is not recursive, so code that holds it must not
  // call back into registration or lookup.
  std::mutex hl_mx;
  // Both lists hold the same handlers and differ only in the priority they are sorted by.
  CStaticStackArray<CResourceFileType *> hl_aprftLoad;
  CStaticStackArray<CResourceFileType *> hl_aprftSave;
  bool hl_bSorted = true;
};

// Built on first use and never destroyed: handlers made as statics unregister while statics are destroyed.
CHandlerLists &Lists() {
  // Raw storage has no destructor to run at exit, while the static pointer below makes the object
  // exactly once, even when threads race for the first call.
  alignas(CHandlerLists) static unsigned char s_aubStorage[sizeof(CHandlerLists)];
  static CHandlerLists *s_phl = new (s_aubStorage) CHandlerLists();
  return *s_phl;
}

void SortByPriority(CStaticStackArray<CResourceFileType *> &aprft, INDEX (CResourceFileType::*pfPriority)()) {
  // Highest priority first, and equal ones keep their order in the list: priorities 0, 5, 0 become
  // 5, then the first 0, then the second.
  std::stable_sort(aprft.begin(), aprft.end(), [pfPriority](CResourceFileType *prft1, CResourceFileType *prft2) {
    return (prft1->*pfPriority)() > (prft2->*pfPriority)();
  });
}

// The last element takes the removed one's place.
void RemoveFrom(CStaticStackArray<CResourceFileType *> &aprft, CResourceFileType *prft) {
  for (INDEX i = 0; i < aprft.Count(); i++) {
    if (aprft[i] != prft) continue;
    // Removing A from A, B, C leaves C, B. The priority order may be lost, so the caller has to
    // mark the lists unsorted.
    aprft[i] = aprft[aprft.Count() - 1];
    aprft.Delete(aprft.Count() - 1);
    return;
  }
}

// A sorted copy of a list: a handler may register or remove another one while it is asked.
CStaticStackArray<CResourceFileType *> SortedList(bool bLoad) {
  CHandlerLists &hl = Lists();
  std::lock_guard<std::mutex> lock(hl.hl_mx);
  // The priority methods run here under the mutex, so they must not register or remove a handler.
  if (!hl.hl_bSorted) {
    SortByPriority(hl.hl_aprftLoad, &CResourceFileType::GetLoadPriority);
    SortByPriority(hl.hl_aprftSave, &CResourceFileType::GetSavePriority);
    hl.hl_bSorted = true;
  }
  return bLoad ? hl.hl_aprftLoad : hl.hl_aprftSave;
}

} // namespace

CResourceFileType::CResourceFileType() { resRegisterFileType(this); }

CResourceFileType::~CResourceFileType() {
  CHandlerLists &hl = Lists();
  std::lock_guard<std::mutex> lock(hl.hl_mx);
  RemoveFrom(hl.hl_aprftLoad, this);
  RemoveFrom(hl.hl_aprftSave, this);
  hl.hl_bSorted = false;
}

INDEX CResourceFileType::GetLoadPriority() { return 0; }

INDEX CResourceFileType::GetSavePriority() { return 0; }

// Copies what is on disk under the file's path, so changes in memory that were not saved do not
// reach the target. The platform is ignored.
void CResourceFileType::ExportFile(CResourceFile *prf, EPlatform, const CString &strTargetPath) {
  if (prf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  conInfo("Copying '%1' into '%2' because its resource file type does not support finalization.\n",
          prf->GetFileName(), strTargetPath);
  CStream strmSource;
  strmSource.Open(prf->GetFileName(), "r");
  CStream strmTarget;
  strmTarget.Open(strTargetPath, "w");
  // In pieces: a large file is never held in memory whole.
  std::vector<UBYTE> aubPiece(static_cast<size_t>(COPY_PIECE_BYTES));
  // Counted in 64 bits, so size is no limit. A file of 150000 bytes goes in pieces of 65536, 65536
  // and 18928; an empty one skips the loop and gives an empty target.
  for (SQUAD sqLeft = strmSource.GetSize() - strmSource.GetPos(); sqLeft > 0;) {
    const SLONG slPiece = sqLeft < COPY_PIECE_BYTES ? SLONG(sqLeft) : COPY_PIECE_BYTES;
    strmSource.Read(aubPiece.data(), slPiece);
    strmTarget.Write(aubPiece.data(), slPiece);
    sqLeft -= slPiece;
  }
  strmTarget.Close();
}

void resRegisterFileType(CResourceFileType *prft) {
  if (prft == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CHandlerLists &hl = Lists();
  std::lock_guard<std::mutex> lock(hl.hl_mx);
  // Only the pointer is stored, since the constructor calls this before the derived part exists.
  // Duplicates are not checked, so a handler that is already constructed must not be registered
  // again.
  hl.hl_aprftLoad.Push(prft);
  hl.hl_aprftSave.Push(prft);
  hl.hl_bSorted = false;
}

CResourceFileType *resFindLoadHandler(CStream &strm) {
  const CStaticStackArray<CResourceFileType *> aprft = SortedList(true);
  const CString strName = strm.GetName();
  for (INDEX i = 0; i < aprft.Count(); i++) {
    CResourceFileType *prft = aprft[i];
    try {
      // The name is tested first, so a handler reads the stream only when the name fits. Nothing
      // here rewinds the stream between handlers. One that throws is logged and the next is asked.
      if (prft->MatchesFileName(strName) && prft->RecognizeStream(strm)) return prft;
    } catch (const CException &ex) {
      conWarning("%1\n", ex.GetMessage());
    }
  }
  return nullptr;
}

BOOL resLoadsOnMainThreadOnly(const CString &strFileName) {
  const CStaticStackArray<CResourceFileType *> aprft = SortedList(true);
  for (INDEX i = 0; i < aprft.Count(); i++) {
    // Decided by name alone, without opening the file: one matching handler bound to the main
    // thread is enough, even if another would end up loading it.
    if (aprft[i]->LoadsOnMainThreadOnly() && aprft[i]->MatchesFileName(strFileName)) return TRUE;
  }
  return FALSE;
}

CResourceFileType *resFindSaveHandler(CResourceFile *prf) {
  const CStaticStackArray<CResourceFileType *> aprft = SortedList(false);
  for (INDEX i = 0; i < aprft.Count(); i++) {
    // Unlike in the load search, an exception from a handler ends the search and reaches the
    // caller.
    if (aprft[i]->CanSave(prf)) return aprft[i];
  }
  return nullptr;
}
