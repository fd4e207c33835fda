// Node augments: attaching to nodes only, the order of detachment on destruction, finding by kind among
// augments of other classes, and the shared Find/Attach steps of every augment kind.

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/RootNode.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/tests/NodeTestSupport.h"
#include "gui/core/tests/CoreTestHelpers.h"

// SetUp passes this same name to mdRunRegistrations, so the two strings must stay equal for the
// classes below to be registered.
MD_MODULE("GuiAugmentTest");

namespace {
// The kind factories take no arguments, so a name for the next probe travels through this static:
// it is set first, and the constructor of CGtNodeAugment copies it.
std::string &NextName() {
  static std::string s_str = "aug";
  return s_str;
}
} // namespace

// Journals "<name>:OnAttachNode <node>", "<name>:OnDetachNode <node>" and its termination, noting whether
// it still had a node then.
class CGtNodeAugment : public CGNAugment {
  MD_DECLARE_CLASS(CGtNodeAugment)
public:
  std::string gna_strName;

  // The identifier is a default. Tests that attach a probe by hand overwrite it before attaching
  // when they need several kinds on one node.
  CGtNodeAugment() : gna_strName(NextName()) { goa_idIdentifier = IDENT("Augment.Probe"); }
  void OnAttachNode(CGuiNode *pgn) override {
    gtJournal().push_back(gna_strName + ":OnAttachNode " + static_cast<CGtNode *>(pgn)->gtn_strName);
  }
  // The extra text appears if the link to the node was cleared before the hook ran. An expected
  // entry without it therefore also proves the order: hook first, then forgetting the node.
  void OnDetachNode(CGuiNode *pgn) override {
    gtJournal().push_back(gna_strName + ":OnDetachNode " + static_cast<CGtNode *>(pgn)->gtn_strName +
                          (gna_pgnNode == pgn ? "" : " (node already forgotten)"));
  }
  // This is the opposite check to the one in OnDetachNode: by termination the node must already be
  // forgotten, otherwise the entry gets a suffix and the comparison fails.
  void OnTerminate() override {
    gtJournal().push_back(gna_strName + ":OnTerminate" + (gna_pgnNode == nullptr ? "" : " (still on a node)"));
  }
};

// It adds no members. Its own static type is what matters, since attaching and finding by kind are
// given that type and refuse an interface of another class.
class IGtProbeAugment : public IGNAugment {
  MD_DECLARE_CLASS(IGtProbeAugment)
};

