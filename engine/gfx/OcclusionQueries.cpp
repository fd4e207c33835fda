/*
 * Keeps a pool of occlusion queries in which a record's index also names its API query object.
 * Begin or Add takes a record, stamps it with the frame and enters its mixed key in the hash; a
 * later lookup finds it and frees it once the answer is there. A freed record leaves its API
 * object for reuse until the aging scan deletes it. A record is either in use, with a non-zero key
 * and a hash entry, or on the free list. No record is taken until gfxInitOcclusionQueries, or the
 * first per-frame update, has set the capacity.
 */
#include "engine/gfx/OcclusionQueries.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/base/CodeGuard.h"
#include "core/base/Profiler.h"
#include "core/base/StaticStackArray.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"

INDEX gfx_ctMaxOcclusionQueries = 1024;
BOOL gfx_bRelaxedOcclusionTest = FALSE;

namespace {

constexpr const char *PRF_OCCLUSION_QUERIES = "total:used occlusion queries";
constexpr INDEX OQ_MIN_CAPACITY = 64;
constexpr INDEX OQ_MAX_CAPACITY = 4096;
constexpr INDEX OQ_ENTRIES_PER_BUCKET = 16;
constexpr INDEX OQ_SCAN_WINDOW = 32;
constexpr INDEX OQ_GROW_STEP = 16;
constexpr ULONG OQ_VISIBLE_PIXELS = 0x7FFFFFFF;

// What a record's answer comes from.
enum : UBYTE {
  OQS_API = 0,
  OQS_VISIBLE = 1,
  OQS_HIDDEN = 2,
};

struct COcclusionQuery {
  ULONG oq_ulFrame = 0; // global frame of the query; 0 = no API query object alive
  ULONG oq_ulKey = 0;   // 0 = not in use
  UBYTE oq_ubTag = 0;
  UBYTE oq_ubThreshold = 0; // round(threshold x 255)
  UBYTE oq_ubState = OQS_API;
  UBYTE oq_ubZero = 0;
  UBYTE oq_ubReserved1 = 255;
  UBYTE oq_ubReserved2 = 0;
  UWORD oq_uwPadding = 0;
};

// Key to record index. Chains link entries of one array, so the pool's records in use always find an entry;
// a found entry moves to the head of its chain.
class COcclusionHash {
public:
  void Initialize(INDEX ctEntries) {
    Free();
    oh_ctBuckets = std::max<INDEX>(ctEntries / OQ_ENTRIES_PER_BUCKET, 1);
    oh_aiHeads.Resize(oh_ctBuckets);
    oh_aiHeads.ssa_ctUsed = oh_ctBuckets;
    std::fill(oh_aiHeads.begin(), oh_aiHeads.end(), -1);
    oh_aEntries.Resize(ctEntries);
    oh_aEntries.ssa_ctUsed = ctEntries;
    oh_aiFreeEntries.Resize(ctEntries);
    for (INDEX i = ctEntries - 1; i >= 0; i--) {
      oh_aEntries[i] = CEntry();
      oh_aiFreeEntries.Push(i);
    }
  }

  void Free() {
    oh_ctBuckets = 0;
    oh_aiHeads.Clear();
    oh_aEntries.Clear();
    oh_aiFreeEntries.Clear();
  }

  // Puts the entry at the head of its chain, so when a key repeats, Find returns the newest query;
  // the older ones turn up once it is removed.
  void Insert(ULONG ulKey, INDEX iRecord) {
    if (oh_aiFreeEntries.Count() == 0) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    const ULONG ulHash = Hash(ulKey);
    const INDEX iEntry = oh_aiFreeEntries[oh_aiFreeEntries.Count() - 1];
    oh_aiFreeEntries.ssa_ctUsed--;
    INDEX &iHead = oh_aiHeads[Bucket(ulHash)];
    oh_aEntries[iEntry] = {iHead, iRecord, ulHash};
    iHead = iEntry;
  }

  INDEX Find(ULONG ulKey) {
    if (oh_ctBuckets == 0) return -1;
    const ULONG ulHash = Hash(ulKey);
    INDEX &iHead = oh_aiHeads[Bucket(ulHash)];
    INDEX iPrevious = -1;
    for (INDEX iEntry = iHead; iEntry >= 0; iPrevious = iEntry, iEntry = oh_aEntries[iEntry].e_iNext) {
      CEntry &e = oh_aEntries[iEntry];
      // The hash is a plain rotation, so equal hashes mean equal keys and the key itself need not
      // be stored.
      if (e.e_ulHash != ulHash) continue;
      // An entry already at the head must stay as it is: pointing it at the head would link it to
      // itself.
      if (iPrevious >= 0) {
        oh_aEntries[iPrevious].e_iNext = e.e_iNext;
        e.e_iNext = iHead;
        iHead = iEntry;
      }
      return e.e_iRecord;
    }
    return -1;
  }

