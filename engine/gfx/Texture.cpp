/*
 * Keeps an image in up to three forms: the stored content, an expanded COLOR copy in memory (the
 * resident copy) and an object of the graphics API. Create sets size and format and must come
 * before SetPixels; LockPixels expands the content and GetAPIObject uploads, both on first need.
 * TXF_MODIFIED marks the resident copy as newer than the content and so decides where new pixels
 * go. Each texture is also entered in a global list under a lock, which texReleaseAllTextures
 * walks. The metadata operations forward reading, copying, editing and saving to the texture's own
 * methods.
 */
#include "engine/gfx/Texture.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/meta/CallStub.h"
#include "core/meta/MetaDataReading.h"
#include "core/meta/MetaReader.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/Registration.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/SmartObject.h"
#include "engine/gfx/GfxMetaReading.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/MipMaps.h"
#include "engine/gfx/TextureLoading.h"
#include "engine/gfx/TextureSettings.h"
#include "engine/gfx/TextureUpload.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>

namespace {

// The metadata's operations of the texture classes, forwarded to the virtual operations.
CBaseTexture *AsTexture(void *pObject) {
  // A cast from void adjusts nothing, so the pointer must be to the CBaseTexture part of the
  // object.
  return static_cast<CBaseTexture *>(pObject);
}

void ReadTexture(CMetaFrame &mf) {
  CBaseTexture *ptx = AsTexture(mf.mf_pData);
  if (ptx == nullptr) {
    // Without an object to fill, the data still has to be passed over, or the reader would go on
    // in the middle of it.
    mdSkipData(mf);
    return;
  }
  ptx->Read(mf);
}

void PrepareTextureSave(CDataType *, void *pObject) {
  AsTexture(pObject)->PrepareSave();
}

// The generic walk, then what the texture holds beyond its members.
void CollectTexture(CMetaFrame &mf) {
  mdCollectData(mf);
  if (mf.mf_pData != nullptr) md_slCollectedBytes += AsTexture(mf.mf_pData)->CountMemory();
}

INDEX TextureMemberChanged(CDataType *, void *pObject, CDataType *, void *pMember) {
  AsTexture(pObject)->OnMemberChanged(pMember);
  return 0;
}

void CopyTexture(CDataType *pdt, void *pDest, CDataType *pdtSource, const void *pSource) {
  // The members have to be copied first: CopyFrom sizes its resident copy by the destination's own
  // width, height and flags.
  mdCopyData(pdt, pDest, pdtSource, pSource, 0);
  CBaseTexture *ptxDest = AsTexture(pDest);
  const CBaseTexture *ptxSource = static_cast<const CBaseTexture *>(pSource);
  ptxDest->CopyFrom(*ptxSource);
}

BOOL IsPowerOf2(PIX pix) {
  // A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64. Zero
  // and negative sizes do not count.
  return pix > 0 && (pix & (pix - 1)) == 0;
}

} // namespace

MD_MODULE("Engine");

MD_BEGIN_ENUM(TexFormat)
  MD_VALUE(TXF_RGB8, "opaque (32-bit)")
  MD_VALUE(TXF_RGBA8, "translucent (32-bit)")
  MD_VALUE(TXF_RGB5, "opaque (16-bit)")
  MD_VALUE(TXF_RGB5A1)
  MD_VALUE(TXF_RGBA4, "translucent (16-bit)")
  MD_VALUE(TXF_LA8, "grayscale translucent (16-bit)")
  MD_VALUE(TXF_L8, "grayscale opaque (8-bit)")
  MD_VALUE(TXF_RGBc, "compressed opaque (4-bit)")
  MD_VALUE(TXF_RGBcA, "compressed translucent (8-bit)")
  MD_VALUE(TXF_RGBAc, "compressed alpha (8-bit)")
  MD_VALUE(TXF_NONE)
  MD_VALUE(TXF_A8, "alpha only (8-bit)")
  MD_VALUE(TXF_YV12)
MD_END_ENUM();

