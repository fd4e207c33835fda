// The mouse hidden and shown again where it was and recentred in the work panel, the render state GUI drawing
// starts from, the wait cursor guard on the program-wide cursor stack, the hovered control, the stack of
// current documents, the current view and the document target, textures and resource actions.

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/platform/Cursor.h"
#include "core/resources/Resource.h"
#include "core/testing/LogWatch.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureService.h"
#include "gui/testing/TestFont.h"
#include "gui/core/ActionJournal.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/RootNode.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/core/tests/CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A node class of its own, so that documents are told apart from the other nodes only by the installed class.
class CJournalingDocument : public CGuiNode {
  MD_DECLARE_CLASS(CJournalingDocument)
};

MD_MODULE("GuiEnvironmentTest");

MD_BEGIN_CLASS(CJournalingDocument, CGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

class GuiEnvironment : public CGuiTestFixture {};

TEST_F(GuiEnvironment, TheMouseComesBackWhereItWasHidden) {
  StartEngineGui(64, 64);
  sysShowCursor();
  guiSetMousePosition(Vector2l{10, 20});
  guiHideMouse();
  EXPECT_FALSE(sysIsCursorShown());
  EXPECT_EQ(guiGetSavedMousePosition(), (Vector2l{10, 20}));
  // A drag moves the hidden cursor; hiding it again must not forget where the user left it.
  guiSetMousePosition(Vector2l{50, 40});
  guiHideMouse();
  EXPECT_EQ(guiGetSavedMousePosition(), (Vector2l{10, 20}));
  guiShowMouse();
  EXPECT_TRUE(sysIsCursorShown());
  EXPECT_EQ(guiGetMousePosition(), (Vector2l{10, 20}));
  // Showing a shown cursor leaves it where it is.
  guiSetMousePosition(Vector2l{30, 31});
  guiShowMouse();
  EXPECT_EQ(guiGetMousePosition(), (Vector2l{30, 31}));
}

std::vector<std::string> &RenderCalls() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

TEST(GuiRenderState, SetsTheStateInOrderThroughTheFunctionTable) {
  const GfxFunctionTable gftSaved = gfxFunctionTable;
  GfxFunctionTable &t = gfxFunctionTable;
  RenderCalls().clear();
  t.gfxBlendFunc = [](GfxBlend eSrc, GfxBlend eDst) {
    RenderCalls().push_back("blend " + std::to_string(INDEX(eSrc)) + " " + std::to_string(INDEX(eDst)));
  };
  t.gfxDisableBlend = [] { RenderCalls().push_back("no blend"); };
  t.gfxDisableAlphaTest = [] { RenderCalls().push_back("no alpha test"); };
  t.gfxDisableDepthWrite = [] { RenderCalls().push_back("no depth write"); };
  t.gfxDisableDepthTest = [] { RenderCalls().push_back("no depth test"); };
  t.gfxCullFace = [](GfxPolyFace e) { RenderCalls().push_back("cull " + std::to_string(INDEX(e))); };
  t.gfxFrontFace = [](GfxPolyFace e) { RenderCalls().push_back("front " + std::to_string(INDEX(e))); };
  guiSetGuiRenderState();
  gfxFunctionTable = gftSaved;
  // GFX_SRC_ALPHA 26, GFX_INV_SRC_ALPHA 27, GFX_BACK 62, GFX_CCW 64.
  const std::vector<std::string> astrExpected = {"blend 26 27",   "no blend", "no alpha test", "no depth write",
                                                 "no depth test", "cull 62",  "front 64"};
  EXPECT_EQ(RenderCalls(), astrExpected);
}

std::string Chosen() { return guiChooseCursor().ConstData(); }

TEST_F(GuiEnvironment, TheWaitCursorGuardOwnsOnlyItsOwnEntry) {
  StartEngineGui(64, 64);
  const std::string strBefore = Chosen();
  ASSERT_NE(strBefore, "Cursor.Wait");
  {
    CWaitCursorGuard wcgOuter;
    EXPECT_TRUE(wcgOuter.IsActive());
    EXPECT_EQ(Chosen(), "Cursor.Wait");
    {
      CWaitCursorGuard wcgInner;
      wcgInner.End();
      EXPECT_FALSE(wcgInner.IsActive());
      // A second end is refused: it must not take the outer guard's entry.
      wcgInner.End();
      EXPECT_EQ(Chosen(), "Cursor.Wait");
      wcgInner.Begin();
      EXPECT_TRUE(wcgInner.IsActive());
      wcgInner.Begin(); // refused: one entry per guard
    }
    // The inner guard's destructor removed its one entry; the outer one still shows.
    EXPECT_EQ(Chosen(), "Cursor.Wait");
    wcgOuter.End();
    EXPECT_EQ(Chosen(), strBefore);
    wcgOuter.Begin();
    EXPECT_EQ(Chosen(), "Cursor.Wait");
  }
  EXPECT_EQ(Chosen(), strBefore);
}

// A document panel that writes what it is told into a shared journal.
std::vector<std::string> &DocumentJournal() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

// The document class and calls that the core learns from the hooks, as the editor installs its own.
void NoteBecomeCurrent(CGuiNode *pgn) { DocumentJournal().push_back(guiGetNodeIdent(pgn).ConstData() + std::string("+")); }
void NoteCeaseCurrent(CGuiNode *pgn) { DocumentJournal().push_back(guiGetNodeIdent(pgn).ConstData() + std::string("-")); }
void NoteSuspend(CGuiNode *pgn) { DocumentJournal().push_back(guiGetNodeIdent(pgn).ConstData() + std::string(" suspend")); }
void NoteResume(CGuiNode *pgn) { DocumentJournal().push_back(guiGetNodeIdent(pgn).ConstData() + std::string(" resume")); }

CGuiObject *CreateDocument() { return memNew<CJournalingDocument>(); }
IGuiObject *CreateDocumentInterface() { return memNew<IGuiNode>(); }
CGuiObject *CreateControlNode() { return memNew<CPlainNode>(); }
IGuiObject *CreateControlInterface() {
  return memNew<IBaseControl>();
}

// The readers that the layers above the core install, answered by the test.
CGuiNode *&ActiveDocumentNode() {
  static CGuiNode *s_pgn = nullptr;
  return s_pgn;
}
CGuiNode *&HoveredNode() {
  static CGuiNode *s_pgn = nullptr;
  return s_pgn;
}
CGuiNode *&WorkPanelNode() {
  static CGuiNode *s_pgn = nullptr;
  return s_pgn;
}
CGuiNode *ReadActiveNode(IDENT idGroup) {
  return idGroup == IDENT("ActivationGroup.ActiveDocument") ? ActiveDocumentNode() : nullptr;
}
CGuiNode *ReadHoveredNode() { return HoveredNode(); }
CGuiNode *ReadWorkPanelNode() { return WorkPanelNode(); }

class GuiEnvironmentNodes : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(512, 512);
    static BOOL s_bRegistered = FALSE;
    if (!s_bRegistered) {
      guiRegisterObjectKind(IDENT("Test.Document"), IDENT(), &CreateDocument, &CreateDocumentInterface,
                            &InitializeNothing, nullptr, &ClassInitNothing);
      guiRegisterObjectKind(IDENT("Test.Control"), IDENT(), &CreateControlNode, &CreateControlInterface,
                            &InitializeNothing, nullptr, &ClassInitNothing);
      mdRunRegistrations("GuiEnvironmentTest");
      s_bRegistered = TRUE;
    }
    CDocumentHooks dh;
    dh.dh_pdtNodeClass = CJournalingDocument::mdGetStaticType();
    dh.dh_pfBecomeCurrent = &NoteBecomeCurrent;
    dh.dh_pfCeaseCurrent = &NoteCeaseCurrent;
    dh.dh_pfSuspendEditor = &NoteSuspend;
    dh.dh_pfResumeEditor = &NoteResume;
    gen_dhOld = guiSetDocumentHooks(dh);
    ActiveDocumentNode() = HoveredNode() = WorkPanelNode() = nullptr;
    gen_pfOldActive = guiSetActiveNodeReader(&ReadActiveNode);
    gen_pfOldHovered = guiSetHoveredNodeReader(&ReadHoveredNode);
    gen_pfOldWorkPanel = guiSetWorkPanelNodeReader(&ReadWorkPanelNode);
    DocumentJournal().clear();
  }
  void TearDown() override {
    guiSetActiveNodeReader(gen_pfOldActive);
    guiSetHoveredNodeReader(gen_pfOldHovered);
    guiSetWorkPanelNodeReader(gen_pfOldWorkPanel);
    guiSetDocumentHooks(gen_dhOld);
    CGuiTestFixture::TearDown();
  }
  // A node of the kind under the root, named, at a box in root coordinates.
  static CGuiNode *Make(const char *strKind, const char *strName, const Box2l &box) {
    IGuiObject *pgoi = guiCreateObject(IDENT(strKind));
    guiInitializeObject(pgoi);
    CGuiNode *pgn = static_cast<IGuiNode *>(pgoi)->GetNode();
    guiPreInitializeNode(pgn);
    guiSetParent(pgn, guiGetRootNode());
    guiSetNodeIdent(pgn, IDENT(strName));
    guiSetRelativeBox(pgn, box);
    guiInitializeNode(pgn);
    guiCompleteObject(pgoi);
    return pgn;
  }
  static CGuiNode *Document(const char *strName) { return Make("Test.Document", strName, Box2l{0, 0, 10, 10}); }

  FGetActiveNode gen_pfOldActive = nullptr;
  FGetGuiNode gen_pfOldHovered = nullptr;
  FGetGuiNode gen_pfOldWorkPanel = nullptr;
  CDocumentHooks gen_dhOld;
};