  // Removes the entry of a record (keys may repeat; records do not).
  void Remove(ULONG ulKey, INDEX iRecord) {
    if (oh_ctBuckets == 0) return;
    INDEX *piLink = &oh_aiHeads[Bucket(Hash(ulKey))];
    while (*piLink >= 0) {
      const INDEX iEntry = *piLink;
      CEntry &e = oh_aEntries[iEntry];
      if (e.e_iRecord == iRecord) {
        *piLink = e.e_iNext;
        e = CEntry();
        oh_aiFreeEntries.Push(iEntry);
        return;
      }
      piLink = &e.e_iNext;
    }
  }

private:
  struct CEntry {
    INDEX e_iNext = -2; // -2 free, -1 end of chain
    INDEX e_iRecord = -1;
    ULONG e_ulHash = 0;
  };

  // Moves the low three bits to the top, so they hardly affect the bucket: with 64 buckets, the
  // keys 8 to 15 all fall into bucket 1.
  static ULONG Hash(ULONG ulKey) { return std::rotr(ulKey, 3); }
  INDEX Bucket(ULONG ulHash) const { return INDEX(ulHash % ULONG(oh_ctBuckets)); }

  INDEX oh_ctBuckets = 0;
  CStaticStackArray<INDEX> oh_aiHeads;
  CStaticStackArray<CEntry> oh_aEntries;
  CStaticStackArray<INDEX> oh_aiFreeEntries;
};

struct COcclusionPool {
  INDEX op_ctCapacity = 0;
  CStaticStackArray<COcclusionQuery> op_aoqRecords;
  CStaticStackArray<INDEX> op_aiFree; // popped from the end
  // One past the highest record in use. Freeing a record does not lower it; that waits for the end
  // of the next AgeWindow.
  INDEX op_iHighMark = 0;
  INDEX op_iScanPosition = 0;
  INDEX op_iRunning = -1;
  COcclusionHash op_ohHash;
};

COcclusionPool &Pool() {
  static COcclusionPool s_op;
  return s_op;
}

BOOL IsSupported() {
  return (gfx_ulAPIFlags & GFX_OCCLUSION_QUERIES) != 0;
}

// Writes the clamped value back. Set-up and the per-frame check both read it here, so a setting of
// 10 is 64 for both and does not rebuild the pool every frame.
INDEX ReadCapacitySetting() {
  gfx_ctMaxOcclusionQueries = std::clamp(gfx_ctMaxOcclusionQueries, OQ_MIN_CAPACITY, OQ_MAX_CAPACITY);
  return gfx_ctMaxOcclusionQueries;
}

// The current draw port must be the same at query and lookup, or the record is not found. In
// relaxed mode the frame's parity goes in too: a query of frame 10 matches again in frame 12, not
// in 11.
ULONG QueryKey(ULONG ulKey) {
  ULONG ulQueryKey = ulKey ^ ULONG(gfx_scState.sc_iDrawPortKey);
  if (gfx_bRelaxedOcclusionTest) ulQueryKey ^= ULONG(gfx_iGlobalFrame) & 1;
  return ulQueryKey;
}

INDEX CountInUse(const COcclusionPool &op) {
  return op.op_aoqRecords.Count() - op.op_aiFree.Count();
}

// Takes the record out of use; its API query object (if any) stays for the next query at its index.
void FreeRecord(COcclusionPool &op, INDEX iRecord) {
  COcclusionQuery &oq = op.op_aoqRecords[iRecord];
  op.op_ohHash.Remove(oq.oq_ulKey, iRecord);
  oq.oq_ulKey = 0;
  oq.oq_ubTag = 0;
  oq.oq_ubThreshold = 0;
  oq.oq_ubState = OQS_API;
  oq.oq_ubReserved1 = 255;
  oq.oq_ubReserved2 = 0;
  op.op_aiFree.Push(iRecord);
}

// Pushes the new indices highest first, so the lowest is taken first. The array may pass the
// capacity (100 leads to 112 records), but TakeRecord still limits the records in use to 100.
void GrowRecords(COcclusionPool &op) {
  const INDEX iFirst = op.op_aoqRecords.Count();
  for (INDEX i = 0; i < OQ_GROW_STEP; i++) {
    op.op_aoqRecords.Push(COcclusionQuery());
  }
  for (INDEX i = iFirst + OQ_GROW_STEP - 1; i >= iFirst; i--) {
    op.op_aiFree.Push(i);
  }
}

// A full pool gives way only to a query that counts as visible at full visibility: it takes over the first
// record with a lower threshold.
INDEX TakeOverRecord(COcclusionPool &op, UBYTE ubThreshold) {
  if (ubThreshold < 255) return -1;
  for (INDEX i = 0; i < op.op_iHighMark; i++) {
    COcclusionQuery &oq = op.op_aoqRecords[i];
    if (oq.oq_ulKey == 0 || oq.oq_ubThreshold >= 255) continue;
    // Only the old hash entry goes. The record stays off the free list, because the caller refills
    // it at once, and the entry given back is the one its Insert needs.
    op.op_ohHash.Remove(oq.oq_ulKey, i);
    return i;
  }
  return -1;
}

INDEX TakeRecord(ULONG ulKey, FLOAT fThreshold, UBYTE ubTag, UBYTE ubState) {
  COcclusionPool &op = Pool();
  if (!IsSupported() || op.op_ctCapacity == 0) return -1;
  const ULONG ulQueryKey = QueryKey(ulKey);
  // Key 0 marks a free record: such a query could never be found again.
  if (ulQueryKey == 0) return -1;
  // 0.5 becomes 128. The 255 that lets a query displace another in a full pool is reached from
  // about 0.998 upwards.
  const UBYTE ubThreshold = UBYTE(std::lround(std::clamp(fThreshold, 0.0f, 1.0f) * 255.0f));
  INDEX iRecord;
  if (CountInUse(op) >= op.op_ctCapacity) {
    iRecord = TakeOverRecord(op, ubThreshold);
    if (iRecord < 0) return -1;
  } else {
    if (op.op_aiFree.Count() == 0) GrowRecords(op);
    iRecord = op.op_aiFree[op.op_aiFree.Count() - 1];
    op.op_aiFree.ssa_ctUsed--;
  }
  COcclusionQuery &oq = op.op_aoqRecords[iRecord];
  oq.oq_ulFrame = ULONG(gfx_iGlobalFrame);
  oq.oq_ubTag = ubTag;
  oq.oq_ubThreshold = ubThreshold;
  oq.oq_ulKey = ulQueryKey;
  oq.oq_ubState = ubState;
  op.op_ohHash.Insert(ulQueryKey, iRecord);
  op.op_iHighMark = std::max(op.op_iHighMark, iRecord + 1);
  return iRecord;
}

// Ages the records of one window, from its last record down to its first.
void AgeWindow(COcclusionPool &op, INDEX iStart, INDEX iEnd) {
  const INDEX ctInUse = CountInUse(op);
  // The limits grow with the logarithm of the load: 63 records in use give 1530, so queries last
  // 47 frames and idle API objects 191; 1023 in use give 2550, so 79 and 318.
  const INDEX iAge = INDEX(std::lround(255.0 * std::log2(DOUBLE(ctInUse) + 1.0)));
  const ULONG ulInUseLimit = ULONG(iAge >> 5);
  const ULONG ulIdleLimit = ULONG(iAge >> 3);
  const ULONG ulNow = ULONG(gfx_iGlobalFrame);
  for (INDEX i = iEnd - 1; i >= iStart; i--) {
    COcclusionQuery &oq = op.op_aoqRecords[i];
    // A stamp later than the current frame means the counter went back. A record in use is then
    // dropped outright; for an idle one the unsigned age wraps to a huge number and passes the
    // limit.
    const BOOL bFuture = oq.oq_ulFrame > ulNow;
    const ULONG ulAge = ulNow - oq.oq_ulFrame;
    if (oq.oq_ulKey != 0) {
      if (bFuture || ulAge > ulInUseLimit) FreeRecord(op, i);
    } else if (oq.oq_ulFrame != 0 && ulAge > ulIdleLimit) {
      // Reached on a later visit than the one that freed the record. Its age still counts from the
      // query's frame, which FreeRecord leaves alone.
      gfxDeleteOcclusionQuery(i);
      oq.oq_ulFrame = 0;
    }
  }
  while (op.op_iHighMark > 0 && op.op_aoqRecords[op.op_iHighMark - 1].oq_ulKey == 0) {
    op.op_iHighMark--;
  }
}

} // namespace