MD_BEGIN_CLASS(CGtNodeAugment, CGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IGtProbeAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

CGuiObject *CreateProbe() { return memNew<CGtNodeAugment>(); }
IGuiObject *CreateProbeInterface() { return memNew<IGtProbeAugment>(); }
// A kind whose interface factory is wrong for its class.
IGuiObject *CreatePlainInterface() { return memNew<IGuiObject>(); }
// A kind whose object is an object augment, not a node augment.
CGuiObject *CreateObjectAugment() {
  // The name "plain" differs from the one AttachProbe sets, because this class does not read
  // NextName. Journal searches for the attached name therefore do not expect entries from this
  // object.
  return memNew<CGtAugment>("Augment.NotForNodes", "plain");
}
void StartNothing() {}

const IDENT idProbe("Augment.Probe");

class NodeAugment : public CNodeTestFixture {
protected:
  void SetUp() override {
    CNodeTestFixture::SetUp();
    // An augment made without AttachProbe is "aug" whatever name an earlier test's AttachProbe left.
    NextName() = "aug";
    mdRunRegistrations("GuiAugmentTest");
    // The three kinds share a base and differ in one factory at most: the probe kind has a
    // matching pair, the second has the wrong interface, the third the wrong object. A refusal can
    // thus be traced to a single cause.
    guiRegisterObjectKind(idProbe, IDENT("Augment.Base"), &CreateProbe, &CreateProbeInterface, &InitializeNothing,
                          nullptr, &StartNothing);
    guiRegisterObjectKind(IDENT("Augment.WrongInterface"), IDENT("Augment.Base"), &CreateProbe,
                          &CreatePlainInterface, &InitializeNothing, nullptr, &StartNothing);
    guiRegisterObjectKind(IDENT("Augment.NotForNodes"), IDENT("Augment.Base"), &CreateObjectAugment,
                          &CreateProbeInterface, &InitializeNothing, nullptr, &StartNothing);
  }

  // The kind's Attach as every augment kind writes it.
  static IGuiObject *AttachProbe(CGuiNode *pgn, const char *strName, IDENT idKind = idProbe) {
    // The name has to be set before the creation, because the probe's constructor reads it during
    // that call. A refused attach gives null and skips the completion step, and a name left here
    // would reach the next probe, which is why SetUp resets it.
    NextName() = strName;
    IGuiObject *pgoi = guiCreateAugmentOfKind(pgn, idKind, IGtProbeAugment::mdGetStaticType());
    if (pgoi != nullptr) guiCompleteObject(pgoi);
    return pgoi;
  }

  // The identifiers come in the order of the object's augment list, so comparing the result checks
  // order and absence of extras as well as presence.
  static std::vector<std::string> Identifiers(CGuiObject *pgo) {
    CStaticStackArray<CGuiObjectAugment *> apgoa;
    guiGetObjectAugments(pgo, apgoa);
    std::vector<std::string> astr;
    for (INDEX i = 0; i < apgoa.Count(); i++) astr.push_back(guiGetAugmentIdent(apgoa[i]).ConstData());
    return astr;
  }
};

TEST_F(NodeAugment, AttachesToNodesOnlyAndLearnsTheNodeBeforeItsHook) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtObject *pgtoOther = memNew<CGtObject>();
  // This object has an interface like any other GUI object but is not a node, which is the one
  // property the refusals below depend on.
  guiLinkObjectAndInterface(pgtoOther, memNew<IGtObject>());
  CGtNodeAugment *pgnaOnNode = memNew<CGtNodeAugment>();
  CGtNodeAugment *pgnaOnObject = memNew<CGtNodeAugment>();
  pgnaOnObject->gna_strName = "stray";

  CCodeGuardWatch cgw;
  guiAttachAugment(pgnRoot, pgnaOnNode);
  EXPECT_EQ(cgw.Count(), 0);
  // Two links are set by one attach: the node pointer of the node augment and the object pointer
  // of its base class. Both must name the same node.
  EXPECT_EQ(pgnaOnNode->gna_pgnNode, pgnRoot);
  EXPECT_EQ(pgnaOnNode->goa_pgoObject, pgnRoot);
  EXPECT_EQ(gtnJournalWith("aug"), (std::vector<std::string>{"aug:OnAttachNode root"}));

  // Refused before anything is linked: the object keeps no augment, the augment no owner and no node.
  guiAttachAugment(pgtoOther, pgnaOnObject);
  EXPECT_EQ(cgw.Count(), 1);
  EXPECT_EQ(pgnaOnObject->goa_pgoObject, nullptr);
  EXPECT_EQ(pgnaOnObject->gna_pgnNode, nullptr);
  EXPECT_TRUE(Identifiers(pgtoOther).empty());
  // Called directly with something that is no node, the hook is not reached either.
  pgnaOnObject->AttachTo(pgtoOther);
  pgnaOnObject->AttachTo(nullptr);
  pgnaOnObject->DetachFrom(pgtoOther);
  EXPECT_EQ(pgnaOnObject->gna_pgnNode, nullptr);
  EXPECT_EQ(gtnJournalWith("aug"), (std::vector<std::string>{"aug:OnAttachNode root"}));
  EXPECT_EQ(cgw.Count(), 3); // one per call site: AttachTo's and DetachFrom's

  // The refused augment has no owner that would take it along, and the other object was never part
  // of the node tree, so the test destroys both itself.
  CGuiObject::Destroy(pgtoOther);
  CGuiObject::Destroy(pgnaOnObject);
}