TEST_F(GuiEnvironmentNodes, TheMouseIsRecentredWithinThirtyFivePixelsOfTheWorkPanelsEdges) {
  // Without a work panel the position is what it is.
  guiSetMousePosition(Vector2l{3, 4});
  EXPECT_EQ(guiGetRecenteredMousePosition(), (Vector2l{3, 4}));

  // A panel 201 by 201 at (100, 50): its centre is (100 + 100, 50 + 100).
  WorkPanelNode() = Make("Test.Document", "Panel", Box2l{100, 50, 301, 251});
  ASSERT_EQ(guiGetAbsoluteBox(WorkPanelNode()), (Box2l{100, 50, 301, 251}));
  struct Case {
    Vector2l vMouse;
    Vector2l vExpected;
  };
  const Vector2l vCentre{200, 150};
  const Case acase[] = {
      {{134, 150}, vCentre},    {{135, 150}, {135, 150}}, // left edge: 34 inside recentres, 35 does not
      {{200, 84}, vCentre},     {{200, 85}, {200, 85}},   // top
      {{267, 150}, vCentre},    {{266, 150}, {266, 150}}, // right: 301 - 266 = 35
      {{200, 217}, vCentre},    {{200, 216}, {200, 216}}, // bottom: 251 - 216 = 35
      {{10, 10}, vCentre},      {{400, 400}, vCentre},    // outside
  };
  for (const Case &c : acase) {
    guiSetMousePosition(c.vMouse);
    EXPECT_EQ(guiGetRecenteredMousePosition(), c.vExpected) << c.vMouse.x << "," << c.vMouse.y;
    EXPECT_EQ(guiGetMousePosition(), c.vExpected) << c.vMouse.x << "," << c.vMouse.y;
  }
}