void gfxInitOcclusionQueries() {
  gfxReleaseOcclusionQueries();
  if (!IsSupported()) return;
  COcclusionPool &op = Pool();
  op.op_ctCapacity = ReadCapacitySetting();
  op.op_ohHash.Initialize(op.op_ctCapacity);
}

void gfxReleaseOcclusionQueries() {
  COcclusionPool &op = Pool();
  for (INDEX i = 0; i < op.op_aoqRecords.Count(); i++) {
    op.op_aoqRecords[i] = COcclusionQuery();
    gfxDeleteOcclusionQuery(i);
  }
  op.op_aoqRecords.Clear();
  op.op_aiFree.Clear();
  op.op_ohHash.Free();
  op.op_ctCapacity = 0;
  op.op_iScanPosition = 0;
  op.op_iHighMark = 0;
  op.op_iRunning = -1;
}

BOOL gfxBeginOcclusionTest(ULONG ulKey, FLOAT fThreshold, UBYTE ubTag) {
  const INDEX iRecord = TakeRecord(ulKey, fThreshold, ubTag, OQS_API);
  if (iRecord < 0) return FALSE;
  gfxBeginOcclusionQuery(iRecord);
  // Only one index is remembered, so tests cannot nest: each must end before the next begins.
  Pool().op_iRunning = iRecord;
  return TRUE;
}

