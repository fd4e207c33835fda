/*
 * Moves vertex and index bytes between system memory and the graphics API's buffers. Bytes come in
 * through SetContent or Read; Upload hands them over and clears them, and Download fetches them
 * back, so bytes held in memory are what the next Upload sends. Constructors and destructors keep
 * one shared list, which the restart functions walk: vbDownloadAll has to run while the API still
 * works, vbUploadAll once it is back.
 */
#include "engine/gfx/VertexBuffer.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/MetaDataReading.h"
#include "core/meta/MetaReader.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/Registration.h"
#include "engine/gfx/GfxMetaReading.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/Texture.h"

#include <cstring>

namespace {

CVertexBuffer *AsVertexBuffer(void *pObject) {
  return static_cast<CVertexBuffer *>(pObject);
}

void ReadVertexBuffer(CMetaFrame &mf) {
  if (mf.mf_pData == nullptr) {
    mdSkipData(mf);
    return;
  }
  AsVertexBuffer(mf.mf_pData)->Read(mf);
}

void CollectVertexBuffer(CMetaFrame &mf) {
  mdCollectData(mf);
  if (mf.mf_pData != nullptr) md_slCollectedBytes += AsVertexBuffer(mf.mf_pData)->AddMemoryUsage();
}

void CopyVertexBuffer(CDataType *pdt, void *pDest, CDataType *pdtSource, const void *pSource) {
  mdCopyData(pdt, pDest, pdtSource, pSource, 0);
  AsVertexBuffer(pDest)->CopyFrom(*static_cast<const CVertexBuffer *>(pSource));
}

} // namespace

MD_MODULE("Engine");

// The handle and the borrowed flag are not registered as members, so the three operations below
// deal with the API buffer themselves.
MD_BEGIN_CLASS(CVertexBuffer, CResource, 2, MDO_CREATABLE)
  MD_MEMBER(vb_eType, "1")
  MD_MEMBER(vb_aubContent, "2")
  MD_OPERATION(DTFN_READ, &ReadVertexBuffer)
  MD_OPERATION(DTFN_COLLECT, &CollectVertexBuffer)
  MD_OPERATION(DTFN_COPY, &CopyVertexBuffer)
MD_END_CLASS();

MD_BEGIN_CLASS(CVertexBufferUploadTask, CResourceTask, 1, MDO_CREATABLE)
MD_END_CLASS();

CStaticStackArray<CVertexBuffer *> &vbGetVertexBufferList() {
  // Built on first use, so the list exists even for a buffer constructed during static
  // initialisation.
  static CStaticStackArray<CVertexBuffer *> s_apvb;
  return s_apvb;
}

CVertexBuffer::CVertexBuffer() : vb_eType(GFX_STATIC), vb_ulBuffer(0), vb_bBorrowed(FALSE) {
  vbGetVertexBufferList().Push(this);
}

CVertexBuffer::~CVertexBuffer() {
  Release();
  CStaticStackArray<CVertexBuffer *> &apvb = vbGetVertexBufferList();
  for (INDEX i = 0; i < apvb.Count(); i++) {
    if (apvb[i] != this) continue;
    // The last entry fills the gap, which avoids shifting the rest but changes the list's order.
    apvb[i] = apvb[apvb.Count() - 1];
    apvb.Resize(apvb.Count() - 1);
    return;
  }
  DBG_CODEGUARD_ONCE();
}

void CVertexBuffer::DeleteHandle() {
  if (vb_ulBuffer != 0 && !vb_bBorrowed) gfxDeleteVertexBuffer(vb_ulBuffer);
  vb_ulBuffer = 0;
  vb_bBorrowed = FALSE;
}

void CVertexBuffer::SetContent(GfxBufferType eType, SLONG slSize, const void *pData) {
  // The old handle goes first, since its buffer no longer matches the content. Nothing is uploaded
  // here; that takes a call of Upload.
  DeleteHandle();
  vb_aubContent.Clear();
  vb_eType = eType;
  if (slSize < 1) return;
  vb_aubContent.New(slSize);
  // Without pData the caller fills the bytes before uploading.
  if (pData != nullptr) std::memcpy(vb_aubContent.begin(), pData, size_t(slSize));
}