TEST_F(GuiEnvironmentNodes, ABoxIsCentredInTheWorkPanelBeforeTheRoot) {
  WorkPanelNode() = Make("Test.Document", "Panel", Box2l{10, 20, 111, 60});
  Box2l box;
  guiGetCenteredBox(box, 50, 20);
  // 101 - 50 = 51: 25 on each side, so the box is 51 wide; 40 - 20 = 20: 10 above and below.
  EXPECT_EQ(box, (Box2l{35, 30, 86, 50}));
}

TEST_F(GuiEnvironmentNodes, TheHoveredNodeCountsOnlyWhenItIsAControl) {
  CGuiNode *pgnControl = Make("Test.Control", "Control", Box2l{0, 0, 10, 10});
  CGuiNode *pgnDocument = Make("Test.Document", "Document", Box2l{0, 0, 10, 10});
  struct Case {
    CGuiNode *pgnHovered;
    CGuiNode *pgnExpected;
  };
  const Case acase[] = {{nullptr, nullptr}, {pgnControl, pgnControl}, {pgnDocument, nullptr}};
  for (const Case &c : acase) {
    HoveredNode() = c.pgnHovered;
    EXPECT_EQ(guiGetHoveredControl(), c.pgnExpected);
  }
}

TEST_F(GuiEnvironmentNodes, TheCurrentDocumentChangesOnlyWhenTheStackChangesIt) {
  CGuiNode *pdpA = Document("A");
  CGuiNode *pdpB = Document("B");
  CGuiNode *pdpC = Document("C");
  ActiveDocumentNode() = pdpA;
  ASSERT_EQ(guiGetActiveDocumentNode(), pdpA);
  // A node that is no document panel is not the active document.
  ActiveDocumentNode() = Make("Test.Control", "Control", Box2l{0, 0, 10, 10});
  EXPECT_EQ(guiGetActiveDocumentNode(), nullptr);
  ActiveDocumentNode() = pdpA;

  enum Op { PUSH, POP };
  struct Step {
    Op op;
    CGuiNode *pdp;
    std::vector<std::string> astrCalls;
    CGuiNode *pdpCurrent;
  };
  const Step astep[] = {
      {PUSH, pdpA, {}, pdpA},           // the active document on an empty stack: nobody is told
      {POP, pdpA, {}, pdpA},            // and popped again: nothing either
      {PUSH, pdpB, {"A-", "B+"}, pdpB}, // over the active document
      {PUSH, pdpB, {}, pdpB},           // the same again
      {PUSH, pdpC, {"B-", "C+"}, pdpC},
      {POP, pdpC, {"C-", "B+"}, pdpB},
      {POP, pdpB, {}, pdpB},            // the entry below is B as well
      {POP, pdpB, {"B-", "A+"}, pdpA},  // back to the active document
      {POP, pdpA, {}, pdpA},            // a pop without its push is refused
  };
  for (INDEX i = 0; i < INDEX(sizeof(astep) / sizeof(astep[0])); i++) {
    const Step &s = astep[i];
    DocumentJournal().clear();
    if (s.op == PUSH) guiPushActiveDocument(s.pdp);
    else guiPopActiveDocument(s.pdp);
    EXPECT_EQ(DocumentJournal(), s.astrCalls) << "step " << i;
    EXPECT_EQ(guiGetCurrentDocumentNode(), s.pdpCurrent) << "step " << i;
  }
}

