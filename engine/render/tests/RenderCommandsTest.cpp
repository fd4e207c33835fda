// Render commands and views: the sort order, the fog a view derives from its haze layers, the far clip, the
// view key, taking back commands, the command-list pool and the execution of an empty view.

#include "engine/render/tests/RenderTestSupport.h"

#include <cmath>
#include <limits>

namespace {

std::vector<INDEX> _aiExecuted;
INDEX _ctDestroyed = 0;
INDEX _ctCommandCodeGuards = 0;

class CProbeCmd : public CRenCmd {
public:
  explicit CProbeCmd(INDEX i) : pc_i(i) {}
  ~CProbeCmd() override { _ctDestroyed++; }
  void Execute() override { _aiExecuted.push_back(pc_i); }
  INDEX pc_i;
};

class RenderCommandsTest : public CRenderRecorderFixture {
protected:
  void SetUp() override {
    CRenderRecorderFixture::SetUp();
    _aiExecuted.clear();
    _ctDestroyed = 0;
    _ctCommandCodeGuards = 0;
  }
};

constexpr FLOAT NaN = std::numeric_limits<FLOAT>::quiet_NaN();
constexpr FLOAT INF = std::numeric_limits<FLOAT>::infinity();

TEST_F(RenderCommandsTest, CommandsRunByClassThenDepthWithNaNLastAndTiesInCreationOrder) {
  struct Cmd {
    ULONG ulKey;
    FLOAT fDepth;
  };
  // Listed in creation order; the number of each is its place in this list.
  const Cmd acmd[] = {
      {RCK_TRANSLUCENT, -2.0f},                     // 0: translucent at depth 2
      {RCK_TRANSLUCENT, -5.0f},                     // 1: translucent at depth 5 runs before it
      {RCK_OPAQUE, 1000.0f},                        // 2
      {RCK_OPAQUE | RCF_OCCLUSION_TEST, 0.2f},      // 3: flags take no part
      {RCK_OPAQUE, 0.7f},                           // 4: less than one unit from 3, still after it
      {RCK_OPAQUE, NaN},                            // 5: last of its class
      {RCK_OPAQUE, 0.7f},                           // 6: equal to 4, made after it
      {RCK_EFFECT, 50.0f},                          // 7
      {RCK_GROUP_VISIBLE | RCF_MEMBER_DRAWN, -INF}, // 8
      {RCK_OPAQUE, -INF},                           // 9
  };
  CViewRenCmd *pvw = BeginView();
  for (INDEX i = 0; i < INDEX(std::size(acmd)); i++) {
    auto *pcmd = new CProbeCmd(i);
    pcmd->rc_ulKey = acmd[i].ulKey;
    pcmd->rc_fDepth = acmd[i].fDepth;
  }
  EndView(pvw, TRUE);
  EXPECT_EQ(_aiExecuted, (std::vector<INDEX>{7, 9, 3, 4, 6, 2, 5, 1, 0, 8}));
  EXPECT_EQ(_ctDestroyed, INDEX(std::size(acmd)));
}

TEST_F(RenderCommandsTest, CompareIsAStrictWeakOrder) {
  struct Case {
    ULONG ulKeyA;
    FLOAT fDepthA;
    ULONG ulKeyB;
    FLOAT fDepthB;
    INDEX iSign;
  };
  const Case cases[] = {
      {RCK_OPAQUE, 1000.0f, RCK_TRANSLUCENT, -1000.0f, -1}, {RCK_OPAQUE, 0.2f, RCK_OPAQUE, 0.7f, -1},
      {RCK_OPAQUE, NaN, RCK_OPAQUE, 1.0f, 1},               {RCK_OPAQUE, NaN, RCK_OPAQUE, NaN, 0},
      {RCK_OPAQUE, -0.0f, RCK_OPAQUE, 0.0f, 0},             {RCK_OPAQUE | 0xFF000000, 3.0f, RCK_OPAQUE, 3.0f, 0},
  };
  for (const Case &c : cases) {
    CProbeCmd cmdA(0), cmdB(1);
    cmdA.rc_ulKey = c.ulKeyA;
    cmdA.rc_fDepth = c.fDepthA;
    cmdB.rc_ulKey = c.ulKeyB;
    cmdB.rc_fDepth = c.fDepthB;
    CRenCmd *pcmdA = &cmdA, *pcmdB = &cmdB;
    const INDEX iAB = renCompareCommands(&pcmdA, &pcmdB), iBA = renCompareCommands(&pcmdB, &pcmdA);
    EXPECT_EQ((iAB > 0) - (iAB < 0), c.iSign) << c.fDepthA << " " << c.fDepthB;
    EXPECT_EQ((iBA > 0) - (iBA < 0), -c.iSign) << c.fDepthA << " " << c.fDepthB;
  }
}

TEST_F(RenderCommandsTest, HazeLayersGiveTheFog) {
  auto Layer = [](INDEX iRed, INDEX iAlpha, FLOAT fNear, FLOAT fFar, FLOAT fStrength, FLOAT fSize) {
    CHazeLayer hl;
    hl.hl_iRed = iRed;
    hl.hl_iAlpha = iAlpha;
    hl.hl_fNear = fNear;
    hl.hl_fFar = fFar;
    hl.hl_fStrength = fStrength;
    hl.hl_fSize = fSize;
    return hl;
  };
  struct Case {
    const char *strName;
    std::vector<CHazeLayer> ahl;
    COLOR colFog; // 0: no fog set
    FLOAT fStart;
    FLOAT fEnd;
  };
  const CHazeLayer hlHalf = Layer(255, 0, 10.0f, 100.0f, 0.5f, 8.0f);
  const Case cases[] = {
      // Red: 255 · 0.5 = 127.5 truncated to 127, over the weight 0.5 is 254. Strength 0.5 halves the start
      // and doubles the end.
      {"half strength", {hlHalf}, 0x00FE0000, 5.0f, 200.0f},
      // Weights 20/10 = 2 and 1. Red 100 · 2 = 200, + 200 = 400, / 3 = 133 (0x85); alpha 510 + 255 = 765,
      // / 3 = 255. Start (20 + 20) / 3, end (100 + 100) / 3; the strengths add to 2, so no spreading.
      {"two layers",
       {Layer(100, 255, 10.0f, 50.0f, 1.0f, 10.0f), Layer(200, 255, 20.0f, 100.0f, 1.0f, 20.0f)},
       0xFF850000,
       40.0f / 3.0f,
       200.0f / 3.0f},
      // Broken layers are skipped; the rest decide alone (a size 0 would divide by zero).
      {"broken layers skipped",
       {Layer(9, 9, 1.0f, 2.0f, 1.0f, 0.0f), hlHalf, Layer(9, 9, 1.0f, 2.0f, NaN, 5.0f),
        Layer(9, 9, 1.0f, 2.0f, 0.0f, 5.0f), Layer(9, 9, 1.0f, 2.0f, 1.0f, INF)},
       0x00FE0000,
       5.0f,
       200.0f},
      {"only broken layers", {Layer(9, 9, 1.0f, 2.0f, -1.0f, 5.0f), Layer(9, 9, 1.0f, 2.0f, 1.0f, -3.0f)}, 0, 0, 0},
      {"no layers", {}, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // A fog left from before, which a view without usable haze must not touch.
    shaSetFog(0x123456, 1.0f, 2.0f);
    CViewRenCmd *pvw = BeginView();
    for (const CHazeLayer &hl : c.ahl) pvw->vw_ahlHazeLayers.Push(hl);
    pvw->Apply();
    EXPECT_EQ(pvw->vw_colFog, c.colFog) << c.strName;
    if (c.colFog != 0) {
      EXPECT_EQ(shaGetFogColor(), c.colFog) << c.strName;
      EXPECT_NEAR(shaGetFogStart(), c.fStart, 1e-4f) << c.strName;
      EXPECT_NEAR(shaGetFogEnd(), c.fEnd, 1e-3f) << c.strName;
    } else {
      EXPECT_EQ(shaGetFogColor(), 0x123456u) << c.strName;
      EXPECT_EQ(shaGetFogStart(), 1.0f) << c.strName;
    }
    EndView(pvw, FALSE);
  }
}

TEST_F(RenderCommandsTest, FarClipMovesOnlyANearerFarPlane) {
  const Matrix44f mProjection = rtRightAngleProjection(1.0f, 1000.0f);
  struct Case {
    FLOAT fFarClip;
    FLOAT fFar;
  };
  const Case cases[] = {{0.0f, 1000.0f}, {-5.0f, 1000.0f}, {2000.0f, 1000.0f}, {50.0f, 50.0f}};
  for (const Case &c : cases) {
    CViewRenCmd *pvw = BeginView(Matrix34f::Identity(), mProjection);
    CHazeLayer hl;
    hl.hl_iRed = 255;
    hl.hl_fNear = 10.0f;
    hl.hl_fFar = 100.0f;
    hl.hl_fFarClip = c.fFarClip;
    hl.hl_fStrength = 1.0f;
    hl.hl_fSize = 4.0f;
    pvw->vw_ahlHazeLayers.Push(hl);
    pvw->Apply();
    const Matrix44f &mSet = CGfxRecorder::gr_mLastProjection;
    if (c.fFar == 1000.0f) {
      EXPECT_EQ(mSet, mProjection) << c.fFarClip;
    } else {
      EXPECT_NEAR(mthGetFarDistance(mSet), c.fFar, 1e-3f) << c.fFarClip;
      EXPECT_NEAR(mthGetNearDistance(mSet), 1.0f, 1e-5f) << c.fFarClip;
    }
    EndView(pvw, FALSE);
  }
}

TEST_F(RenderCommandsTest, ViewKeysArePlainCrc32OfOwnerAndEnclosingKey) {
  // Worked out with an independent CRC-32: of 00 00 00 00, of 12 34 56 78, and of 00 00 CA FE followed by
  // the bytes of the second key.
  CViewRenCmd *pvwZero = BeginView(Matrix34f::Identity(), rtRightAngleProjection(), 0);
  EXPECT_EQ(pvwZero->vw_ulViewKey, 0x2144DF1Cu);
  EndView(pvwZero, FALSE);

  CViewRenCmd *pvwOuter = BeginView(Matrix34f::Identity(), rtRightAngleProjection(), 0x12345678);
  EXPECT_EQ(pvwOuter->vw_ulViewKey, 0x4A090E98u);
  auto *pvwInner = new CViewRenCmd;
  pvwInner->Setup(Matrix34f::Identity(), rtRightAngleProjection(), 0.9f, 1.0f, 0xCAFE);
  EXPECT_EQ(pvwInner->rc_pvwView, pvwOuter);
  EXPECT_EQ(pvwInner->vw_ulViewKey, 0xB97AB9A9u);
  EndView(pvwOuter, FALSE);
}

TEST_F(RenderCommandsTest, DiscardingTheLastCommandGivesItsMemoryBack) {
  CViewRenCmd *pvw = BeginView();
  auto *pcmdKept = new CProbeCmd(0);
  auto *pcmdLast = new CProbeCmd(1);
  void *pMemory = pcmdLast;
  renDiscardCommand(pcmdLast);
  EXPECT_EQ(_ctDestroyed, 1);
  ASSERT_EQ(pvw->vw_pacmdCommands->Count(), 1);
  EXPECT_EQ((*pvw->vw_pacmdCommands)[0], pcmdKept);
  // The next command takes the same memory.
  auto *pcmdNext = new CProbeCmd(2);
  EXPECT_EQ(static_cast<void *>(pcmdNext), pMemory);
  EndView(pvw, TRUE);
  EXPECT_EQ(_aiExecuted, (std::vector<INDEX>{0, 2}));
}

TEST_F(RenderCommandsTest, DiscardingAnEarlierCommandReportsOnceAndKeepsTheOthers) {
  dbgRearmCodeGuards();
  const FCodeGuardHook pfSaved = dbgSetCodeGuardHook([](const char *, int) { _ctCommandCodeGuards++; });
  CViewRenCmd *pvw = BeginView();
  auto *pcmdFirst = new CProbeCmd(0);
  new CProbeCmd(1);
  renDiscardCommand(pcmdFirst);
  auto *pcmdSecond = new CProbeCmd(2);
  new CProbeCmd(3);
  renDiscardCommand(pcmdSecond);
  dbgSetCodeGuardHook(pfSaved);
  EXPECT_EQ(_ctCommandCodeGuards, 1);
  EXPECT_EQ(_ctDestroyed, 2);
  EndView(pvw, TRUE);
  // The commands that live on run; the destroyed ones never do.
  EXPECT_EQ(_aiExecuted, (std::vector<INDEX>{1, 3}));
}

TEST_F(RenderCommandsTest, PooledListsNeverMoveAndStartEmptyWhenHandedOutAgain) {
  CRenCmdList *pacmdFirst = renCommandListPool.Take();
  CProbeCmd cmd(0);
  pacmdFirst->Push(&cmd);
  std::vector<CRenCmdList *> apacmd;
  for (INDEX i = 0; i < 40; i++) apacmd.push_back(renCommandListPool.Take());
  EXPECT_EQ(renCommandListPool.CountUsed(), 41);
  EXPECT_GE(renCommandListPool.CountAllocated(), 41);
  // The first list is where it was, with what it held, after the pool grew three times.
  ASSERT_EQ(pacmdFirst->Count(), 1);
  EXPECT_EQ((*pacmdFirst)[0], &cmd);
  renCommandListPool.Reclaim();
  CRenCmdList *pacmdAgain = renCommandListPool.Take();
  EXPECT_EQ(pacmdAgain, pacmdFirst);
  EXPECT_EQ(pacmdAgain->Count(), 0);
}

TEST_F(RenderCommandsTest, AnEmptyViewOnlyClears) {
  CViewRenCmd *pvw = BeginView();
  pvw->vw_fDepthMin = 0.25f;
  EndView(pvw, TRUE);
  EXPECT_TRUE(_aiExecuted.empty());
  const std::vector<CGfxCall> aClears = CGfxRecorder::Calls("ClearDrawPort");
  ASSERT_EQ(aClears.size(), 1u);
  EXPECT_EQ(aClears[0].gc_asqArgs, (std::vector<SQUAD>{GFX_ALL_BUFFERS, 0, 1000, 0}));
  // The view's depth range while it draws, then the range reset after it.
  const std::vector<CGfxCall> aRanges = CGfxRecorder::Calls("DepthRange");
  ASSERT_EQ(aRanges.size(), 2u);
  EXPECT_EQ(aRanges[0].gc_asqArgs, (std::vector<SQUAD>{250, 1000}));
  EXPECT_EQ(aRanges[1].gc_asqArgs, (std::vector<SQUAD>{0, 1000}));
  EXPECT_EQ(CGfxRecorder::Count("Draw"), 0);
}

TEST_F(RenderCommandsTest, ACommandMadeWithoutAViewBelongsToNoList) {
  auto *pcmd = new CProbeCmd(0);
  EXPECT_EQ(pcmd->rc_pvwView, nullptr);
  renDiscardCommand(pcmd);
  EXPECT_EQ(_ctDestroyed, 1);
}

} // namespace
