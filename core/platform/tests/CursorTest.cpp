// The mouse cursor: its image and mask, showing and hiding, the current cursor and the clip.

#include "WindowFixture.h"

#include "core/platform/Cursor.h"

class CursorTest : public WindowFixture {};

TEST_F(CursorTest, MaskMarksPixelsWithAlphaBelowHalf) {
  ULONG aulPixels[32 * 32];
  for (INDEX i = 0; i < 32 * 32; i++)
    aulPixels[i] = 0xFF000000 | ULONG(i);
  aulPixels[0] = 0x00FFFFFF;
  aulPixels[9] = 0x7F112233;
  aulPixels[10] = 0x80112233;
  aulPixels[32 * 31 + 31] = 0x00000000;
  const ULONG ulCursor = sysCreateCursor(aulPixels, {3, 4});
  ASSERT_NE(ulCursor, 0u);

  ULONG aulStored[32 * 32];
  UBYTE aubMask[128];
  Vector2l vHotSpot;
  ASSERT_TRUE(wf_pob->GetCursorImage(ulCursor, aulStored, aubMask, vHotSpot));
  EXPECT_EQ(vHotSpot, (Vector2l{3, 4}));
  // The pixels are copied unchanged, rows from the top.
  for (INDEX i = 0; i < 32 * 32; i++)
    ASSERT_EQ(aulStored[i], aulPixels[i]) << i;
  UBYTE aubExpected[128] = {};
  aubExpected[0] = 0x80;
  aubExpected[1] = 0x40;
  aubExpected[127] = 0x01;
  for (INDEX i = 0; i < 128; i++)
    EXPECT_EQ(aubMask[i], aubExpected[i]) << i;
}

TEST_F(CursorTest, HidingAndShowingSettleTheDisplayCount) {
  struct CountCase {
    INDEX iStart;
    BOOL bShow;
    INDEX iEnd;
  };
  const CountCase cases[] = {
      {0, FALSE, -1},
      {-1, TRUE, 0},
      {-5, TRUE, 0},
      {3, TRUE, 4},
      // The host shows the cursor at 0 and above, so hiding goes below 0 wherever it starts.
      {2, FALSE, -1},
      {-3, FALSE, -4},
  };
  for (const CountCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.iStart << (c.bShow ? " show" : " hide"));
    wf_pob->ChangeCursorCount(c.iStart - wf_pob->GetCursorDisplayCount());
    if (c.bShow) {
      sysShowCursor();
    } else {
      sysHideCursor();
    }
    EXPECT_EQ(wf_pob->GetCursorDisplayCount(), c.iEnd);
    EXPECT_EQ(sysIsCursorShown(), c.bShow);
  }
}

TEST_F(CursorTest, CurrentCursorIsSetOverEngineWindows) {
  CSystemWindow *pswMain = CreateMain();
  Settle();
  ULONG aulPixels[32 * 32] = {};
  const ULONG ulCursor = sysCreateCursor(aulPixels, {0, 0});
  sysSetCursorPos({5, 5});
  sysSetCursor(ulCursor);
  EXPECT_EQ(wf_pob->GetCurrentCursor(), 0u);
  // It takes effect when the cursor moves over an engine window.
  wf_pob->InjectMouseMove(pswMain->sw_hwHandle, {10, 10});
  sysProcessMessages();
  EXPECT_EQ(wf_pob->GetCurrentCursor(), ulCursor);
  const ULONG ulOther = sysCreateCursor(aulPixels, {1, 1});
  sysSetCursor(ulOther);
  EXPECT_EQ(wf_pob->GetCurrentCursor(), ulOther);
}

TEST_F(CursorTest, ClipHoldsTheCursorInsideTheBox) {
  sysSetCursorPos({10, 10});
  sysClipCursor({100, 200, 300, 400});
  EXPECT_EQ(sysGetCursorPos(), (Vector2l{100, 200}));
  sysSetCursorPos({1000, 250});
  EXPECT_EQ(sysGetCursorPos(), (Vector2l{299, 250}));
  sysUnclipCursor();
  sysSetCursorPos({1000, 250});
  EXPECT_EQ(sysGetCursorPos(), (Vector2l{1000, 250}));
  // The screen still bounds it.
  sysSetCursorPos({-10, 5000});
  EXPECT_EQ(sysGetCursorPos(), (Vector2l{0, COffscreenBackend::SCREEN_HEIGHT - 1}));
}
