// Vertex-buffer resources: their bytes handed to the vertex-buffer table and freed, buffers kept or replaced
// as the bytes fit, a graphics restart that takes the bytes back and gives them again, borrowed buffers,
// copies, and reading them from a metadata file.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/ObjectCollection.h"
#include "core/platform/Threads.h"
#include "engine/gfx/VertexBuffer.h"
#include "engine/gfx/tests/TextureResourceSupport.h"

#include <cstring>
#include <thread>

namespace {

// The values count up from ubFirst and wrap at 256, so Bytes(4, 254) gives 254, 255, 0, 1.
// Different starting values keep the contents of two buffers apart in a comparison.
std::vector<UBYTE> Bytes(INDEX ct, UBYTE ubFirst) {
  std::vector<UBYTE> aub(static_cast<size_t>(ct));
  for (INDEX i = 0; i < ct; i++) aub[size_t(i)] = UBYTE(ubFirst + i);
  return aub;
}

class VertexBufferResourceTest : public CSoftwareRendererFixture {
protected:
  // The bytes of a system buffer of the table.
  static std::vector<UBYTE> BufferBytes(ULONG ulBuffer) {
    const GfxBufferRecord *pbr = gfxGetVertexBufferRecord(ulBuffer);
    // A handle without a record gives an empty vector, so comparing it with expected bytes fails
    // the test instead of reading through null. Otherwise the bytes are copied out, and the result
    // stays valid after the buffer is deleted.
    if (pbr == nullptr) return {};
    return std::vector<UBYTE>(pbr->br_pubData, pbr->br_pubData + pbr->br_slSize);
  }
  // Only fills the resource's own array. The table has no buffer for it until Upload runs, so
  // tests can look at both states.
  static Ptr<CVertexBuffer> MakeBuffer(GfxBufferType eType, const std::vector<UBYTE> &aub) {
    Ptr<CVertexBuffer> pvb = memNew<CVertexBuffer>();
    pvb->SetContent(eType, SLONG(aub.size()), aub.data());
    return pvb;
  }
};

TEST_F(VertexBufferResourceTest, UploadingHandsTheBytesToTheTableAndFreesThem) {
  const std::vector<UBYTE> aub = Bytes(24, 1);
  Ptr<CVertexBuffer> pvb = MakeBuffer(GFX_SYSTEM, aub);
  ASSERT_EQ(pvb->vb_aubContent.Count(), 24);
  EXPECT_EQ(pvb->vb_ulBuffer, 0u);
  // The first argument is a byte count and the second a byte offset; 0, 0 hands over the whole
  // content.
  pvb->Upload(0, 0);
  ASSERT_NE(pvb->vb_ulBuffer, 0u);
  EXPECT_EQ(pvb->vb_aubContent.Count(), 0);
  EXPECT_EQ(gfxGetVertexBufferType(pvb->vb_ulBuffer), GFX_SYSTEM);
  EXPECT_EQ(BufferBytes(pvb->vb_ulBuffer), aub);
  // Nothing left to give: nothing happens.
  const ULONG ulBuffer = pvb->vb_ulBuffer;
  pvb->Upload(0, 0);
  EXPECT_EQ(pvb->vb_ulBuffer, ulBuffer);

  // Freed with the resource.
  pvb = nullptr;
  // The handle was saved while the resource was alive, because after the last reference is dropped
  // only the table can tell whether the buffer is gone.
  EXPECT_EQ(gfxGetVertexBufferRecord(ulBuffer), nullptr);
}

TEST_F(VertexBufferResourceTest, BytesThatFitTheBufferAreWrittenIntoItOthersReplaceIt) {
  // The usage and the index width are flags combined in one value, and the table must report both
  // back.
  Ptr<CVertexBuffer> pvb = MakeBuffer(GfxBufferType(GFX_SYSTEM | GFX_INDEX16),
                                      Bytes(16, 0));
  pvb->Upload(0, 0);
  const ULONG ulBuffer = pvb->vb_ulBuffer;
  ASSERT_NE(ulBuffer, 0u);
  EXPECT_EQ(gfxGetVertexBufferType(ulBuffer), GFX_SYSTEM | GFX_INDEX16);

  // Same size and type: overwritten, only the range asked for.
  pvb->vb_aubContent.New(16);
  std::memset(pvb->vb_aubContent.begin(), 0xAA, 16);
  // Writes 4 bytes from offset 8: bytes 8 to 11 become 0xAA, while 0 to 7 and 12 to 15 keep their
  // earlier values, although the new array holds 0xAA throughout.
  pvb->Upload(4, 8);
  EXPECT_EQ(pvb->vb_ulBuffer, ulBuffer);
  std::vector<UBYTE> aubExpected = Bytes(16, 0);
  std::memset(aubExpected.data() + 8, 0xAA, 4);
  EXPECT_EQ(BufferBytes(ulBuffer), aubExpected);
  // The whole array is released even though only 4 of its 16 bytes were written.
  EXPECT_EQ(pvb->vb_aubContent.Count(), 0);

  // Another size: a new buffer (the freed handle may come back at once).
  const std::vector<UBYTE> aubLarger = Bytes(40, 50);
  pvb->vb_aubContent.New(40);
  std::memcpy(pvb->vb_aubContent.begin(), aubLarger.data(), 40);
  pvb->Upload(0, 0);
  EXPECT_EQ(gfxGetVertexBufferSize(pvb->vb_ulBuffer), 40);
  EXPECT_EQ(BufferBytes(pvb->vb_ulBuffer), aubLarger);
  // The count proves that the 16-byte buffer was deleted; comparing handles could not, since a
  // handle may be reused.
  EXPECT_EQ(UsedBuffers(), 1);

  // Another type: again.
  pvb->vb_aubContent.New(40);
  // The size stays at 40 and only the GFX_INDEX16 flag goes, so the type alone forces the
  // replacement.
  pvb->vb_eType = GFX_SYSTEM;
  pvb->Upload(0, 0);
  EXPECT_EQ(gfxGetVertexBufferType(pvb->vb_ulBuffer), GFX_SYSTEM);
  EXPECT_EQ(UsedBuffers(), 1);
}

TEST_F(VertexBufferResourceTest, ARangeBeyondTheBytesIsRefused) {
  Ptr<CVertexBuffer> pvb = MakeBuffer(GFX_SYSTEM, Bytes(16, 0));
  // 12 bytes from offset 8 would end at 20, 4 past the 16 available. The call is refused as a
  // whole: no buffer is created and the content stays in the resource.
  pvb->Upload(12, 8);
  EXPECT_EQ(pvb->vb_ulBuffer, 0u);
  EXPECT_EQ(pvb->vb_aubContent.Count(), 16);
}

TEST_F(VertexBufferResourceTest, AGraphicsRestartKeepsTheBytes) {
  const std::vector<UBYTE> aubA = Bytes(12, 10);
  const std::vector<UBYTE> aubB = Bytes(20, 100);
  Ptr<CVertexBuffer> pvbA = MakeBuffer(GFX_SYSTEM, aubA);
  Ptr<CVertexBuffer> pvbB = MakeBuffer(GFX_STATIC, aubB);
  pvbA->Upload(0, 0);
  pvbB->Upload(0, 0);
  ASSERT_NE(pvbA->vb_ulBuffer, 0u);
  ASSERT_NE(pvbB->vb_ulBuffer, 0u);

  // Takes no list of resources, yet must reach both live ones: each gets its bytes back into its
  // array and gives up its handle.
  vbDownloadAll();
  EXPECT_EQ(pvbA->vb_ulBuffer, 0u);
  EXPECT_EQ(pvbB->vb_ulBuffer, 0u);
  EXPECT_EQ(UsedBuffers(), 0);
  EXPECT_EQ(std::vector<UBYTE>(pvbA->vb_aubContent.begin(), pvbA->vb_aubContent.begin() + 12), aubA);
  EXPECT_EQ(std::vector<UBYTE>(pvbB->vb_aubContent.begin(), pvbB->vb_aubContent.begin() + 20), aubB);

  vbUploadAll();
  ASSERT_NE(pvbA->vb_ulBuffer, 0u);
  EXPECT_EQ(BufferBytes(pvbA->vb_ulBuffer), aubA);
  EXPECT_EQ(BufferBytes(pvbB->vb_ulBuffer), aubB);
  EXPECT_EQ(pvbA->vb_aubContent.Count(), 0);
}

TEST_F(VertexBufferResourceTest, ABorrowedBufferSurvivesTheResource) {
  const std::vector<UBYTE> aub = Bytes(8, 3);
  // The test creates this buffer itself and so has to delete it at the end; the resource only
  // borrows it.
  const ULONG ulBuffer = gfxCreateVertexBuffer(8, GFX_SYSTEM, aub.data());
  {
    Ptr<CVertexBuffer> pvb = memNew<CVertexBuffer>();
    pvb->vb_ulBuffer = ulBuffer;
    pvb->vb_bBorrowed = TRUE;
    // Releasing a borrowed buffer clears the handle in the resource but leaves the table's record
    // alone.
    pvb->Release();
    EXPECT_EQ(pvb->vb_ulBuffer, 0u);
    EXPECT_NE(gfxGetVertexBufferRecord(ulBuffer), nullptr);
    // Bytes of another size drop the borrowed buffer without deleting it.
    pvb->vb_ulBuffer = ulBuffer;
    pvb->vb_bBorrowed = TRUE;
    // 4 bytes do not fit the 8-byte borrowed buffer, so the upload must create another, which the
    // resource then owns.
    pvb->SetContent(GFX_SYSTEM, 4, aub.data());
    pvb->Upload(0, 0);
    // Comparing handles is reliable here, because the borrowed buffer still exists and its handle
    // cannot be given out again.
    EXPECT_NE(pvb->vb_ulBuffer, ulBuffer);
    EXPECT_FALSE(pvb->vb_bBorrowed);
    EXPECT_NE(gfxGetVertexBufferRecord(ulBuffer), nullptr);
    pvb->vb_ulBuffer = 0;
    pvb->Release();
    // Borrows the buffer once more so that the resource is destroyed at the end of the scope while
    // still holding it.
    pvb->vb_ulBuffer = ulBuffer;
    pvb->vb_bBorrowed = TRUE;
  }
  EXPECT_EQ(BufferBytes(ulBuffer), aub);
  gfxDeleteVertexBuffer(ulBuffer);
}

TEST_F(VertexBufferResourceTest, ACopyGetsABufferOfItsOwn) {
  const std::vector<UBYTE> aub = Bytes(16, 7);
  Ptr<CVertexBuffer> pvb = MakeBuffer(GFX_SYSTEM, aub);
  pvb->Upload(0, 0);
  CMetaPointer mpCopy;
  objCloneObject(mpCopy, CVertexBuffer::md_pdtClassType, pvb.Get());
  ASSERT_EQ(mpCopy.mp_pdtDataType, CVertexBuffer::md_pdtClassType);
  Ptr<CVertexBuffer> pvbCopy = static_cast<CVertexBuffer *>(mpCopy.mp_pObject);
  ASSERT_NE(pvbCopy->vb_ulBuffer, 0u);
  EXPECT_NE(pvbCopy->vb_ulBuffer, pvb->vb_ulBuffer);
  EXPECT_FALSE(pvbCopy->vb_bBorrowed);
  EXPECT_EQ(BufferBytes(pvbCopy->vb_ulBuffer), aub);
  // The API buffer counts in the object size.
  const SLONG slWithBuffer = objGetMemorySize(pvbCopy.Get());
  pvbCopy->DeleteHandle();
  // The difference is the 16 bytes of the buffer, which DeleteHandle drops without moving them
  // back into the resource's array.
  EXPECT_EQ(objGetMemorySize(pvbCopy.Get()), slWithBuffer - 16);
}

TEST_F(VertexBufferResourceTest, AStoredBufferIsReadAndUploadedAtOnce) {
  const std::vector<UBYTE> aub = Bytes(32, 9);
  // This resource is never uploaded, so its bytes are still in its own array when it is written to
  // the stream.
  Ptr<CVertexBuffer> pvb = MakeBuffer(GfxBufferType(GFX_SYSTEM | GFX_INDEX32), aub);
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, CVertexBuffer::md_pdtClassType, pvb.Get());
  // Writing leaves the position behind the data, so the stream is rewound before it is read.
  strm.SetPos(0);
  const CMetaPointer mp = mdReadMetaStream(strm);
  ASSERT_EQ(mp.mp_pdtDataType, CVertexBuffer::md_pdtClassType);
  Ptr<CVertexBuffer> pvbRead = static_cast<CVertexBuffer *>(mp.mp_pObject);
  EXPECT_EQ(pvbRead->vb_eType, GFX_SYSTEM | GFX_INDEX32);
  ASSERT_NE(pvbRead->vb_ulBuffer, 0u);
  EXPECT_EQ(pvbRead->vb_aubContent.Count(), 0);
  EXPECT_EQ(BufferBytes(pvbRead->vb_ulBuffer), aub);
}

TEST_F(VertexBufferResourceTest, AnUploadOffTheMainThreadWaitsForTheMainThread) {
  thrStartMultiThreading();
  thrStartMultiThreadingSystem();
  Ptr<CVertexBuffer> pvb = MakeBuffer(GFX_SYSTEM, Bytes(8, 1));
  // The raw pointer lets the test look at the resource without going through Ptr, whose access on
  // the main thread carries out the waiting upload.
  CVertexBuffer *pvbRaw = pvb.Get();
  std::thread th([pvbRaw] { pvbRaw->Upload(0, 0); });
  // Joining first makes sure the Upload call has returned, so the zero handle below means it was
  // put off, not that it had yet to run.
  th.join();
  EXPECT_EQ(pvbRaw->vb_ulBuffer, 0u);
  EXPECT_EQ(UsedBuffers(), 0);
  // The next use on the main thread uploads.
  EXPECT_NE(pvb->vb_ulBuffer, 0u);
  EXPECT_EQ(pvb->vb_aubContent.Count(), 0);
  thrStopMultiThreadingSystem();
}

} // namespace
