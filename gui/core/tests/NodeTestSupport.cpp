/*
 * Builds and records the nodes the tests work on. Each overridden callback appends its node's name
 * and the call to one shared journal, then answers from fields the test has set, so a test
 * arranges answers first and compares journal entries afterwards. Size hints and named values live
 * in static maps that the layout reads through hooks installed at registration. The fixture
 * registers and empties this state before a test, hands out nodes, runs the layout queues on
 * request, and destroys the parentless nodes while the queues still exist.
 */
#include "gui/core/tests/NodeTestSupport.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/ObjectKinds.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/core/tests/CoreTestHelpers.h"

// gtnRegister passes this same name to mdRunRegistrations; the two must stay equal for the class
// below to be registered.
MD_MODULE("GuiNodeTest");

MD_BEGIN_CLASS(CGtNode, CGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

void NoteNode(CGtNode *pgn, const std::string &strWhat) {
  gtJournal().push_back(pgn->gtn_strName + ":" + strWhat);
}

CGuiObject *CreateNode() {
  return memNew<CGtNode>();
}
IGuiObject *CreateNodeInterface() {
  return memNew<IGuiNode>();
}

// Looks up with find, so asking about a node without a hint adds no entry to the map; nsh is left
// untouched when the answer is FALSE.
BOOL ReadSizeHint(CGuiNode *pgn, CGNodeSizeHint &nsh) {
  auto it = gtnSizeHints().find(pgn);
  if (it == gtnSizeHints().end()) return FALSE;
  nsh = it->second;
  return TRUE;
}

// Values are keyed by the identifier's text, the same key SetNamedValue writes, so a test can fill
// the map with plain strings.
BOOL GetNamedValue(IDENT id, FLOAT &f) {
  auto it = gtnNamedValues().find(id.ConstData());
  if (it == gtnNamedValues().end()) return FALSE;
  f = it->second;
  return TRUE;
}

void SetNamedValue(IDENT id, FLOAT f) {
  gtnNamedValues()[id.ConstData()] = f;
}

// The cast of the sender holds only for CGtNode, which is why gtnJournalEvents accepts no other
// node type.
INDEX JournalEvent(void *pContext, CGuiObject *pgoSender) {
  gtJournal().push_back(static_cast<CGtNode *>(pgoSender)->gtn_strName + ":" + static_cast<const char *>(pContext));
  return 0;
}

} // namespace

// The top edge moves by strip and border together. In a parent box (0, 0)-(100, 100), a strip of
// 20 leaves (0, 20)-(100, 100), and a border of 5 leaves (5, 5)-(95, 95).
void CGtNode::AdjustParentClientBox(Box2l &boxParentClient) {
  boxParentClient.y0 += gtn_slStrip;
  boxParentClient.x0 += gtn_slBorder;
  boxParentClient.y0 += gtn_slBorder;
  boxParentClient.x1 -= gtn_slBorder;
  boxParentClient.y1 -= gtn_slBorder;
}

// A non-client node ignores the rectangle it was created with. Under a 128 x 64 parent a strip of
// 8 gives (0, 0)-(128, 8), and a border alone gives (0, 0)-(128, 64); with both set, the strip
// decides the height.
Box2l CGtNode::CalculateBox() {
  if (!IsNonClient()) return CGuiNode::CalculateBox();
  // A strip across the top of the parent's box, or the whole box, in the parent's own frame.
  const Box2l boxParent = guiGetAbsoluteBox(guiGetParent(this));
  return {0, 0, boxParent.GetWidth(), gtn_slStrip != 0 ? gtn_slStrip : boxParent.GetHeight()};
}

Vector2l CGtNode::CalculateLogicalSize(const Box2l &boxClient) {
  // Only x is tested, so a test that sets a logical size must give both parts.
  if (gtn_vLogical.x < 0) return CGuiNode::CalculateLogicalSize(boxClient);
  return gtn_vLogical;
}

BOOL CGtNode::OnIdle() {
  NoteNode(this, "OnIdle");
  return FALSE;
}

std::string NameOf(const CMetaPointer &mp) {
  CGuiNode *pgn = guiCastToNode(mp);
  if (pgn == nullptr) return "none";
  // Test nodes may hang under the GUI's own root, which is no test node.
  if (!guiIsOfClass(pgn, CGtNode::mdGetStaticType())) return "other";
  return static_cast<CGtNode *>(pgn)->gtn_strName;
}

INDEX CGtNode::HandleMessage(IDENT idMessage) {
  // Returns before the plain note below, so a change of parent leaves one entry that carries both
  // names.
  if (idMessage == IDENT("Event.ParentChanged")) {
    NoteNode(this, std::string(idMessage.ConstData()) + " " + NameOf(guiGetCmdArgMetaPointer(0)) + ">" +
                       NameOf(guiGetCmdArgMetaPointer(1)));
    return 0;
  }
  NoteNode(this, idMessage.ConstData());
  // Argument 1 points to the sender's flag. It is written only to refuse, so a node that agrees
  // does not undo another's refusal.
  if (idMessage == IDENT("Message.AllowClose") && gtn_bRefusesClose) {
    *static_cast<BOOL *>(guiGetCmdArgMetaPointer(1).mp_pObject) = FALSE;
  }
  // Argument 0 points to a running priority; the boost is added to it, so what is already there is
  // kept.
  if (idMessage == IDENT("Message.BoostNodePriority")) {
    *static_cast<INDEX *>(guiGetCmdArgMetaPointer(0).mp_pObject) += gtn_iBoost;
  }
  return idMessage == IDENT("Message.Invalidate") ? gtn_iInvalidateAnswer : 0;
}