TEST_F(GuiEnvironmentNodes, ADocumentDestroyedOnTheStackIsNoLongerCurrent) {
  CGuiNode *pdpA = Document("A");
  CGuiNode *pdpB = Document("B");
  ActiveDocumentNode() = pdpA;
  guiPushActiveDocument(pdpB);
  guiDestroyNode(pdpB);
  guiDeleteDestroyedObjects();
  EXPECT_EQ(guiGetCurrentDocumentNode(), nullptr);
  DocumentJournal().clear();
  // Popping the stale entry tells only the document below.
  guiPopActiveDocument(nullptr);
  EXPECT_EQ(DocumentJournal(), (std::vector<std::string>{"A+"}));
  EXPECT_EQ(guiGetCurrentDocumentNode(), pdpA);
}

// The journal watch once saw a change and drew nothing: an undone edit stayed on screen until something else
// repainted the document.
TEST_F(GuiEnvironmentNodes, AJournalChangeQueuesARepaintOfTheActiveDocumentOnly) {
  CGuiNode *pdpA = Document("A");
  CGuiNode *pdpB = Document("B");
  ActiveDocumentNode() = pdpA;
  StepUntilIdle();
  const auto Queued = [](CGuiNode *pgn) { return (pgn->gn_pgnp->gnp_ulFlags & GNF_QUEUED_INV) != 0; };
  ASSERT_FALSE(Queued(pdpA));
  guiRunIdleCallbacks(); // no change since the last pass
  EXPECT_FALSE(Queued(pdpA));
  guiBeginJournalAction();
  guiAddNullJournalEntry();
  guiEndJournalAction("Edit", 0);
  guiRunIdleCallbacks();
  EXPECT_TRUE(Queued(pdpA));
  EXPECT_FALSE(Queued(pdpB));
  // Without an active document a change draws nothing and is still taken as seen.
  StepUntilIdle();
  ActiveDocumentNode() = nullptr;
  guiBeginJournalAction();
  guiAddNullJournalEntry();
  guiEndJournalAction("Edit", 0);
  guiRunIdleCallbacks();
  ActiveDocumentNode() = pdpB;
  guiRunIdleCallbacks();
  EXPECT_FALSE(Queued(pdpB));
}

