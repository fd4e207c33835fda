#include "core/base/Ident.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/HashTable.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/TextPrimitives.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Sized for the metadata's names up front, so that start-up registration does not rehash.
constexpr INDEX IDT_TEXTS_STEP = 16384;
constexpr INDEX IDT_BUCKETS_STEP = 16384;
// Copies of new texts are packed into blocks of this size, so that interning a new text seldom allocates:
// a run that meets new names all the time (a parser fed hostile text) adds to the heap once a block, not
// once a name. A text too long for a quarter of a block gets a copy of its own.
constexpr size_t IDT_BLOCK_BYTES = 64 * 1024;

BOOL CompareText(INDEX iText, const void *pKey);
ULONG HashText(const void *pKey);
void RehashTexts();

struct CIdentTable {
  CIdentTable() : it_htIndices(CompareText, HashText, RehashTexts, IDT_BUCKETS_STEP) {
    it_astrTexts.ssa_ctGrowStep = IDT_TEXTS_STEP;
    it_astrTexts.Resize(IDT_TEXTS_STEP);
  }

  CStaticStackArray<const char *> it_astrTexts; // an identifier's index is its place here
  CHashTable it_htIndices;                      // text to index
  CMutex it_mxLock;
  char *it_pchFree = nullptr; // the free part of the current block of copies
  size_t it_ctFree = 0;
};

// Created by the first identifier request, usually during static initialisation, and never destroyed:
// identifiers are asked for and read by other statics' destructors too.
CIdentTable &IdentTable() {
  static CIdentTable *s_pTable = new CIdentTable;
  return *s_pTable;
}

BOOL CompareText(INDEX iText, const void *pKey) {
  return strCompare(IdentTable().it_astrTexts[iText], static_cast<const char *>(pKey)) == 0;
}

ULONG HashText(const void *pKey) {
  return strHashCase(static_cast<const char *>(pKey));
}

// Runs under the identifier lock, from an insert that grew the table.
void RehashTexts() {
  CIdentTable &it = IdentTable();
  for (INDEX i = 0; i < it.it_astrTexts.Count(); i++) {
    it.it_htIndices.Insert(it.it_astrTexts[i], i);
  }
}

// A copy of a new text, kept for the run; called under the identifier lock.
const char *CopyText(CIdentTable &it, const char *str) {
  const size_t ctBytes = strlen(str) + 1;
  // While strings are tracked, each copy is its own duplicate so that the tracker lists identifiers too.
  if (ctBytes > IDT_BLOCK_BYTES / 4 || mmt_bTrackStrings) return strDuplicate(str);
  if (ctBytes > it.it_ctFree) {
    it.it_pchFree = static_cast<char *>(memAllocateFromHeap(IDT_BLOCK_BYTES, memStatsOf<IDENT>()));
    it.it_ctFree = IDT_BLOCK_BYTES;
  }
  char *strCopy = it.it_pchFree;
  memcpy(strCopy, str, ctBytes);
  it.it_pchFree += ctBytes;
  it.it_ctFree -= ctBytes;
  return strCopy;
}

// The stored text of str, interned as a copy or by its own address.
const char *Intern(const char *str, bool bCopy) {
  CIdentTable &it = IdentTable();
  CScopedLock slIdents(it.it_mxLock);
  const INDEX iFound = it.it_htIndices.Find(str);
  if (iFound >= 0) return it.it_astrTexts[iFound];
  it.it_htIndices.Insert(str, it.it_astrTexts.Count());
  const char *strStored = bCopy ? CopyText(it, str) : str;
  it.it_astrTexts.Push(strStored);
  return strStored;
}

const char *StoredText(const char *str, bool bCopy) {
  if (str == nullptr) {
    DBG_CODEGUARD_ONCE();
    return idt_strEmpty;
  }
  if (str[0] == 0) return idt_strEmpty;
  return Intern(str, bCopy);
}

} // namespace

IDENT::IDENT(const char *str) : IDENT(idtFromString(str)) {}

IDENT idtFromString(const char *str) {
  return IDENT(StoredText(str, true), IDENT::CInterned());
}

IDENT idtFromConstant(const char *str) {
  return IDENT(StoredText(str, false), IDENT::CInterned());
}

void dbgDumpIDENTs() {
  std::vector<const char *> astrSorted;
  {
    CIdentTable &it = IdentTable();
    CScopedLock slIdents(it.it_mxLock);
    astrSorted.assign(it.it_astrTexts.begin(), it.it_astrTexts.end());
  }
  std::stable_sort(astrSorted.begin(), astrSorted.end(),
                   [](const char *str1, const char *str2) { return strCompareNoCase(str1, str2) < 0; });
  conPrint(CMT_LOG, "\n---IDENT table dump------------------------\n\n");
  conPrint(CMT_LOG, "Total count: %1\n\n\n", INDEX(astrSorted.size()));
  for (size_t i = 0; i < astrSorted.size(); i++) {
    conPrint(CMT_LOG, "%1: %2\n", fmtSpec(INDEX(i), "05"), astrSorted[i]);
  }
}
