/*
 * Manages three tables of records and the handles that name them. A handle is split into record
 * index and generation, and RecordOfHandle checks both before a caller gets at the record.
 * Creation takes the first free record or appends one; deletion clears the record, advances its
 * generation and then trims free records off the end, in that order. Buffers also choose here
 * between an API object and system memory, and the stored type says which one a record holds. The
 * generations live outside the tables, so trimming does not lose them.
 */
#include "engine/gfx/GfxTables.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "engine/gfx/GfxStateCache.h"

// Free records can lie between used ones, since moving a record would change the index inside its
// handle.
CStaticStackArray<GfxTextureObject> gfx_atoTextures;
CStaticStackArray<GfxBufferRecord> gfx_abrBuffers;
CStaticStackArray<GfxProgramRecord> gfx_aprPrograms;
ULONG gfx_aulBoundTextures[GFX_MAX_TEXTURE_UNITS] = {};

namespace {

// API buffer bytes are counted exactly.
constexpr ULONG GFX_BUFFER_STATS_GRANULARITY = 1;

// With 20 index bits this is 0xFFFFF, and the generation mask is 0xFFF: generations run from 0 to
// 4095 and fit a UWORD.
constexpr ULONG HANDLE_INDEX_MASK = (ULONG(1) << GFX_HANDLE_INDEX_BITS) - 1;
constexpr ULONG GENERATION_MASK = ULONG(0xFFFFFFFF) >> GFX_HANDLE_INDEX_BITS;

// The generation of each record that has ever been freed, kept beside the tables so that it outlives a record
// dropped off the end of its table.
std::vector<UWORD> g_auwTextureGenerations;
std::vector<UWORD> g_auwBufferGenerations;
std::vector<UWORD> g_auwProgramGenerations;

ULONG GenerationOf(const std::vector<UWORD> &auwGenerations, INDEX iRecord) {
  // A record that was never freed may have no entry yet and counts as generation 0.
  return size_t(iRecord) < auwGenerations.size() ? auwGenerations[size_t(iRecord)] : 0;
}

void AdvanceGeneration(std::vector<UWORD> &auwGenerations, INDEX iRecord) {
  if (auwGenerations.size() <= size_t(iRecord)) auwGenerations.resize(size_t(iRecord) + 1, 0);
  UWORD &uw = auwGenerations[size_t(iRecord)];
  // The mask keeps the number within the handle's upper bits; after 4095 comes 0 again.
  uw = UWORD((uw + 1) & GENERATION_MASK);
}

ULONG MakeHandle(const std::vector<UWORD> &auwGenerations, INDEX iRecord) {
  // Record 4 in generation 2 gives (2 << 20) | 5 = 0x200005. The plus 1 keeps the low bits from
  // being zero, so a handle is not mistaken for 0, which means none.
  return (GenerationOf(auwGenerations, iRecord) << GFX_HANDLE_INDEX_BITS) | ULONG(iRecord + 1);
}

template <class T> BOOL IsInTable(const CStaticStackArray<T> &aTable, ULONG ulHandle) {
  const ULONG ulIndex = ulHandle & HANDLE_INDEX_MASK;
  // Low bits of zero are refused whatever the generation above them, which covers handle 0.
  return ulIndex >= 1 && ulIndex <= ULONG(aTable.Count());
}

// The record of a handle inside its table, or -1 for one of an earlier generation. Such a handle is kept past
// its object's end; it is reported when the record holds an object again, because it would address that one.
template <class T, class FIsUsed>
INDEX RecordOfHandle(const CStaticStackArray<T> &aTable, const std::vector<UWORD> &auwGenerations,
                     ULONG ulHandle, FIsUsed pfIsUsed) {
  // The bounds test comes first because the record is read below to decide on the report.
  if (!IsInTable(aTable, ulHandle)) return -1;
  const INDEX iRecord = INDEX((ulHandle & HANDLE_INDEX_MASK) - 1);
  // A match proves only the generation. The record may still be free, so callers that need a live
  // object test for that themselves.
  if ((ulHandle >> GFX_HANDLE_INDEX_BITS) == GenerationOf(auwGenerations, iRecord)) return iRecord;
  if (pfIsUsed(aTable[iRecord])) DBG_CODEGUARD_ONCE();
  return -1;
}

BOOL IsPowerOfTwo(ULONG ul) {
  // Subtracting 1 flips the lowest set bit and those below it, so a single set bit leaves nothing:
  // 64 & 63 is 0, but 100 & 99 is 96. Zero is excluded by the first test.
  return ul != 0 && (ul & (ul - 1)) == 0;
}

BOOL IsUsedTexture(const GfxTextureObject &to) {
  return to.to_pPixels != nullptr;
}
BOOL IsUsedBuffer(const GfxBufferRecord &br) {
  return br.br_slSize > 0;
}
BOOL IsUsedProgram(const GfxProgramRecord &pr) {
  return pr.pr_ulObject != 0;
}

// The record of a used texture handle, or null.
const GfxTextureObject *UsedTexture(ULONG ulTexture) {
  const INDEX iRecord = gfxGetTextureRecord(ulTexture);
  if (iRecord < 0) return nullptr;
  const GfxTextureObject &to = gfx_atoTextures[iRecord];
  return IsUsedTexture(to) ? &to : nullptr;
}

// The record behind the power-of-two, mip-map and cube-map tests, which expect a valid handle from 1 on: a
// handle beyond the table is refused rather than read.
const GfxTextureObject *ExpectedTexture(ULONG ulTexture) {
  if (ulTexture < 1) return nullptr;
  if (!IsInTable(gfx_atoTextures, ulTexture)) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // Unlike UsedTexture, this does not ask whether the record has pixels.
  const INDEX iRecord = gfxGetTextureRecord(ulTexture);
  return iRecord >= 0 ? &gfx_atoTextures[iRecord] : nullptr;
}

// The record index of a used buffer handle, or -1.
INDEX UsedBufferRecord(ULONG ulBuffer) {
  const INDEX iRecord = RecordOfHandle(gfx_abrBuffers, g_auwBufferGenerations, ulBuffer, IsUsedBuffer);
  if (iRecord < 0 || !IsUsedBuffer(gfx_abrBuffers[iRecord])) return -1;
  return iRecord;
}

GfxBufferRecord *UsedBuffer(ULONG ulBuffer) {
  const INDEX iRecord = UsedBufferRecord(ulBuffer);
  return iRecord >= 0 ? &gfx_abrBuffers[iRecord] : nullptr;
}

BOOL IsStatic(const GfxBufferRecord &br) {
  return (br.br_ubType & GFX_BUFFER_BASE_MASK) == GFX_STATIC;
}

BOOL IsIndexBuffer(const GfxBufferRecord &br) {
  return (br.br_ubType & (GFX_INDEX16 | GFX_INDEX32)) != 0;
}

INDEX IndexBits(INDEX iType) {
  // The 16-bit flag wins if both are set; 0 stands for a buffer without indices.
  if ((iType & GFX_INDEX16) != 0) return 16;
  if ((iType & GFX_INDEX32) != 0) return 32;
  return 0;
}

// The range of a write or lock: a size of 0 means the whole buffer.
BOOL ResolveRange(const GfxBufferRecord &br, SLONG &slSize, SLONG slOffset) {
  // The size is replaced in the caller's variable too. In a 100-byte buffer, size 0 at offset 40
  // becomes 100 and is refused because 140 exceeds 100. The sum is taken in 64 bits so that a
  // large offset cannot wrap past the check.
  if (slSize == 0) slSize = br.br_slSize;
  return slSize > 0 && slOffset >= 0 && SQUAD(slOffset) + slSize <= br.br_slSize;
}

// What a lock needs of the first lock's flags.
UBYTE RequiredLockFlags(GfxAccessType eAccess) {
  switch (eAccess) {
  case GFX_READONLY:
    return GFX_BUFF_READLOCK;
  case GFX_WRITEONLY:
    return GFX_BUFF_WRITELOCK;
  case GFX_READWRITE:
    return GFX_BUFF_READLOCK | GFX_BUFF_WRITELOCK;
  default:
    // No valid access gives 0, so the lock code can treat it as an unknown type.
    return 0;
  }
}

template <class T, class FIsUsed> void DropTrailingFree(CStaticStackArray<T> &aTable, FIsUsed pfIsUsed) {
  // Stops at the last used record or at one remaining record. Used, free, used, free, free shrinks
  // to three; the free one in the middle waits for reuse.
  while (aTable.ssa_ctUsed > 1 && !pfIsUsed(aTable.ssa_pElements[aTable.ssa_ctUsed - 1])) {
    aTable.ssa_ctUsed--;
  }
}

ULONG StoreBuffer(const GfxBufferRecord &brNew) {
  for (INDEX i = 0; i < gfx_abrBuffers.Count(); i++) {
    // Size 0 marks a free record, which is why CreateBuffer refuses sizes below 1. The handle
    // takes the generation left by the last release, so it differs from the previous owner's.
    if (gfx_abrBuffers[i].br_slSize != 0) continue;
    gfx_abrBuffers[i] = brNew;
    return MakeHandle(g_auwBufferGenerations, i);
  }
  gfx_abrBuffers.Push(brNew);
  return MakeHandle(g_auwBufferGenerations, gfx_abrBuffers.Count() - 1);
}

ULONG CreateBuffer(SLONG slSize, INDEX iType, const void *pData, BOOL bBorrow) {
  if (slSize < 1) return 0;
  // Only the index flags of the requested type are kept; the base type is set later from where the
  // data really ends up.
  const UBYTE ubIndexFlags = UBYTE(iType & (GFX_INDEX16 | GFX_INDEX32));
  GfxBufferRecord br;
  br.br_slSize = slSize;
  if ((iType & GFX_BUFFER_BASE_MASK) == GFX_STATIC) {
    const ULONG ulObject = gfxCreateBufferObject(slSize, IndexBits(iType), pData);
    // When the API makes no object, creation goes on with system memory instead of failing.
    if (ulObject != 0) {
      memReportExternal(slSize, GFX_BUFFER_STATS_GRANULARITY);
      br.br_ulObject = ulObject;
      br.br_ubType = UBYTE(GFX_STATIC | ubIndexFlags);
      return StoreBuffer(br);
    }
  }
  // Without data there is nothing to borrow: the buffer gets memory of its own.
  if (bBorrow && pData != nullptr) {
    // Only gfxCreateSystemBuffer asks to borrow, and it takes a non-const pointer, so the cast
    // removes only the const that this function's parameter added.
    br.br_pubData = static_cast<UBYTE *>(const_cast<void *>(pData));
    br.br_ubFlags = GFX_BUFF_BORROWED;
  } else {
    br.br_pubData = static_cast<UBYTE *>(memAllocateRaw(size_t(slSize)));
    if (br.br_pubData == nullptr) {
      gfxReportOutOfMemory("CreateVertexBuffer");
      return 0;
    }
    // Without source data the new memory is left as allocated; nothing here clears it.
    if (pData != nullptr) std::memcpy(br.br_pubData, pData, size_t(slSize));
  }
  // Recorded as a system buffer even if a static one was asked for. IsStatic thereby tells which
  // union member is valid: the object for static buffers, the pointer otherwise.
  br.br_ubType = UBYTE(GFX_SYSTEM | ubIndexFlags);
  return StoreBuffer(br);
}

// The API has released its objects (or is about to); only the statistics and the front end's memory remain.
void ReleaseBufferMemory(const GfxBufferRecord &br) {
  if (IsStatic(br)) {
    // Takes back the amount CreateBuffer reported. It returns before the free below because the
    // union holds an object here, not a pointer.
    memReportExternal(-SQUAD(br.br_slSize), GFX_BUFFER_STATS_GRANULARITY);
    return;
  }
  // Borrowed memory stays with the caller that lent it.
  if ((br.br_ubFlags & GFX_BUFF_BORROWED) == 0) memHeapFree(br.br_pubData);
}

void DeleteProgram(ULONG ulProgram, BOOL bVertex) {
  if (ulProgram < 1) return;
  ULONG &ulCurrent = bVertex ? gfx_scState.sc_ulVertexProgram : gfx_scState.sc_ulPixelProgram;
  // Done before the handle is checked, so the cached current program is cleared even when the
  // handle turns out to be out of date.
  if (ulCurrent == ulProgram) ulCurrent = 0;
  const INDEX iRecord = RecordOfHandle(gfx_aprPrograms, g_auwProgramGenerations, ulProgram, IsUsedProgram);
  if (iRecord < 0) return;
  GfxProgramRecord &pr = gfx_aprPrograms[iRecord];
  // A record released already has nothing left to release.
  if (pr.pr_ulObject == 0) return;
  // The release call gets the record while it still holds the object; clearing comes after.
  // pr_ulKind keeps its value until the record is allocated again.
  gfxReleaseProgram(&pr, bVertex);
  pr.pr_ulObject = 0;
  pr.pr_ulData = 0;
  AdvanceGeneration(g_auwProgramGenerations, iRecord);
  DropTrailingFree(gfx_aprPrograms, IsUsedProgram);
}

} // namespace