TEST_F(GuiEnvironmentNodes, OnlyNodesOfTheInstalledClassAreDocumentsAndReachTheirCalls) {
  CGuiNode *pgnDocument = Document("Doc");
  CGuiNode *pgnControl = Make("Test.Control", "Control", Box2l{0, 0, 10, 10});
  EXPECT_TRUE(guiIsDocumentNode(pgnDocument));
  EXPECT_FALSE(guiIsDocumentNode(pgnControl));
  EXPECT_FALSE(guiIsDocumentNode(nullptr));
  guiSuspendDocumentEditor(pgnDocument);
  guiSuspendDocumentEditor(pgnControl);
  guiResumeDocumentEditor(pgnDocument);
  guiResumeDocumentEditor(nullptr);
  EXPECT_EQ(DocumentJournal(), (std::vector<std::string>{"Doc suspend", "Doc resume"}));
  // A node that is no document is not pushed: the current document stays the active one.
  ActiveDocumentNode() = pgnDocument;
  guiPushActiveDocument(pgnControl);
  EXPECT_EQ(guiGetCurrentDocumentNode(), pgnDocument);

  // Without hooks the core knows no documents at all.
  const CDocumentHooks dhInstalled = guiSetDocumentHooks(CDocumentHooks());
  EXPECT_FALSE(guiIsDocumentNode(pgnDocument));
  EXPECT_EQ(guiGetActiveDocumentNode(), nullptr);
  guiSetDocumentHooks(dhInstalled);
}

TEST_F(GuiEnvironmentNodes, TargetsAndTheCurrentViewFollowTheirNodes) {
  CGuiNode *pdp = Document("Doc");

  struct Case {
    void (*pfSet)(CGuiNode *);
    CGuiNode *(*pfGet)();
  };
  const Case acase[] = {{&guiSetDocumentTarget, &guiGetDocumentTarget}, {&guiSetCurrentView, &guiGetCurrentView}};
  for (const Case &c : acase) {
    CGuiNode *pgn = Make("Test.Control", "Node", Box2l{0, 0, 10, 10});
    EXPECT_EQ(c.pfGet(), nullptr);
    c.pfSet(pgn);
    EXPECT_EQ(c.pfGet(), pgn);
    // A node being destroyed is no target any more, and neither is its freed memory later.
    guiDestroyNode(pgn);
    EXPECT_EQ(c.pfGet(), nullptr);
    guiDeleteDestroyedObjects();
    EXPECT_EQ(c.pfGet(), nullptr);
    c.pfSet(pdp);
    c.pfSet(nullptr);
    EXPECT_EQ(c.pfGet(), nullptr);
  }
}