void gfxEndOcclusionTest() {
  COcclusionPool &op = Pool();
  if (op.op_iRunning < 0) return;
  gfxEndOcclusionQuery(op.op_iRunning);
  op.op_iRunning = -1;
}

BOOL gfxAddOcclusionResult(ULONG ulKey, BOOL bVisible, FLOAT fThreshold, UBYTE ubTag) {
  return TakeRecord(ulKey, fThreshold, ubTag, bVisible ? OQS_VISIBLE : OQS_HIDDEN) >= 0;
}

BOOL gfxGetOcclusionResult(ULONG ulKey, ULONG *pulPixels, UBYTE *pubTag, BOOL bFlag) {
  COcclusionPool &op = Pool();
  if (!IsSupported()) return TRUE;
  const INDEX iRecord = op.op_ohHash.Find(QueryKey(ulKey));
  if (iRecord < 0) return TRUE;
  const COcclusionQuery &oq = op.op_aoqRecords[iRecord];
  BOOL bAvailable = TRUE;
  if (oq.oq_ubState == OQS_API) {
    ULONG ulIgnored = 0;
    bAvailable = gfxGetOcclusionQueryResult(iRecord, pulPixels != nullptr ? pulPixels : &ulIgnored, bFlag);
  } else if (pulPixels != nullptr) {
    *pulPixels = oq.oq_ubState == OQS_VISIBLE ? OQ_VISIBLE_PIXELS : 0;
  }
  // Read before FreeRecord, which resets the tag. It is written even while the pixel count is
  // pending; the record then stays for another try.
  if (pubTag != nullptr) *pubTag = oq.oq_ubTag;
  if (bAvailable) FreeRecord(op, iRecord);
  return bAvailable;
}

void gfxUpdateOcclusionQueries() {
  if (!IsSupported()) return;
  COcclusionPool &op = Pool();
  // A changed setting empties the pool: pending queries are forgotten, and asking for them returns
  // TRUE as for an unknown key.
  if (ReadCapacitySetting() != op.op_ctCapacity) {
    gfxInitOcclusionQueries();
    return;
  }
  if (prf_bShowProfiler && op.op_iHighMark > 0) {
    prfAddSample(FLOAT(CountInUse(op)), PRF_OCCLUSION_QUERIES, op.op_iHighMark + 1);
  }
  BOOL bWrap = FALSE;
  // With a high mark of 70, three updates scan records 0 to 31, 32 to 63 and 64 to 69, and the
  // last one wraps. If the mark has dropped to the start or below, the scan begins again at record
  // 0.
  INDEX iStart = OQ_SCAN_WINDOW * op.op_iScanPosition;
  if (iStart >= op.op_iHighMark) {
    iStart = 0;
    bWrap = TRUE;
  }
  INDEX iEnd = iStart + OQ_SCAN_WINDOW;
  if (iEnd > op.op_iHighMark) {
    iEnd = op.op_iHighMark;
    bWrap = TRUE;
  }
  AgeWindow(op, iStart, iEnd);
  if (!bWrap) {
    op.op_iScanPosition++;
    return;
  }
  op.op_iScanPosition = 0;
  // Popped from the end: the lowest indices go last, so that they are taken first.
  std::sort(op.op_aiFree.begin(), op.op_aiFree.end(), [](INDEX i1, INDEX i2) { return i1 > i2; });
}

INDEX gfxGetOcclusionQueryCapacity() {
  return Pool().op_ctCapacity;
}

INDEX gfxCountOcclusionQueriesInUse() {
  return CountInUse(Pool());
}

INDEX gfxGetOcclusionQueryHighMark() {
  return Pool().op_iHighMark;
}
