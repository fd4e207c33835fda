// The texture list while other threads make and free textures: the main thread's walks (releasing and
// reloading every API texture, reading the list) meet no entry that is being added or taken out.

#include "core/base/Mutex.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/tests/TextureResourceSupport.h"

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

class TextureListTest : public CSoftwareRendererFixture {
protected:
  static INDEX CountListed(const CTexture *ptxWanted, INDEX &ctFound) {
    CScopedLock sl(texGetTextureListLock());
    CStaticStackArray<CTexture *> &aptx = texGetTextureList();
    ctFound = 0;
    for (INDEX i = 0; i < aptx.Count(); i++) ctFound += aptx[i] == ptxWanted;
    return aptx.Count();
  }
};

TEST_F(TextureListTest, ThreadsMakeAndFreeTexturesWhileTheMainThreadWalksTheList) {
  constexpr INDEX CT_THREADS = 4;
  constexpr INDEX CT_ROUNDS = 300;
  Ptr<CStaticTexture> ptxHeld = txtMakeTexture(4, 4, TXF_RGBA8, 0);
  ASSERT_NE(ptxHeld->GetAPIObject(), 0u);
  INDEX ctFound = 0;
  const INDEX ctBefore = CountListed(ptxHeld.Get(), ctFound);

  std::latch lStart(CT_THREADS + 1);
  std::atomic<INDEX> ctFinished{0};
  std::vector<std::thread> athr;
  for (INDEX iThread = 0; iThread < CT_THREADS; iThread++) {
    athr.emplace_back([&] {
      lStart.arrive_and_wait();
      for (INDEX iRound = 0; iRound < CT_ROUNDS; iRound++) {
        // Owned textures, freed in another order than they were made, so freed places are taken by others;
        // and one that nobody owns, freed directly.
        Ptr<CStaticTexture> ptxA = memNew<CStaticTexture>();
        Ptr<CStaticTexture> ptxB = memNew<CStaticTexture>();
        CStaticTexture *ptxRaw = memNew<CStaticTexture>();
        ptxA = nullptr;
        memDeleteObject(ptxRaw);
      }
      ctFinished++;
    });
  }

  lStart.arrive_and_wait();
  INDEX ctWalks = 0;
  BOOL bHeldAlwaysListed = TRUE;
  while (ctFinished.load() < CT_THREADS || ctWalks == 0) {
    CountListed(ptxHeld.Get(), ctFound);
    bHeldAlwaysListed &= ctFound == 1;
    texReleaseAllTextures();
    texReloadTextures();
    ctWalks++;
  }
  for (std::thread &thr : athr) thr.join();

  EXPECT_TRUE(bHeldAlwaysListed);
  // Every texture the threads made is gone again; the held one was released and made again by each walk.
  EXPECT_EQ(CountListed(ptxHeld.Get(), ctFound), ctBefore);
  EXPECT_EQ(ctFound, 1);
  ASSERT_NE(ptxHeld->tx_ulAPIObject, 0u);
  EXPECT_EQ(TexturePixel(ptxHeld->tx_ulAPIObject, 3, 2), txtPattern(4, 4)[2 * 4 + 3]);
}

TEST_F(TextureListTest, TexturesWithoutAnOwnerAreLeftOutOfTheWalk) {
  // A texture nobody holds may still be in the making on another thread: the walk neither holds it (which
  // would free it when let go) nor touches it.
  CStaticTexture *ptxRaw = memNew<CStaticTexture>();
  Ptr<CStaticTexture> ptxHeld = memNew<CStaticTexture>();
  {
    const std::vector<Ptr<CTexture>> aptx = texTakeOwnedTextures();
    INDEX ctHeld = 0, ctRaw = 0;
    for (const Ptr<CTexture> &ptx : aptx) {
      ctHeld += ptx.GetRawObject() == ptxHeld.Get();
      ctRaw += ptx.GetRawObject() == ptxRaw;
    }
    EXPECT_EQ(ctHeld, 1);
    EXPECT_EQ(ctRaw, 0);
    EXPECT_EQ(ptxHeld->so_slReferences, 2);
  }
  EXPECT_EQ(ptxHeld->so_slReferences, 1);
  EXPECT_EQ(ptxRaw->so_slReferences, 0);
  memDeleteObject(ptxRaw);
}

} // namespace