TEST_F(NodeAugment, DestroyingTheNodeDetachesAndTerminatesItsAugmentsLastToFirst) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnChild = Node("child", pgnRoot, CGNodeRect(0, 0, 10, 10));
  for (const char *strKind : {"Augment.A", "Augment.B", "Augment.C"}) {
    CGtNodeAugment *pgna = memNew<CGtNodeAugment>();
    pgna->goa_idIdentifier = IDENT(strKind);
    // Adding 8 skips the prefix "Augment.", so "Augment.B" gives the name "augB". All names keep
    // "aug" in front, which lets one journal search find the three of them.
    pgna->gna_strName = std::string("aug") + (strKind + 8);
    guiAttachAugment(pgnChild, pgna);
  }
  EXPECT_EQ(gtnJournalWith("aug"), (std::vector<std::string>{"augA:OnAttachNode child", "augB:OnAttachNode child",
                                                            "augC:OnAttachNode child"}));
  gtJournal().clear();
  // The root is destroyed, not the child that carries the augments, so the test also shows that
  // destruction reaches the augments of nodes further down.
  guiDestroyNode(pgnRoot);
  // Each augment is detached (its hook still sees its node), then terminated without a node.
  EXPECT_EQ(gtnJournalWith("aug"),
            (std::vector<std::string>{"augC:OnDetachNode child", "augC:OnTerminate", "augB:OnDetachNode child",
                                      "augB:OnTerminate", "augA:OnDetachNode child", "augA:OnTerminate"}));
}

TEST_F(NodeAugment, FindTakesTheFirstOfTheKindWhenItIsANodeAugment) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  CGtNode *pgnBare = Node("bare", pgnRoot, CGNodeRect(0, 0, 10, 10));
  // The plain augment is attached first, so it stands ahead of the probe in the list. The
  // node-level functions must pass over it to reach the probe.
  CGtAugment *pgtaPlain = memNew<CGtAugment>("Augment.Plain", "plain");
  guiAttachAugment(pgnRoot, pgtaPlain);
  IGuiObject *pgoiProbe = AttachProbe(pgnRoot, "probe");
  ASSERT_NE(pgoiProbe, nullptr);
  CGNAugment *pgnaProbe = IGNAugment::GetAugment(pgoiProbe);
  ASSERT_NE(pgnaProbe, nullptr);

  struct Case {
    const char *strName;
    CGuiNode *pgn;
    const char *strKind;
    CGNAugment *pgnaFound;
    IGuiObject *pgoiFound;
  };
  const Case acases[] = {
      {"a node augment of the kind", pgnRoot, "Augment.Probe", pgnaProbe, pgoiProbe},
      {"an object augment is not a node augment", pgnRoot, "Augment.Plain", nullptr, nullptr},
      {"a kind the node lacks", pgnRoot, "Augment.Cursor", nullptr, nullptr},
      {"another node's kind", pgnBare, "Augment.Probe", nullptr, nullptr},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    // Both lookups must agree in each case: the first gives the augment object, the second its
    // interface, checked against the type passed in. Where one finds nothing, the other gives null
    // too.
    EXPECT_EQ(guiFindAugment(c.pgn, IDENT(c.strKind)), c.pgnaFound);
    EXPECT_EQ(guiFindAugmentOfKind(c.pgn, IDENT(c.strKind), IGtProbeAugment::mdGetStaticType()), c.pgoiFound);
  }
  // The object augment is still there for the object-level lookup.
  EXPECT_EQ(guiFindObjectAugment(pgnRoot, IDENT("Augment.Plain")), pgtaPlain);
  // The interface must be of the kind asked for.
  EXPECT_EQ(guiFindAugmentOfKind(pgnRoot, idProbe, IGtObject::mdGetStaticType()), nullptr);
  // Finding created nothing.
  EXPECT_EQ(Identifiers(pgnRoot), (std::vector<std::string>{"Augment.Plain", "Augment.Probe"}));
  EXPECT_TRUE(Identifiers(pgnBare).empty());

  CStaticStackArray<CGNAugment *> apgna;
  guiGetNodeAugments(pgnRoot, apgna);
  ASSERT_EQ(apgna.Count(), 1);
  EXPECT_EQ(apgna[0], pgnaProbe);

  CCodeGuardWatch cgw;
  EXPECT_EQ(guiFindAugment(nullptr, idProbe), nullptr);
  // A null node is reported and the array is left as it was: the one entry from the call above is
  // still there. The two reports are one from each function.
  guiGetNodeAugments(nullptr, apgna);
  EXPECT_EQ(apgna.Count(), 1);
  EXPECT_EQ(cgw.Count(), 2);
}

