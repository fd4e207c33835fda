#pragma once
// What the node tests share: a node class whose behaviour each test sets (colour, priority, preferred size,
// a non-client strip, answers to mouse, close and invalidation) and that writes what happens to it into the
// journal of GuiTestSupport.h, the kind it is created as, and size hints and named values kept by the test.

#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <initializer_list>
#include <map>
#include <string>

class CGtNode : public CGuiNode {
  MD_DECLARE_CLASS(CGtNode)
public:
  std::string gtn_strName = "node";
  COLOR gtn_colFill = 0;              // fills the content when not 0
  INDEX gtn_iPriority = 100000;
  Vector2l gtn_vPreferred = {-1, -1};
  SLONG gtn_slStrip = 0;              // not 0: a non-client strip this high off the parent's top
  SLONG gtn_slBorder = 0;             // not 0: a non-client border this wide round the parent's box
  Vector2l gtn_vLogical = {-1, -1};   // the logical size when set, else the client box's
  BOOL gtn_bTakesMouse = FALSE;       // OnMouse and OnMouseNC answer this
  BOOL gtn_bStays = FALSE;            // OnClose answers this
  INDEX gtn_iInvalidateAnswer = 0;
  BOOL gtn_bRefusesClose = FALSE;     // answers "Message.AllowClose" by clearing the flag
  INDEX gtn_iBoost = 0;               // added to the priority by "Message.BoostNodePriority"
  CGuiNode *gtn_pgnQueueOnResize = nullptr; // queued for resize from OnResized

  void AdjustParentClientBox(Box2l &boxParentClient) override;
  Box2l CalculateBox() override;
  INDEX GetPriority() override { return gtn_iPriority; }
  BOOL IsNonClient() override { return gtn_slStrip != 0 || gtn_slBorder != 0; }
  Vector2l CalculateLogicalSize(const Box2l &boxClient) override;
  BOOL OnIdle() override;
  Vector2l GetPreferredSize() override { return gtn_vPreferred; }
  INDEX HandleMessage(IDENT idMessage) override;
  BOOL OnResized() override;
  BOOL OnClose() override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  BOOL OnMouseNC(MouseEventType met, Vector2l &vPoint) override;
};

// Registers the classes and the kind "Test.Node" (once per process); installs the size-hint reader and the
// named values below.
void gtnRegister();
// A node made in the toolkit's order: created by kind, pre-initialised, attached, named, given its
// rectangle, initialised, completed.
CGtNode *gtnCreate(const char *strName, CGuiNode *pgnParent, const CGNodeRect &rc);
// Size hints by node, and named values, read by the layout through its hooks; a test clears them.
std::map<CGuiNode *, CGNodeSizeHint> &gtnSizeHints();
std::map<std::string, FLOAT> &gtnNamedValues();
// Entries of the journal that begin with a prefix, and entries that contain a text.
std::vector<std::string> gtnJournalWith(const std::string &strPrefix);
std::vector<std::string> gtnJournalContaining(const std::string &strPart);
// A simple callback that journals "<node>:<event>" for the node, and subscribes it for events.
void gtnJournalEvents(CGtNode *pgn, std::initializer_list<const char *> astrEvents);

// The GUI fixture with the node classes registered, the hooks' tables and the journal empty, and the layout
// queues started; the nodes a test made with Node are terminated and deleted when it ends.
class CNodeTestFixture : public CGuiTestFixture {
protected:
  void SetUp() override;
  void TearDown() override;
  // A node made by gtnCreate, remembered for the end of the test when it has no parent.
  CGtNode *Node(const char *strName, CGuiNode *pgnParent, const CGNodeRect &rc);
  // Empties the queues in the order the GUI does: resize, reorder, repaint.
  void RunQueues();

private:
  std::vector<Handle<CGuiNode>> ntf_ahgnRoots;
};
