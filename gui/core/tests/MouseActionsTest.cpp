// Mouse action handlers: event sequences per button give clicks, double clicks, drags and double drags, the
// executor hears the span in which any button is held, and a reset forgets the held buttons.

#include "core/base/Memory.h"
#include "gui/core/EngineGui.h"
#include "gui/core/MouseActions.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Actions and capture calls go into one list, so a test checks their order relative to each other
// as well, for example that the last click is executed before "end".
class CNoteExecutor : public CMouseActionExecutor {
public:
  std::vector<std::string> ne_astrCalls;
  void Execute(MouseAction ma) override { ne_astrCalls.push_back("execute " + std::to_string(INDEX(ma))); }
  void OnCaptureBegin() override { ne_astrCalls.push_back("begin"); }
  void OnCaptureEnd() override { ne_astrCalls.push_back("end"); }
};

class MouseActions : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(64, 64);
    m_pi = guiCreateMouseActionHandler();
    ASSERT_NE(m_pi, nullptr);
    m_pne = memNew<CNoteExecutor>();
    // The interface has no part in this: the executor is set on the implementing object behind it.
    // The fixture keeps ownership of the executor and frees it in TearDown.
    static_cast<CMouseActionHandler *>(m_pi->goi_pgo)->mah_maeExecutor = m_pne;
  }
  // The handler goes before the executor it points to, and both go before the base fixture is torn
  // down.
  void TearDown() override {
    guiDestroyObject(m_pi);
    memDeleteObject(m_pne);
    CGuiTestFixture::TearDown();
  }
  IMouseActionHandler *m_pi = nullptr;
  CNoteExecutor *m_pne = nullptr;
};

constexpr MouseEventType LD = MET_LMOUSE_DOWN, LD2 = MET_LMOUSE_DOWN2X, LU = MET_LMOUSE_UP;
constexpr MouseEventType RD = MET_RMOUSE_DOWN, RU = MET_RMOUSE_UP;
constexpr MouseEventType MD = MET_MMOUSE_DOWN, MU = MET_MMOUSE_UP, MV = MET_MOUSE_MOVE;

TEST_F(MouseActions, SequencesGiveTheirGestures) {
  // There is one expected action per event, while the executor's list holds just the actions other
  // than MA_NONE, framed by "begin" and "end". With LD, RD, LU, RU the first press gives "begin",
  // the second press adds nothing, LU executes 1 while the right button is still held, and RU
  // executes 3 and then gives "end".
  struct Case {
    const char *strName;
    std::vector<MouseEventType> ametEvents;
    std::vector<MouseAction> amaExpected;
    std::vector<std::string> astrExecutor;
  };
  const Case acases[] = {
      {"click with a drag between", {LD, MV, LU}, {MA_NONE, MA_LMB_DRAG, MA_LMB_CLICK},
       {"begin", "execute 7", "execute 1", "end"}},
      {"every further move drags again", {LD, MV, MV, LU}, {MA_NONE, MA_LMB_DRAG, MA_LMB_DRAG, MA_LMB_CLICK},
       {"begin", "execute 7", "execute 7", "execute 1", "end"}},
      {"double click with a drag", {LD2, MV, LU}, {MA_NONE, MA_LMB_DRAG2X, MA_LMB_CLICK2X},
       {"begin", "execute 10", "execute 4", "end"}},
      {"up without down", {LU}, {MA_NONE}, {}},
      {"move with nothing held", {MV}, {MA_NONE}, {}},
      {"middle button", {MD, MV, MU}, {MA_NONE, MA_MMB_DRAG, MA_MMB_CLICK},
       {"begin", "execute 8", "execute 2", "end"}},
      {"the end waits for the last button", {LD, RD, LU, RU}, {MA_NONE, MA_NONE, MA_LMB_CLICK, MA_RMB_CLICK},
       {"begin", "execute 1", "execute 3", "end"}},
      {"a move drags the left button before the right", {RD, LD, MV, LU, MV, RU},
       {MA_NONE, MA_NONE, MA_LMB_DRAG, MA_LMB_CLICK, MA_RMB_DRAG, MA_RMB_CLICK},
       {"begin", "execute 7", "execute 1", "execute 9", "execute 3", "end"}},
      {"the wheel is no gesture", {MET_MOUSEWHEELUP, MET_MOUSE_PROBE}, {MA_NONE, MA_NONE}, {}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    // The cases share one handler and one executor, so the journal is emptied here. The check of
    // the capture mask at the bottom of the loop makes sure that no held button leaks into the
    // next case.
    m_pne->ne_astrCalls.clear();
    std::vector<MouseAction> ama;
    for (MouseEventType met : c.ametEvents) ama.push_back(m_pi->HandleMouseEvent(met));
    EXPECT_EQ(ama, c.amaExpected);
    EXPECT_EQ(m_pne->ne_astrCalls, c.astrExecutor);
    EXPECT_EQ(static_cast<CMouseActionHandler *>(m_pi->goi_pgo)->mah_ulMouseCapture, 0u);
  }
}

TEST_F(MouseActions, ResetForgetsTheHeldButtons) {
  EXPECT_EQ(m_pi->HandleMouseEvent(LD), MA_NONE);
  // The reset itself closes the span that the press opened, which is where "end" comes from. The
  // later move and release find no held button and give neither a drag nor a click.
  m_pi->Reset();
  EXPECT_EQ(m_pi->HandleMouseEvent(MV), MA_NONE);
  EXPECT_EQ(m_pi->HandleMouseEvent(LU), MA_NONE);
  EXPECT_EQ(m_pne->ne_astrCalls, (std::vector<std::string>{"begin", "end"}));
  // Without held buttons a reset tells the executor nothing.
  m_pi->Reset();
  EXPECT_EQ(m_pne->ne_astrCalls.size(), 2u);
}

TEST_F(MouseActions, AFreedExecutorIsSkipped) {
  // The handler still has its executor field set to the freed object. Events must give the same
  // actions as before, with no executor to hear them. Clearing m_pne keeps TearDown from freeing
  // the object a second time.
  memDeleteObject(m_pne);
  m_pne = nullptr;
  EXPECT_EQ(m_pi->HandleMouseEvent(LD), MA_NONE);
  EXPECT_EQ(m_pi->HandleMouseEvent(LU), MA_LMB_CLICK);
}

} // namespace