TEST_F(NodeAugment, AttachByKindRefusesWhatItCannotServeAndLeavesTheNodeAsItWas) {
  struct Case {
    const char *strName;
    BOOL bNullNode;
    const char *strKind;
    BOOL bAttaches;
    std::vector<std::string> astrAfter; // the node's augments afterwards
    std::vector<std::string> astrJournal;
    INDEX ctReports;
  };
  const Case acases[] = {
      {"the first of the kind", FALSE, "Augment.Probe", TRUE, {"Augment.Other", "Augment.Probe"},
       {"new:OnAttachNode root"}, 0},
      {"a null node", TRUE, "Augment.Probe", FALSE, {"Augment.Other"}, {}, 1},
      {"an unknown kind", FALSE, "Augment.Unknown", FALSE, {"Augment.Other"}, {}, 2},
      {"an interface of the wrong class", FALSE, "Augment.WrongInterface", FALSE, {"Augment.Other"},
       {"new:OnTerminate"}, 1},
      {"an object that is no node augment", FALSE, "Augment.NotForNodes", FALSE, {"Augment.Other"}, {}, 1},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
    // An unrelated augment is already on the node, so a refusal has something it could damage: the
    // list must still hold exactly this one afterwards.
    CGtNodeAugment *pgnaOther = memNew<CGtNodeAugment>();
    pgnaOther->goa_idIdentifier = IDENT("Augment.Other");
    guiAttachAugment(pgnRoot, pgnaOther);
    gtJournal().clear();
    // The comparison uses the difference from this count, so objects already waiting for deletion
    // do not matter.
    const INDEX ctDestroyedBefore = guiGetDestroyedObjectCount();

    CCodeGuardWatch cgw;
    IGuiObject *pgoi = AttachProbe(c.bNullNode ? nullptr : pgnRoot, "new", IDENT(c.strKind));
    EXPECT_EQ(pgoi != nullptr, bool(c.bAttaches));
    EXPECT_EQ(cgw.Count(), c.ctReports);
    EXPECT_EQ(Identifiers(pgnRoot), c.astrAfter);
    // For the wrong interface the journal holds a termination and no attachment: the probe was
    // created, then given up before it ever reached the node. The missing suffix on that entry
    // confirms that it had no node.
    EXPECT_EQ(gtnJournalWith("new"), c.astrJournal);
    // What a refused attach created is queued for deletion, not left behind.
    const BOOL bCreated = std::string(c.strKind) == "Augment.WrongInterface" ||
                          std::string(c.strKind) == "Augment.NotForNodes";
    // A null node or an unknown kind fails before the factory has made anything, so nothing is
    // queued. The two kinds with a wrong factory fail after the creation and leave one destroyed
    // object. The successful attach destroys nothing.
    EXPECT_EQ(guiGetDestroyedObjectCount() - ctDestroyedBefore, bCreated ? 1 : 0);
    if (pgoi != nullptr) {
      EXPECT_EQ(IGNAugment::GetNode(pgoi), pgnRoot);
      EXPECT_STREQ(IGuiObjectAugment::GetIdentifier(pgoi).ConstData(), "Augment.Probe");
    }
    // Each case builds its own root, so the node and its augments are removed and the queue
    // emptied before the next one starts.
    guiDestroyNode(pgnRoot);
    guiDeleteDestroyedObjects();
  }
}