MD_BEGIN_FLAGS(TexFlags)
  MD_VALUE(TXF_MIPMAPS, "mipmaps")
  MD_VALUE(TXF_CUBEMAP)
  MD_VALUE(TXF_CONSTANT, "constant")
  MD_VALUE(TXF_RESIDENT, "resident")
  MD_VALUE(TXF_LIGHTMAP)
  MD_VALUE(TXF_PACKED)
  MD_VALUE(TXF_FASTDXTC, "fastDXTc")
  MD_VALUE(TXF_DONTPACK)
  MD_VALUE(TXF_ACQUIRED)
  MD_VALUE(TXF_MODIFIED)
  MD_VALUE(TXF_RELEASE)
MD_END_ENUM();

MD_BEGIN_CLASS(CTexture, CResource, 1, MDO_ABSTRACT)
MD_END_CLASS();
MD_FUNCTION(texReloadTextures, MGF_COMPLETION);

// The API handle and the resident copy are not registered here, so the generic operations do not
// know them. Copying, counting and saving therefore each have an operation of their own that looks
// after them.
MD_BEGIN_CLASS(CBaseTexture, CTexture, 9, MDO_ABSTRACT)
  MD_MEMBER(tx_pixWidth, "1").Label("Width").Type("PIX")
  MD_MEMBER(tx_pixHeight, "2").Label("Height").Type("PIX")
  MD_MEMBER(tx_ulFlags, "4").Label("Flags").Type("TexFlags")
  MD_MEMBER(tx_txfDefault, "6").Label("Format")
  MD_MEMBER(tx_aubContent, "18")
  MD_MEMBER(tx_eWrapU, "9").Label("U wrapping")
  MD_MEMBER(tx_eWrapV, "10").Label("V wrapping")
  MD_MEMBER(tx_colBorder, "14").Label("Border color").Type("COLOR")
  MD_OPERATION(DTFN_READ, &ReadTexture)
  MD_OPERATION(DTFN_PRESAVE, &PrepareTextureSave)
  MD_OPERATION(DTFN_COLLECT, &CollectTexture)
  MD_OPERATION(DTFN_POSTCHANGE, &TextureMemberChanged)
  MD_OPERATION(DTFN_COPY, &CopyTexture)
MD_END_CLASS();

MD_BEGIN_CLASS(CStaticTexture, CBaseTexture, 1, MDO_CREATABLE)
  MD_OPERATION(DTFN_POSTCHANGE, &TextureMemberChanged)
MD_END_CLASS();

// ---------------------------------------------------------------------------------------------------------
// The texture list.

CStaticStackArray<CTexture *> &texGetTextureList() {
  // Built on first use, so a texture constructed during static initialization finds it ready. The
  // list does not lock itself: hold texGetTextureListLock while using it.
  static CStaticStackArray<CTexture *> s_aptx;
  return s_aptx;
}

CMutex &texGetTextureListLock() {
  // Built on first use and never destroyed: textures are still freed by static destructors.
  alignas(CMutex) static unsigned char s_aubStorage[sizeof(CMutex)];
  static CMutex *s_pmx = new (s_aubStorage) CMutex();
  return *s_pmx;
}

// Gives a snapshot that holds a reference to each texture in it, so the caller can work through it
// after the locks are gone without a texture being freed under it.
std::vector<Ptr<CTexture>> texTakeOwnedTextures() {
  // Declared before the locks and so destroyed after them: should the walk throw, the references
  // taken so far are let go outside the locks.
  std::vector<Ptr<CTexture>> aptxOwned;
  // In the order of the resource system: references, then the stock (files free their resources under
  // it), then the list. While both resource locks are held no owned texture can be in its destruction.
  CScopedLock slReferences(soGetReferenceLock());
  CScopedLock slStock(resGetStockLock());
  CScopedLock slList(texGetTextureListLock());
  CStaticStackArray<CTexture *> &aptx = texGetTextureList();
  aptxOwned.reserve(size_t(aptx.Count()));
  for (INDEX i = 0; i < aptx.Count(); i++) {
    CTexture *ptx = aptx[i];
    // An entry with neither a reference nor a file may still be under construction, as the
    // constructor below lists it before the derived parts exist, or already be in its destructor.
    // A reference to it must not be taken.
    if (ptx->so_slReferences > 0 || ptx->IsInFile()) aptxOwned.emplace_back(ptx);
  }
  return aptxOwned;
}

CTexture::CTexture() {
  CScopedLock sl(texGetTextureListLock());
  texGetTextureList().Push(this);
}