SLONG gfxGetTextureFormatSize(PIX pixWidth, PIX pixHeight, PIX pixDepth, GfxColorFormat eFormat) {
  // Negative dimensions count as 0, and the product is formed in 64 bits.
  const SQUAD n =
      SQUAD(std::max<PIX>(pixWidth, 0)) * std::max<PIX>(pixHeight, 0) * std::max<PIX>(pixDepth, 0);
  SQUAD sqBytes;
  switch (eFormat) {
  case GFX_RGB8:
  case GFX_RGBA8:
  case GFX_D32:
  case GFX_D24S8:
    sqBytes = 4 * n;
    break;
  case GFX_RGB5:
  case GFX_RGB5A1:
  case GFX_RGBA4:
  case GFX_LA8:
  case GFX_YUV:
  case GFX_D16:
    sqBytes = 2 * n;
    break;
  case GFX_L8:
  case GFX_A8:
    sqBytes = n;
    break;
  case GFX_RGBA16F:
    sqBytes = 8 * n;
    break;
  case GFX_YV12:
    // Twelve bits a pixel: 16 x 16 takes 384 bytes.
    sqBytes = 3 * n / 2;
    break;
  default: {
    // Whole 4 x 4 blocks of a byte a pixel, half a byte for the colour-only compressed format.
    sqBytes = SQUAD(std::max<PIX>(pixWidth, 4)) * std::max<PIX>(pixHeight, 4) * std::max<PIX>(pixDepth, 0);
    if (eFormat == GFX_RGBc) sqBytes /= 2;
    break;
  }
  }
  // The result has to fit an SLONG. A 16384 x 16384 x 1 GFX_RGBA16F level needs 2147483648 bytes,
  // one too many, and gives 0.
  if (sqBytes > 0x7FFFFFFF) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return SLONG(sqBytes);
}