BOOL CGtNode::OnResized() {
  NoteNode(this, "OnResized");
  if (gtn_pgnQueueOnResize != nullptr) guiInvalidateNodeLayout(gtn_pgnQueueOnResize);
  return FALSE;
}

BOOL CGtNode::OnClose() {
  NoteNode(this, "OnClose");
  return gtn_bStays;
}

// Noted even without a colour, so paint order can be tested on a bare CDrawPort; the node then
// draws nothing itself.
BOOL CGtNode::OnPaint(CDrawPort *pdp) {
  NoteNode(this, "OnPaint");
  if (gtn_colFill != 0) {
    gfuBeginDrawPort(pdp, TRUE);
    gfuFillDrawPort(gtn_colFill);
    gfuPopDrawPort();
  }
  return FALSE;
}

BOOL CGtNode::OnMouse(MouseEventType, Vector2l &vPoint) {
  NoteNode(this, "OnMouse " + std::to_string(vPoint.x) + "," + std::to_string(vPoint.y));
  return gtn_bTakesMouse;
}

BOOL CGtNode::OnMouseNC(MouseEventType, Vector2l &vPoint) {
  NoteNode(this, "OnMouseNC " + std::to_string(vPoint.x) + "," + std::to_string(vPoint.y));
  return gtn_bTakesMouse;
}

void gtnRegister() {
  gtRegisterClasses();
  gtfRegisterMetadata();
  mdRunRegistrations("GuiNodeTest");
  guiRegisterObjectKind(IDENT("Test.Node"), IDENT(), &CreateNode, &CreateNodeInterface, &InitializeNothing, nullptr,
                        &ClassInitNothing);
  gncSetSizeHintReader(&ReadSizeHint);
  gncSetNamedValueHooks(&GetNamedValue, &SetNamedValue);
}

CGtNode *gtnCreate(const char *strName, CGuiNode *pgnParent, const CGNodeRect &rc) {
  IGuiObject *pgoi = guiCreateObject(IDENT("Test.Node"));
  if (pgoi == nullptr || !guiIsOfClass(pgoi, IGuiNode::mdGetStaticType())) return nullptr;
  guiInitializeObject(pgoi);
  CGtNode *pgn = static_cast<CGtNode *>(static_cast<IGuiNode *>(pgoi)->GetNode());
  // Named before pre-initialisation, so that entries journaled from there on carry the test's name
  // and not the default "node".
  pgn->gtn_strName = strName;
  guiPreInitializeNode(pgn);
  if (pgnParent != nullptr) guiSetParent(pgn, pgnParent);
  guiSetNodeIdent(pgn, IDENT(strName));
  guiSetRelativeRect(pgn, rc);
  guiInitializeNode(pgn);
  guiCompleteObject(pgoi);
  return pgn;
}

std::map<CGuiNode *, CGNodeSizeHint> &gtnSizeHints() {
  static std::map<CGuiNode *, CGNodeSizeHint> s_map;
  return s_map;
}

std::map<std::string, FLOAT> &gtnNamedValues() {
  static std::map<std::string, FLOAT> s_map;
  return s_map;
}

std::vector<std::string> gtnJournalWith(const std::string &strPrefix) {
  std::vector<std::string> astr;
  for (const std::string &str : gtJournal()) {
    if (str.compare(0, strPrefix.size(), strPrefix) == 0) astr.push_back(str);
  }
  return astr;
}

void CNodeTestFixture::SetUp() {
  CGuiTestFixture::SetUp();
  gtnRegister();
  gtJournal().clear();
  gtnSizeHints().clear();
  gtnNamedValues().clear();
  guiStartNodeQueues();
}

void CNodeTestFixture::TearDown() {
  // Handles are used because a test may have destroyed its root already: one that is gone or
  // terminating is skipped, not destroyed twice.
  for (const Handle<CGuiNode> &hgn : ntf_ahgnRoots) {
    CGuiNode *pgn = hgn.Get();
    if (pgn != nullptr && !CGuiObject::IsTerminating(pgn)) guiDestroyNode(pgn);
  }
  ntf_ahgnRoots.clear();
  guiDeleteDestroyedObjects();
  guiStopNodeQueues();
  // The keys are node pointers, which mean nothing once the nodes are deleted.
  gtnSizeHints().clear();
  CGuiTestFixture::TearDown();
}

CGtNode *CNodeTestFixture::Node(const char *strName, CGuiNode *pgnParent, const CGNodeRect &rc) {
  CGtNode *pgn = gtnCreate(strName, pgnParent, rc);
  if (pgnParent == nullptr) ntf_ahgnRoots.push_back(Handle<CGuiNode>(pgn));
  return pgn;
}

void CNodeTestFixture::RunQueues() {
  guiProcessResizeQueue();
  guiProcessReorderQueue();
  guiProcessInvalidations();
}

// Matches anywhere in the entry, so "OnMouse" also finds the "OnMouseNC" entries.
std::vector<std::string> gtnJournalContaining(const std::string &strPart) {
  std::vector<std::string> astr;
  for (const std::string &str : gtJournal()) {
    if (str.find(strPart) != std::string::npos) astr.push_back(str);
  }
  return astr;
}

void gtnJournalEvents(CGtNode *pgn, std::initializer_list<const char *> astrEvents) {
  for (const char *strEvent : astrEvents) {
    // The event's text is the context: string literals live for the whole run.
    guiSubscribeEvent(pgn, IDENT(strEvent), const_cast<char *>(strEvent), &JournalEvent);
  }
}