// Runs after the derived destructors, so until this point the list can still name a texture whose
// derived parts are gone. The order of the list is not kept.
CTexture::~CTexture() {
  CScopedLock sl(texGetTextureListLock());
  CStaticStackArray<CTexture *> &aptx = texGetTextureList();
  for (INDEX i = 0; i < aptx.Count(); i++) {
    if (aptx[i] != this) continue;
    // The last entry takes the freed place.
    aptx[i] = aptx[aptx.Count() - 1];
    aptx.Resize(aptx.Count() - 1);
    return;
  }
  DBG_CODEGUARD_ONCE();
}

// This class has no content of its own to load, so there is nothing that could fail.
BOOL CTexture::ReloadContent(BOOL) {
  return TRUE;
}

void CTexture::GetSourceFiles(CStaticStackArray<CString> &astrFiles, BOOL) {
  // The list form quotes the name; the array holds plain paths, as the other resources give them.
  CString strQuoted;
  texGetSourceFiles(GetOwnerFileName(), strQuoted);
  const std::string str = strQuoted.ConstData();
  // The outer quotes are cut off: a string of 7 characters, "x.tga" with its quotes, gives the 5
  // between them. Anything shorter than two characters adds an empty path, so each call adds
  // exactly one entry.
  astrFiles.Push(str.size() >= 2 ? CString(str.substr(1, str.size() - 2).c_str()) : CString());
}

// Frees only the API side. Content and resident copies stay, and a CBaseTexture uploads again at
// its next GetAPIObject.
void texReleaseAllTextures() {
  // The references are let go after the walk, outside every lock.
  const std::vector<Ptr<CTexture>> aptx = texTakeOwnedTextures();
  for (const Ptr<CTexture> &ptx : aptx)
    static_cast<CTexture *>(ptx.GetRawObject())->ReleaseAPIObject();
}

void texDeleteAPITexture(ULONG ulHandle) {
  if (ulHandle == 0) return;
  // A texture can be bound to several units at once. Each is unbound before the deletion, so that
  // the table of bound textures never names a deleted handle.
  for (INDEX iUnit = 0; iUnit < GFX_MAX_TEXTURE_UNITS; iUnit++) {
    if (gfx_aulBoundTextures[iUnit] == ulHandle) gfxBindTexture(iUnit, 0);
  }
  gfxDeleteTexture(ulHandle);
}

// ---------------------------------------------------------------------------------------------------------
// CBaseTexture.

CBaseTexture::CBaseTexture()
    : tx_pixWidth(0), tx_pixHeight(0), tx_ulFlags(0), tx_txfDefault(TXF_RGBA8), tx_eWrapU(GFX_REPEAT),
      tx_eWrapV(GFX_REPEAT), tx_colBorder(0), tx_ulAPIObject(0), tx_pcolResident(nullptr), tx_slContentPos(-1),
      tx_iStoredFormat(TEX_CURRENT_FORMAT) {}

CBaseTexture::~CBaseTexture() {
  Clear();
}

// Read takes one view before the members are read and uses it again afterwards, so the view has to
// refer to the members and not hold their earlier values.
TexContentView CBaseTexture::GetContentView() {
  return TexContentView{tx_pixWidth,   tx_pixHeight,    tx_ulFlags,      tx_txfDefault,
                        tx_aubContent, tx_slContentPos, tx_iStoredFormat};
}

SQUAD CBaseTexture::CountResidentPixels() {
  if (tx_pixWidth < 1 || tx_pixHeight < 1) return 0;
  // Room for the mip chain of each face, whether or not TXF_MIPMAPS is set. The count is in SQUAD
  // because large sizes leave the 32-bit range.
  return texCountChainPixels(tx_pixWidth, tx_pixHeight) * CountFaces();
}

BOOL CBaseTexture::IsNonPowerOf2() {
  // One odd side is enough: 64 x 48 gives TRUE, and so does a texture without a size.
  return !(IsPowerOf2(tx_pixWidth) && IsPowerOf2(tx_pixHeight));
}

void CBaseTexture::GetWrap(GfxTexWrap &eU, GfxTexWrap &eV) {
  eU = tx_eWrapU;
  eV = tx_eWrapV;
}

void CBaseTexture::SetWrap(GfxTexWrap eU, GfxTexWrap eV) {
  tx_eWrapU = eU;
  // A V mode of 0 means the same mode as U.
  tx_eWrapV = INDEX(eV) != 0 ? eV : eU;
}