INDEX gfxAllocateTextureRecord() {
  for (INDEX i = 0; i < gfx_atoTextures.Count(); i++) {
    // The record counts as free until the caller sets to_pPixels. A second allocation before that
    // returns the same record.
    if (gfx_atoTextures[i].to_pPixels != nullptr) continue;
    gfx_atoTextures[i] = GfxTextureObject();
    return i;
  }
  gfx_atoTextures.Push(GfxTextureObject());
  return gfx_atoTextures.Count() - 1;
}

void gfxShrinkTextureTable() {
  DropTrailingFree(gfx_atoTextures, IsUsedTexture);
}

ULONG gfxGetTextureHandle(INDEX iRecord) {
  return MakeHandle(g_auwTextureGenerations, iRecord);
}

INDEX gfxGetTextureRecord(ULONG ulTexture) {
  return RecordOfHandle(gfx_atoTextures, g_auwTextureGenerations, ulTexture, IsUsedTexture);
}

void gfxReleaseTextureRecord(INDEX iRecord) {
  if (iRecord < 0 || iRecord >= gfx_atoTextures.Count()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Only the pointer is forgotten here, so the pixel memory must have been released before. The
  // generation advances before the table shrinks, so that a handle kept from before no longer
  // matches once the index is used again.
  gfx_atoTextures[iRecord] = GfxTextureObject();
  AdvanceGeneration(g_auwTextureGenerations, iRecord);
  gfxShrinkTextureTable();
}

ULONG gfxGetBoundTexture(INDEX iUnit) {
  if (iUnit < 0 || iUnit >= GFX_MAX_TEXTURE_UNITS) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return gfx_aulBoundTextures[iUnit];
}

GfxColorFormat gfxGetTextureFormat(ULONG ulTexture) {
  const GfxTextureObject *pto = UsedTexture(ulTexture);
  return pto != nullptr ? GfxColorFormat(pto->to_ubFormat) : GFX_TEXFORMAT_NONE;
}

void gfxGetTextureSize(ULONG ulTexture, PIX *ppixWidth, PIX *ppixHeight, PIX *ppixDepth) {
  const GfxTextureObject *pto = UsedTexture(ulTexture);
  // Each output pointer may be null, and a handle without a used texture yields zeros rather than
  // leaving the outputs unset.
  if (ppixWidth != nullptr) *ppixWidth = pto != nullptr ? pto->to_uwWidth : 0;
  if (ppixHeight != nullptr) *ppixHeight = pto != nullptr ? pto->to_uwHeight : 0;
  if (ppixDepth != nullptr) *ppixDepth = pto != nullptr ? pto->to_uwDepth : 0;
}

void gfxGetTextureWrapping(ULONG ulTexture, GfxTexWrap *peU, GfxTexWrap *peV, GfxTexWrap *peW) {
  const GfxTextureObject *pto = UsedTexture(ulTexture);
  if (peU != nullptr) *peU = GfxTexWrap(pto != nullptr ? pto->to_ubWrapU : 0);
  if (peV != nullptr) *peV = GfxTexWrap(pto != nullptr ? pto->to_ubWrapV : 0);
  if (peW != nullptr) *peW = GfxTexWrap(pto != nullptr ? pto->to_ubWrapW : 0);
}

BOOL gfxIsTextureNonPowerOfTwo(ULONG ulTexture) {
  const GfxTextureObject *pto = ExpectedTexture(ulTexture);
  if (pto == nullptr) return FALSE;
  // Depth is tested too; 2D textures pass with their depth of 1.
  return !IsPowerOfTwo(pto->to_uwWidth) || !IsPowerOfTwo(pto->to_uwHeight) || !IsPowerOfTwo(pto->to_uwDepth);
}

BOOL gfxTextureHasMipMaps(ULONG ulTexture) {
  const GfxTextureObject *pto = ExpectedTexture(ulTexture);
  return pto != nullptr && (pto->to_ubFlags & GFX_TEXF_MIPMAPS) != 0;
}

BOOL gfxTextureIsCubeMap(ULONG ulTexture) {
  const GfxTextureObject *pto = ExpectedTexture(ulTexture);
  return pto != nullptr && (pto->to_ubFlags & GFX_TEXF_CUBEMAP) != 0;
}

ULONG gfxCreateVertexBuffer(SLONG slSize, GfxBufferType eType, const void *pData) {
  return CreateBuffer(slSize, eType, pData, FALSE);
}

ULONG gfxCreateSystemBuffer(SLONG slSize, void *pData) {
  return CreateBuffer(slSize, GFX_SYSTEM, pData, TRUE);
}

ULONG gfxCreateIndexBuffer(SLONG slSize, GfxBufferType eType, GfxUsageType eIndexType, const void *pData) {
  const INDEX iIndexFlag = eIndexType == GFX_UWORD ? GFX_INDEX16 : GFX_INDEX32;
  // The mask drops any index flag already in eType, so that eIndexType alone decides the width.
  return CreateBuffer(slSize, (eType & GFX_BUFFER_BASE_MASK) | iIndexFlag, pData, FALSE);
}

SLONG gfxWriteVertexBuffer(ULONG ulBuffer, const void *pSource, SLONG slSize, SLONG slOffset) {
  GfxBufferRecord *pbr = UsedBuffer(ulBuffer);
  if (pbr == nullptr || pSource == nullptr || !ResolveRange(*pbr, slSize, slOffset)) return 0;
  if (IsStatic(*pbr)) {
    gfxWriteBufferObject(pbr->br_ulObject, IsIndexBuffer(*pbr), pSource, slSize, slOffset);
    return slSize;
  }
  // Writing must not change the lender's memory. The pointer is switched and the flag cleared
  // before the write, and from then on the buffer frees its own copy when it is released.
  if ((pbr->br_ubFlags & GFX_BUFF_BORROWED) != 0) {
    // The buffer takes its own copy of the borrowed contents, so that the bytes outside this write keep their
    // values.
    UBYTE *pubOwn = static_cast<UBYTE *>(memAllocateRaw(size_t(pbr->br_slSize)));
    std::memcpy(pubOwn, pbr->br_pubData, size_t(pbr->br_slSize));
    pbr->br_pubData = pubOwn;
    pbr->br_ubFlags &= UBYTE(~GFX_BUFF_BORROWED);
  }
  // The source may overlap the buffer, for instance when it is a pointer obtained from a lock, so
  // memmove is used.
  std::memmove(pbr->br_pubData + slOffset, pSource, size_t(slSize));
  return slSize;
}

void *gfxLockVertexBuffer(ULONG ulBuffer, GfxAccessType eAccess, SLONG slSize, SLONG slOffset) {
  GfxBufferRecord *pbr = UsedBuffer(ulBuffer);
  if (pbr == nullptr || !ResolveRange(*pbr, slSize, slOffset)) return nullptr;
  const UBYTE ubRequired = RequiredLockFlags(eAccess);
  // The lock count is a signed 16-bit value, and 0x7FFF is the last one it can hold.
  if (ubRequired == 0 || pbr->br_swLocks == 0x7FFF) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  const UBYTE ubFlagsBefore = pbr->br_ubFlags;
  // The first lock sets the flags and later ones are only checked against them. A read lock on a
  // buffer first locked for writing is therefore refused.
  if (pbr->br_swLocks > 0) {
    if ((pbr->br_ubFlags & ubRequired) != ubRequired) return nullptr;
  } else {
    pbr->br_ubFlags |= eAccess == GFX_READONLY ? GFX_BUFF_READLOCK : GFX_BUFF_WRITELOCK;
  }
  void *pLocked = IsStatic(*pbr)
                      ? gfxLockBufferObject(pbr->br_ulObject, IsIndexBuffer(*pbr), eAccess, slSize, slOffset)
                      : pbr->br_pubData + slOffset;
  // A lock the API refused is not counted: the caller has nothing to unlock.
  if (pLocked == nullptr) {
    // Puts back the flags from before the call; otherwise a failed first lock would leave its mode
    // on an unlocked buffer.
    pbr->br_ubFlags = ubFlagsBefore;
    return nullptr;
  }
  pbr->br_swLocks++;
  return pLocked;
}

void gfxUnlockVertexBuffer(ULONG ulBuffer) {
  GfxBufferRecord *pbr = UsedBuffer(ulBuffer);
  if (pbr == nullptr) return;
  if (pbr->br_swLocks <= 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The API gets the count before it is lowered, so the last unlock passes 1.
  if (IsStatic(*pbr)) gfxUnlockBufferObject(pbr->br_ulObject, IsIndexBuffer(*pbr), pbr->br_swLocks);
  pbr->br_swLocks--;
  // The mode ends with the last unlock, and the next first lock can choose another.
  if (pbr->br_swLocks == 0) pbr->br_ubFlags &= UBYTE(~(GFX_BUFF_READLOCK | GFX_BUFF_WRITELOCK));
}

void gfxDeleteVertexBuffer(ULONG ulBuffer) {
  // The index is needed as well as the record, because the generation is kept by index.
  const INDEX iRecord = UsedBufferRecord(ulBuffer);
  if (iRecord < 0) return;
  GfxBufferRecord &br = gfx_abrBuffers[iRecord];
  // The object must be deleted while the record still names it. The reference br must not be used
  // once the table has been trimmed below.
  if (IsStatic(br)) gfxDeleteBufferObject(br.br_ulObject, IsIndexBuffer(br));
  ReleaseBufferMemory(br);
  br = GfxBufferRecord();
  AdvanceGeneration(g_auwBufferGenerations, iRecord);
  DropTrailingFree(gfx_abrBuffers, IsUsedBuffer);
}

SLONG gfxGetVertexBufferSize(ULONG ulBuffer) {
  const GfxBufferRecord *pbr = UsedBuffer(ulBuffer);
  return pbr != nullptr ? pbr->br_slSize : 0;
}

INDEX gfxGetVertexBufferType(ULONG ulBuffer) {
  const GfxBufferRecord *pbr = UsedBuffer(ulBuffer);
  return pbr != nullptr ? pbr->br_ubType : 0;
}

const GfxBufferRecord *gfxGetVertexBufferRecord(ULONG ulBuffer) {
  return UsedBuffer(ulBuffer);
}

INDEX gfxAllocateProgramRecord() {
  for (INDEX i = 0; i < gfx_aprPrograms.Count(); i++) {
    // As with textures, the record stays free until its object is set, so the caller has to fill
    // it before allocating another.
    if (gfx_aprPrograms[i].pr_ulObject != 0) continue;
    gfx_aprPrograms[i] = GfxProgramRecord();
    return i;
  }
  gfx_aprPrograms.Push(GfxProgramRecord());
  return gfx_aprPrograms.Count() - 1;
}

ULONG gfxGetProgramHandle(INDEX iRecord) {
  return MakeHandle(g_auwProgramGenerations, iRecord);
}

void gfxDeleteVertexProgram(ULONG ulProgram) {
  DeleteProgram(ulProgram, TRUE);
}

void gfxDeletePixelProgram(ULONG ulProgram) {
  DeleteProgram(ulProgram, FALSE);
}

void gfxFreeTables() {
  for (const GfxBufferRecord &br : gfx_abrBuffers) {
    // Static buffers only leave the statistics here; no call goes to the API, which has already
    // stopped. This must run before the table is cleared, as the records hold the only pointers to
    // the buffers' own memory.
    if (br.br_slSize > 0) ReleaseBufferMemory(br);
  }
  gfx_abrBuffers.Clear();
  gfx_atoTextures.Clear();
  gfx_aprPrograms.Clear();
  // With the generations gone, first handles are index plus 1 again, so handles from before this
  // call must not be used afterwards.
  g_auwTextureGenerations.clear();
  g_auwBufferGenerations.clear();
  g_auwProgramGenerations.clear();
  std::fill(std::begin(gfx_aulBoundTextures), std::end(gfx_aulBoundTextures), 0UL);
}