TEST_F(GuiEnvironmentNodes, OnlyANodeAugmentsObjectHasAnAugmentInterface) {
  CGuiNode *pgn = Make("Test.Control", "Control", Box2l{0, 0, 10, 10});
  ICursorAugment *pica = guiGetCursorAugment(pgn, IDENT("Cursor.Arrow"));
  ASSERT_NE(pica, nullptr);
  CGuiObject *pgoAugment = IGuiObject::GetObject(pica);
  EXPECT_EQ(guiGetAugmentInterface(pgoAugment), static_cast<IGuiObject *>(pica));
  EXPECT_EQ(IGNAugment::GetNode(guiGetAugmentInterface(pgoAugment)), pgn);
  EXPECT_EQ(guiGetAugmentInterface(pgn), nullptr);
  EXPECT_EQ(guiGetAugmentInterface(nullptr), nullptr);
}

TEST_F(GuiEnvironmentNodes, ATextureComesFromTheStockOrIsNullWithTheReason) {
  CTestFont tf("Font.Test"); // the resource types that the sheet's file needs
  texRegisterTextureType();
  gtfSaveIconSheet();
  const Ptr<CTexture> ptex = guiObtainTexture("Icons.tex");
  ASSERT_NE(ptex.Get(), nullptr);
  EXPECT_EQ(ptex->GetWidth(), 8);
  CLogWatch lw;
  EXPECT_EQ(guiObtainTexture("Missing.tex").Get(), nullptr);
  ASSERT_FALSE(lw.Texts().empty());
  EXPECT_EQ(lw.Texts()[0].rfind("Can't obtain texture 'Missing.tex': ", 0), 0u) << lw.Texts()[0];
}

void ActionOne(const CMetaPointer &) {}
void ActionTwo(const CMetaPointer &) {}

TEST(GuiResourceActions, AnActionIsOfferedForEveryTypeDerivedFromItsOwn) {
  gtfRegisterMetadata();
  guiRegisterResourceAction(CResource::md_pdtClassType, "Any resource", &ActionOne, 1);
  guiRegisterResourceAction(CTexture::md_pdtClassType, "Texture only", &ActionTwo, 2);
  // Refused: nothing to act on, nothing to do, no name.
  guiRegisterResourceAction(nullptr, "No type", &ActionOne, 0);
  guiRegisterResourceAction(CTexture::md_pdtClassType, "No action", nullptr, 0);
  guiRegisterResourceAction(CTexture::md_pdtClassType, "", &ActionOne, 0);

  CStaticStackArray<const CResourceAction *> apraTexture;
  guiGetResourceActions(CTexture::md_pdtClassType, apraTexture);
  ASSERT_EQ(apraTexture.Count(), 2);
  EXPECT_STREQ(apraTexture[0]->ra_strName.ConstData(), "Any resource");
  EXPECT_EQ(apraTexture[1]->ra_pfAction, &ActionTwo);
  EXPECT_EQ(apraTexture[1]->ra_ulFlags, 2u);

  CStaticStackArray<const CResourceAction *> apraResource;
  guiGetResourceActions(CResource::md_pdtClassType, apraResource);
  ASSERT_EQ(apraResource.Count(), 1);
  // Later registrations must not move what was handed out.
  const CResourceAction *praFirst = apraResource[0];
  for (INDEX i = 0; i < 200; i++) guiRegisterResourceAction(CTexture::md_pdtClassType, "More", &ActionTwo, 0);
  EXPECT_STREQ(praFirst->ra_strName.ConstData(), "Any resource");
}

} // namespace