ULONG CBaseTexture::GetAPIObject() {
  // A handle of 0 stands for not uploaded, so an upload that made no object is tried again at the
  // next call.
  if (tx_ulAPIObject == 0) Upload();
  return tx_ulAPIObject;
}

COLOR *CBaseTexture::LockPixels(BOOL bReadOnly) {
  // The pointer stays null when the size is invalid, so callers have to check the result.
  if (tx_pcolResident == nullptr) MakeResidentCopy();
  // Writing through a read-only lock would leave the change unmarked, and the next SetPixels would
  // take the content for the newer data.
  if (!bReadOnly) tx_ulFlags |= TXF_MODIFIED;
  return tx_pcolResident;
}

BOOL CBaseTexture::ReloadContent(BOOL bForce) {
  return texReloadContent(GetContentView(), bForce, GetOwnerFileName());
}

void CBaseTexture::ReleaseAPIObject() {
  // An acquired handle belongs to someone else: it is forgotten here, not deleted.
  if (tx_ulAPIObject != 0 && !(tx_ulFlags & TXF_ACQUIRED)) texDeleteAPITexture(tx_ulAPIObject);
  tx_ulAPIObject = 0;
}

INDEX CBaseTexture::GetDeviceMemorySize() {
  if (tx_txfDefault == TXF_NONE) return 0;
  // Counts the API texture whether or not it has been uploaded, unlike CountMemory, which counts
  // only what exists at the moment. Both stop at INT_MAX instead of wrapping to a negative size.
  SQUAD sqBytes = texCalcAPISize(tx_pixWidth, tx_pixHeight, tx_txfDefault, tx_ulFlags);
  if (IsResident()) sqBytes += CountResidentPixels() * SQUAD(sizeof(COLOR));
  return sqBytes > INT_MAX ? INDEX(INT_MAX) : INDEX(sqBytes);
}

SLONG CBaseTexture::CountMemory() {
  SQUAD sqBytes = 0;
  // The content array is left out because it is a registered member, which the generic walk in
  // CollectTexture covers.
  if (tx_pcolResident != nullptr) sqBytes += CountResidentPixels() * SQUAD(sizeof(COLOR));
  if (tx_ulAPIObject != 0) sqBytes += texCalcAPISize(tx_pixWidth, tx_pixHeight, tx_txfDefault, tx_ulFlags);
  return sqBytes > INT_MAX ? SLONG(INT_MAX) : SLONG(sqBytes);
}

void CBaseTexture::FreeResidentCopy() {
  memHeapFree(tx_pcolResident);
  tx_pcolResident = nullptr;
}

COLOR *CBaseTexture::AllocateResidentCopy() {
  // The old copy goes first, so after a failure there is none at all. The new block is not filled
  // here; that is up to the caller.
  FreeResidentCopy();
  // At 4 bytes a pixel, 32768 x 32768 needs 4,294,967,296 bytes for its top level alone and is
  // refused.
  const SQUAD sqBytes = CountResidentPixels() * SQUAD(sizeof(COLOR));
  // A size whose byte count leaves the 32-bit range is as unusable as no size at all.
  if (sqBytes < 1 || sqBytes > INT_MAX) {
    conWarning("Texture \"%1\" has invalid size; please recreate!\n", GetFileName());
    return nullptr;
  }
  tx_pcolResident = static_cast<COLOR *>(memHeapAllocate(size_t(sqBytes)));
  return tx_pcolResident;
}

void CBaseTexture::Clear() {
  FreeContent();
  FreeResidentCopy();
  // Has to come before the flags are reset: ReleaseAPIObject reads TXF_ACQUIRED, and without that
  // flag it would delete a handle that belongs to someone else. Format, wrap modes and border
  // colour survive a Clear.
  ReleaseAPIObject();
  tx_pixWidth = 0;
  tx_pixHeight = 0;
  tx_ulFlags = 0;
  tx_slContentPos = -1;
}