TEST_F(NodeAugment, ASecondAttachOfAKindIsRefusedAndTheFirstStaysAsItWas) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  IGuiObject *pgoiFirst = AttachProbe(pgnRoot, "first");
  ASSERT_NE(pgoiFirst, nullptr);
  gtJournal().clear();
  CCodeGuardWatch cgw;
  EXPECT_EQ(AttachProbe(pgnRoot, "second"), nullptr);
  EXPECT_EQ(cgw.Count(), 1);
  // A probe that was created and then given up would have left "second:OnTerminate", as the wrong
  // interface does in the test above. An empty result means that the refusal comes without such a
  // termination.
  EXPECT_TRUE(gtnJournalWith("second").empty());
  EXPECT_TRUE(gtnJournalWith("first").empty());
  EXPECT_EQ(Identifiers(pgnRoot), (std::vector<std::string>{"Augment.Probe"}));
  EXPECT_EQ(guiFindAugmentOfKind(pgnRoot, idProbe, IGtProbeAugment::mdGetStaticType()), pgoiFirst);
  EXPECT_EQ(IGNAugment::GetNode(pgoiFirst), pgnRoot);
}

TEST_F(NodeAugment, InterfaceQueriesAnswerNeutrallyForObjectsThatAreNoAugments) {
  CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 100));
  IGuiObject *pgoiNode = CGuiObject::GetInterface(pgnRoot);
  CCodeGuardWatch cgw;
  EXPECT_TRUE(IGuiObjectAugment::GetIdentifier(pgoiNode).IsEmpty());
  EXPECT_TRUE(IGuiObjectAugment::GetIdentifier(nullptr).IsEmpty());
  EXPECT_EQ(cgw.Count(), 1); // one call site
  // An interface of another class is an ordinary question with a null answer. The four queries
  // from here on raise the total by one report, from 1 to 2.
  EXPECT_EQ(IGNAugment::GetAugment(pgoiNode), nullptr);
  EXPECT_EQ(IGNAugment::GetNode(pgoiNode), nullptr);
  EXPECT_EQ(IGNAugment::GetNode(nullptr), nullptr);
  EXPECT_EQ(CGNAugment::GetNode(nullptr), nullptr);
  EXPECT_EQ(cgw.Count(), 2);
  EXPECT_TRUE(guiGetAugmentIdent(nullptr).IsEmpty());
  EXPECT_EQ(cgw.Count(), 3);
}

} // namespace