void CVertexBuffer::Upload(SLONG slSize, SLONG slOffset) {
  const SLONG slBytes = vb_aubContent.Count();
  if (slBytes == 0) return;
  // Only the main thread may touch the vertex-buffer table.
  if (!resIsMainThread()) {
    // The task calls Upload(0, 0), so a posted upload sends all the bytes, whatever range was
    // asked for here.
    resPostResourceTask(this, memNew<CVertexBufferUploadTask>());
    return;
  }
  if (slSize == 0) slSize = slBytes;
  // Comparing with the difference avoids overflow in offset + size. Of 100 bytes, 40 may start at
  // 60 but not at 61; a size above 100 makes the difference negative and fails for every offset.
  if (slSize < 0 || slOffset < 0 || slOffset > slBytes - slSize) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const GfxBufferType eType = GfxBufferType(vb_eType & 0xFF);
  if (vb_ulBuffer != 0) {
    // Only a matching buffer can take a partial write. Otherwise the handle is dropped and the
    // code below creates a buffer from all the bytes, ignoring the range.
    if (gfxGetVertexBufferSize(vb_ulBuffer) == slBytes && gfxGetVertexBufferType(vb_ulBuffer) == eType) {
      gfxWriteVertexBuffer(vb_ulBuffer, vb_aubContent.begin() + slOffset, slSize, slOffset);
    } else {
      // A borrowed buffer is only let go: it is its owner's to delete.
      DeleteHandle();
    }
  }
  if (vb_ulBuffer == 0) {
    vb_ulBuffer = gfxCreateVertexBuffer(slBytes, eType, vb_aubContent.begin());
    vb_bBorrowed = FALSE;
  }
  // A further Upload now returns at the empty check, so repeated calls cost nothing until new
  // bytes arrive.
  vb_aubContent.Clear();
}

void CVertexBuffer::Download(BOOL bForce) {
  if (vb_ulBuffer == 0) return;
  // Bytes still in memory may be newer than the API's copy, so only bForce replaces them.
  if (!bForce && vb_aubContent.Count() > 0) return;
  const SLONG slSize = gfxGetVertexBufferSize(vb_ulBuffer);
  const void *pBytes = gfxLockVertexBuffer(vb_ulBuffer, GFX_READONLY, 0, 0);
  if (pBytes == nullptr || slSize < 1) return;
  vb_aubContent.Clear();
  vb_aubContent.New(slSize);
  std::memcpy(vb_aubContent.begin(), pBytes, size_t(slSize));
  gfxUnlockVertexBuffer(vb_ulBuffer);
}

void CVertexBuffer::Release() {
  DeleteHandle();
  vb_aubContent.Clear();
}

void CVertexBuffer::Read(CMetaFrame &mf) {
  if (mf.mf_pdtDescribed->dt_iFormat > 1) {
    gfxReadStoredMembers(mf);
  } else {
    INDEX iType = 0, iSize = 0;
    mdReadInteger("Type", iType);
    mdReadInteger("Size", iSize);
    vb_eType = GfxBufferType(iType & 0xFF);
    // An empty buffer of the old format ends here: no "Data" is read and no upload is posted.
    if (iSize <= 0) return;
    // A damaged count must not allocate more than the file can hold.
    mdReadCheckCount(iSize, 1, "bytes");
    vb_aubContent.Clear();
    vb_aubContent.New(iSize);
    mdReadRaw("Data", vb_aubContent.begin(), iSize);
  }
  resPostResourceTask(this, memNew<CVertexBufferUploadTask>());
}

SLONG CVertexBuffer::AddMemoryUsage() {
  return vb_ulBuffer != 0 ? gfxGetVertexBufferSize(vb_ulBuffer) : 0;
}

void CVertexBuffer::CopyFrom(const CVertexBuffer &vbSource) {
  DeleteHandle();
  // A source not yet uploaded has no API buffer to copy; its bytes are a registered member and are
  // left to mdCopyData, which runs before this.
  if (vbSource.vb_ulBuffer == 0) return;
  const SLONG slSize = gfxGetVertexBufferSize(vbSource.vb_ulBuffer);
  const GfxBufferType eType = GfxBufferType(gfxGetVertexBufferType(vbSource.vb_ulBuffer));
  const void *pBytes = gfxLockVertexBuffer(vbSource.vb_ulBuffer, GFX_READONLY, 0, 0);
  if (pBytes == nullptr) return;
  vb_ulBuffer = gfxCreateVertexBuffer(slSize, eType, pBytes);
  gfxUnlockVertexBuffer(vbSource.vb_ulBuffer);
}

void CVertexBufferUploadTask::Execute(CResource *prs) {
  CVertexBuffer *pvb = dynamic_cast<CVertexBuffer *>(prs);
  if (pvb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pvb->Upload(0, 0);
}

void vbUploadAll() {
  CStaticStackArray<CVertexBuffer *> &apvb = vbGetVertexBufferList();
  for (INDEX i = 0; i < apvb.Count(); i++) apvb[i]->Upload(0, 0);
}

void vbDownloadAll() {
  CStaticStackArray<CVertexBuffer *> &apvb = vbGetVertexBufferList();
  for (INDEX i = 0; i < apvb.Count(); i++) {
    // Download comes before DeleteHandle, or the only copy of uploaded data would be lost. FALSE
    // keeps bytes that still wait for their upload.
    apvb[i]->Download(FALSE);
    apvb[i]->DeleteHandle();
  }
}