void CBaseTexture::Create(PIX pixWidth, PIX pixHeight, TexFormat txf, ULONG ulFlags) {
  tx_slContentPos = -1;
  Clear();
  tx_pixWidth = pixWidth;
  // Cube map faces are square, so the height passed in is ignored for them.
  tx_pixHeight = (ulFlags & TXF_CUBEMAP) ? pixWidth : pixHeight;
  // A 64 x 48 texture asked for as TXF_RGBc becomes TXF_RGB5, so tx_txfDefault can differ from the
  // format the caller passed.
  if (tx_pixWidth < 4 || tx_pixHeight < 4 || IsNonPowerOf2()) {
    // Block compression needs whole 4 x 4 blocks at every level the API makes.
    if (txf == TXF_RGBcA || txf == TXF_RGBAc) txf = TXF_RGBA4;
    if (txf == TXF_RGBc) txf = TXF_RGB5;
  } else if (ulFlags & TXF_CUBEMAP) {
    tx_eWrapU = GFX_CLAMP;
    tx_eWrapV = GFX_CLAMP;
  }
  // Only these flags may come from the caller. Those that describe a state, such as TXF_MODIFIED,
  // TXF_PACKED and TXF_ACQUIRED, start cleared.
  tx_ulFlags = ulFlags & (TXF_MIPMAPS | TXF_CUBEMAP | TXF_CONSTANT | TXF_RESIDENT | TXF_FASTDXTC);
  tx_txfDefault = txf;
}