namespace {

class LegacyBox : public CNodeTestFixture {};

TEST_F(LegacyBox, TheInterfaceLaysTheNodeOutFromOldEncodedValues) {
  struct Case {
    const char *strName;
    SLONG asl[4];
    Box2l boxExpected; // within the 100 x 50 parent
  };
  // In the second case 895000 is 5000 below 900000, so the top is half of the parent's height: 0.5
  // * 50 = 25. The right side is 100 - 20 = 80, and 900000 itself puts the bottom at 50.
  const Case acases[] = {
      {"fixed values", {10, 5, 60, 45}, {10, 5, 60, 45}},
      // Top at the half (ratio 1 - 5000 * 0.0001), right 20 from the far edge, bottom at the far edge.
      {"ratio and glued values", {10, 895000, 299980, 900000}, {10, 25, 80, 50}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    CGtNode *pgnRoot = Node("root", nullptr, CGNodeRect(0, 0, 100, 50));
    CGtNode *pgnChild = Node("child", pgnRoot, CGNodeRect(0, 0, 1, 1));
    IGuiNode *pgniChild = static_cast<IGuiNode *>(CGuiObject::GetInterface(pgnChild));
    pgniChild->SetRelativeBoxLegacy(c.asl[0], c.asl[1], c.asl[2], c.asl[3]);
    RunQueues();
    // The sides are compared as distances from the parent's corner. The parent starts at (0, 0)
    // here, so these equal the child's own box.
    const Box2l boxParent = guiGetAbsoluteBox(pgnRoot);
    const Box2l boxChild = guiGetAbsoluteBox(pgnChild);
    EXPECT_EQ(boxChild.x0 - boxParent.x0, c.boxExpected.x0);
    EXPECT_EQ(boxChild.y0 - boxParent.y0, c.boxExpected.y0);
    EXPECT_EQ(boxChild.x1 - boxParent.x0, c.boxExpected.x1);
    EXPECT_EQ(boxChild.y1 - boxParent.y0, c.boxExpected.y1);
    guiDestroyNode(pgnRoot);
  }
  CCodeGuardWatch cgw;
  // Without a node there is nothing to lay out: the call reports once and returns.
  guiSetRelativeBoxLegacy(nullptr, 0, 0, 900000, 900000);
  EXPECT_EQ(cgw.Count(), 1);
}

} // namespace

namespace {

class MouseOverNode : public CNodeTestFixture {};

TEST_F(MouseOverNode, TheMouseIsOverAShownNodeInsideItsBoxEdgesIncluded) {
  StartEngineGui(64, 64);
  IPlainNode *piOver = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{10, 10, 30, 30}), IDENT("Over"));
  ASSERT_NE(piOver, nullptr);
  CGuiNode *pgn = piOver->GetNode();
  // The new node has to be laid out before positions are tested against it, so the GUI is stepped
  // first and the root's box is read afterwards.
  StepUntilIdle();
  const Box2l boxRoot = guiGetAbsoluteBox(guiGetRootNode());
  struct Case {
    const char *strName;
    PIX x, y;
    BOOL bHidden;
    BOOL bOver;
  };
  // The box runs from 10 to 30, and 30 still counts as inside while 31 does not. This differs from
  // a half-open box, which would end at 29.
  const Case acases[] = {
      {"the top left corner", 10, 10, FALSE, TRUE},
      {"the bottom right corner", 30, 30, FALSE, TRUE},
      {"inside", 20, 15, FALSE, TRUE},
      {"right of it", 31, 20, FALSE, FALSE},
      {"above it", 20, 9, FALSE, FALSE},
      {"inside but hidden", 20, 20, TRUE, FALSE},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    // The cases share one node, so it is shown again after the check. The hidden case uses a point
    // well inside the box, which leaves the hiding as the only reason for the miss.
    if (c.bHidden) guiHideNode(pgn);
    // The points in the table are relative to the root node, and its corner is added to get the
    // position that is injected.
    InjectMouseMove(PIX(boxRoot.x0) + c.x, PIX(boxRoot.y0) + c.y);
    EXPECT_EQ(guiIsMouseOverNode(pgn), c.bOver);
    if (c.bHidden) guiShowNode(pgn);
  }
  CCodeGuardWatch cgw;
  EXPECT_FALSE(guiIsMouseOverNode(nullptr));
  EXPECT_EQ(cgw.Count(), 1);
}

// A node inside another has its box in its parent's coordinates; the mouse is over it where it lies on the
// desktop: at (10, 10) plus (4, 6), 8 by 8 pixels.
TEST_F(MouseOverNode, ANestedNodeIsHitWhereItLiesNotWhereItsOwnBoxSays) {
  StartEngineGui(64, 64);
  CGuiNode *pgnOuter =
      guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{10, 10, 40, 40}), IDENT("Outer"))->GetNode();
  CGuiNode *pgnInner = guiCreatePlainNode(pgnOuter, CGNodeRect(Box2l{4, 6, 12, 14}), IDENT("Inner"))->GetNode();
  StepUntilIdle();
  const Box2l boxRoot = guiGetAbsoluteBox(guiGetRootNode());
  struct Case {
    PIX x, y;
    BOOL bOver;
  };
  // On the desktop the inner box spans (14, 16) to (22, 24), edges included. The points (13, 16)
  // and (22, 25) miss by one pixel. The point (5, 7) lies inside the numbers of the node's own
  // box, 4 to 12 and 6 to 14, so it would be a hit if the parent's position were not added.
  const Case acases[] = {{14, 16, TRUE}, {22, 24, TRUE}, {18, 20, TRUE}, {13, 16, FALSE}, {22, 25, FALSE}, {5, 7, FALSE}};
  for (const Case &c : acases) {
    InjectMouseMove(PIX(boxRoot.x0) + c.x, PIX(boxRoot.y0) + c.y);
    EXPECT_EQ(guiIsMouseOverNode(pgnInner), c.bOver) << c.x << ", " << c.y;
  }
}

} // namespace
