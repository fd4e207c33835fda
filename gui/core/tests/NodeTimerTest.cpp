// Node timers: delivery of "Message.Timer" with the identifier, one identifier on two nodes, refusals, and
// the end of a node's timers with the node.

#include "gui/core/CommandArguments.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeTimers.h"
#include "gui/core/tests/NodeTestSupport.h"

namespace {

class NodeTimer : public CNodeTestFixture {
protected:
  void Tick(SQUAD sqMilliseconds) {
    AdvanceClock(sqMilliseconds);
    PumpMessages();
    guiStepGui(FALSE);
  }
  std::vector<std::string> &Fired() {
    static std::vector<std::string> s_astr;
    return s_astr;
  }
  void Watch(CGtNode *pgn) {
    guiSubscribeEvent(pgn, IDENT("Message.Timer"), &Fired(), [](void *pContext, CGuiObject *pgoSender) -> INDEX {
      static_cast<std::vector<std::string> *>(pContext)->push_back(static_cast<CGtNode *>(pgoSender)->gtn_strName +
                                                                   ":" + guiGetCmdArgString(0).ConstData());
      return 1;
    });
  }
};

TEST_F(NodeTimer, DeliversTheMessageToItsNodeAndEndsWithTheNode) {
  StartEngineGui(64, 64);
  Fired().clear();
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 64, 64));
  CGtNode *pgnA = Node("A", pgnRoot, CGNodeRect(0, 0, 10, 10));
  CGtNode *pgnB = Node("B", pgnRoot, CGNodeRect(10, 10, 20, 20));
  Watch(pgnA);
  Watch(pgnB);
  const INDEX ctBefore = guiCountTimers();
  // One identifier on two nodes: two timers.
  EXPECT_TRUE(guiStartNodeTimer(pgnA, 0.5f, IDENT("Timer.Blink")));
  EXPECT_TRUE(guiStartNodeTimer(pgnB, 0.3f, IDENT("Timer.Blink")));
  EXPECT_EQ(guiCountTimers(), ctBefore + 2);

  Tick(300); // B at 300 ms
  EXPECT_EQ(Fired(), (std::vector<std::string>{"B:Timer.Blink"}));
  Tick(200); // A at 500 ms, B next at 600 ms
  EXPECT_EQ(Fired(), (std::vector<std::string>{"B:Timer.Blink", "A:Timer.Blink"}));

  // B dies: its timer is stopped and deleted with it, A's runs on.
  guiDestroyNode(pgnB);
  guiDeleteDestroyedObjects();
  EXPECT_EQ(guiCountTimers(), ctBefore + 1);
  EXPECT_TRUE(guiIsNodeTimerRunning(pgnA, IDENT("Timer.Blink")));
  Fired().clear();
  Tick(500); // A at 1000 ms; B would have fired at 600 and 900 ms
  EXPECT_EQ(Fired(), (std::vector<std::string>{"A:Timer.Blink"}));

  guiStopNodeTimer(pgnA, IDENT("Timer.Blink"));
  EXPECT_EQ(guiCountTimers(), ctBefore);
  EXPECT_FALSE(guiIsNodeTimerRunning(pgnA, IDENT("Timer.Blink")));
  Fired().clear();
  Tick(1000);
  EXPECT_TRUE(Fired().empty());
}

TEST_F(NodeTimer, RefusalsChangeNothing) {
  StartEngineGui(64, 64);
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 64, 64));
  ASSERT_TRUE(guiStartNodeTimer(pgnRoot, 0.5f, IDENT("Timer.Blink")));
  const INDEX ctRunning = guiCountTimers();
  struct Case {
    const char *strName;
    CGuiNode *pgn;
    const char *strStart; // started when not null
    const char *strStop;  // stopped when not null
  };
  const Case acases[] = {
      {"the same identifier twice on a node", pgnRoot, "Timer.Blink", nullptr},
      {"a null node", nullptr, "Timer.Other", nullptr},
      {"stopping what does not run", pgnRoot, nullptr, "Timer.Other"},
      {"stopping on a null node", nullptr, nullptr, "Timer.Blink"},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    CCodeGuardWatch cgw;
    if (c.strStart != nullptr) {
      EXPECT_FALSE(guiStartNodeTimer(c.pgn, 0.5f, IDENT(c.strStart)));
    }
    if (c.strStop != nullptr) guiStopNodeTimer(c.pgn, IDENT(c.strStop));
    EXPECT_EQ(cgw.Count(), 1);
    EXPECT_EQ(guiCountTimers(), ctRunning);
    EXPECT_TRUE(guiIsNodeTimerRunning(pgnRoot, IDENT("Timer.Blink")));
  }
}

TEST_F(NodeTimer, NoTimerRunsWhileWindowless) {
  StartEngineGui(64, 64, TRUE);
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 64, 64));
  EXPECT_FALSE(guiStartNodeTimer(pgnRoot, 0.5f, IDENT("Timer.Blink")));
  EXPECT_FALSE(guiIsNodeTimerRunning(pgnRoot, IDENT("Timer.Blink")));
  EXPECT_EQ(guiCountTimers(), 0);
}

} // namespace