// Expects the top level of each face, one face after the other and without mip levels, in the size
// that Create set.
void CBaseTexture::SetPixels(const COLOR *pcolPixels) {
  if (pcolPixels == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (!(tx_ulFlags & TXF_MODIFIED)) {
    if (texSetContent(GetContentView(), pcolPixels)) {
      // The resident copy shows the old pixels now; the next LockPixels expands a new one from the
      // content.
      FreeResidentCopy();
      tx_ulFlags &= ~ULONG(TXF_PACKED);
      return;
    }
    // The content's format could not be made (no compressor): the content stays as it was and the pixels go
    // to the resident copy, which from now on is the newer data.
    SetResidentPixels(pcolPixels);
    return;
  }
  // The resident copy is the newer data: it takes the pixels and the content goes.
  FreeContent();
  tx_ulFlags &= ~ULONG(TXF_PACKED);
  SetResidentPixels(pcolPixels);
}

void CBaseTexture::SetResidentPixels(const COLOR *pcolPixels) {
  COLOR *pcolResident = AllocateResidentCopy();
  if (pcolResident == nullptr) return;
  const SQUAD ctLevel0 = SQUAD(tx_pixWidth) * tx_pixHeight;
  const SQUAD ctChain = texCountChainPixels(tx_pixWidth, tx_pixHeight);
  for (INDEX iFace = 0; iFace < CountFaces(); iFace++) {
    // The source holds top levels back to back, while the destination keeps a whole mip chain for
    // each face. With 32 x 32 faces, face 2 is read from pixel 2048 but written at 2 * ctChain.
    std::memcpy(pcolResident + iFace * ctChain, pcolPixels + iFace * ctLevel0, size_t(ctLevel0) * sizeof(COLOR));
  }
  // One call makes the smaller levels of all faces, so it has to wait until each top level is in
  // place.
  texMakeMipMaps(pcolResident, tx_pixWidth, tx_pixHeight, IsCubeMap());
  tx_ulFlags |= TXF_MODIFIED;
}

void CBaseTexture::MakeResidentCopy() {
  if (tx_pixWidth < 1 || tx_pixHeight < 1) {
    conWarning("Texture \"%1\" has invalid size; please recreate!\n", GetFileName());
    return;
  }
  COLOR *pcolResident = AllocateResidentCopy();
  if (pcolResident == nullptr) return;
  const size_t ctBytes = size_t(CountResidentPixels()) * sizeof(COLOR);
  // The reload is tried only when there is no content yet. If that fails too, the copy is cleared
  // to zero, so callers get defined pixels instead of whatever the block held.
  if (tx_aubContent.Count() == 0 && !ReloadContent(FALSE)) {
    std::memset(pcolResident, 0, ctBytes);
  } else {
    texExpandContent(GetContentView(), pcolResident);
  }
  // With TXF_RELEASE the content was needed only to make this copy, and its memory is given back
  // at once.
  if (tx_ulFlags & TXF_RELEASE) {
    FreeContent();
    tx_ulFlags &= ~ULONG(TXF_RELEASE);
  }
}

void CBaseTexture::AcquireAPIObject(ULONG ulHandle) {
  tx_slContentPos = -1;
  // Must run before the new handle is stored: Clear resets tx_ulAPIObject and would delete the
  // handle, as TXF_ACQUIRED is not set yet.
  Clear();
  tx_ulAPIObject = ulHandle;
  PIX pixDepth = 0;
  gfxGetTextureSize(ulHandle, &tx_pixWidth, &tx_pixHeight, &pixDepth);
  GfxTexWrap eU = GfxTexWrap(0), eV = GfxTexWrap(0), eW = GfxTexWrap(0);
  gfxGetTextureWrapping(ulHandle, &eU, &eV, &eW);
  // A record without wrap modes leaves the texture's own.
  if (INDEX(eU) != 0) tx_eWrapU = eU;
  if (INDEX(eV) != 0) tx_eWrapV = eV;
  tx_txfDefault = texGetFormatFromColorFormat(gfxGetTextureFormat(ulHandle));
  // Replaces all the flags. From here on ReleaseAPIObject leaves the handle to its owner.
  tx_ulFlags = TXF_ACQUIRED;
  if (gfxTextureHasMipMaps(ulHandle)) tx_ulFlags |= TXF_MIPMAPS;
  if (gfxTextureIsCubeMap(ulHandle)) tx_ulFlags |= TXF_CUBEMAP;
}

INDEX CBaseTexture::CalcSkippedMips(INDEX iBaseMip, INDEX iSizeExponent, PIX pixMaxSide) {
  return texCalcSkippedMips(GetContentView(), iBaseMip, iSizeExponent, pixMaxSide);
}

void CBaseTexture::CopyFrom(const CBaseTexture &txSource) {
  // The members are the source's now: an API texture made from the old ones would show stale pixels.
  ReleaseAPIObject();
  FreeResidentCopy();
  if (txSource.tx_pcolResident != nullptr) {
    COLOR *pcolResident = AllocateResidentCopy();
    if (pcolResident != nullptr) {
      // Both copies have the same length because size and flags were copied from the source before
      // this call.
      std::memcpy(pcolResident, txSource.tx_pcolResident, size_t(CountResidentPixels()) * sizeof(COLOR));
    }
  }
  if (txSource.tx_ulAPIObject != 0) AcquireAPIObject(txSource.tx_ulAPIObject);
}

void CBaseTexture::OnMemberChanged(void *pMember) {
  // The member is recognized by its address, so callers must pass a pointer into this very object.
  const BOOL bSizeChanged = pMember == &tx_pixWidth || pMember == &tx_pixHeight;
  if (!bSizeChanged && pMember != &tx_txfDefault) return;
  tx_slContentPos = -1;
  tx_ulFlags &= ~ULONG(TXF_PACKED);
  // Content made for the old size or format cannot be read with the new one. It is replaced by
  // zeros of the new length, or by nothing when that length is not positive.
  FreeContent();
  const SLONG slSize = texGetContentSize(GetContentView());
  if (slSize > 0) {
    tx_aubContent.New(slSize);
    std::memset(tx_aubContent.begin(), 0, size_t(slSize));
  }
  // The resident copy holds COLOR pixels in whatever format the texture has, so a change of format
  // keeps it, together with its TXF_MODIFIED mark. Only a new size makes it useless.
  if (bSizeChanged && tx_pcolResident != nullptr) {
    tx_ulFlags &= ~ULONG(TXF_MODIFIED);
    FreeResidentCopy();
  }
}

void CBaseTexture::Read(CMetaFrame &mf) {
  const CString strName = mdGetReadStreamName();
  const TexContentView tcv = GetContentView();
  // Name and position of the stream are taken before the members are read, since reading moves the
  // position on.
  texBeginRead(tcv, mf.mf_pdtDescribed->dt_iFormat, mdGetReadStreamPos(), strName);
  gfxReadStoredMembers(mf);
  // The upload is left to a posted task, and only if the loaded content calls for one.
  if (texPrepareLoadedContent(tcv, strName)) texPostUploadTask(this);
}

void CBaseTexture::PrepareSave() {
  // The resident pixels go along because they may be newer than the content, and they are not a
  // registered member that would be saved by itself.
  texPrepareSaveContent(GetContentView(), tx_pcolResident);
}

void CBaseTexture::Finalize(EPlatform ePlatform, BOOL) {
  texFinalizeContent(GetContentView(), ePlatform, GetFileName(), tx_pcolResident);
}
