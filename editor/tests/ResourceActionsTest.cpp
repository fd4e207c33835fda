// The actions every resource offers and its info tip: the registrations in menu order, which resources the
// source-control actions serve, the command they send, the copied path, the opening in a document and the
// rows of the tip.

#include "editor/ResourceActions.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/ObjectClipboard.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceFile.h"
#include "core/testing/LogWatch.h"
#include "editor/DocumentPanel.h"
#include "editor/DocumentTypes.h"
#include "editor/tests/MetaControlsTestSupport.h"
#include "editor/tests/SourceControlFake.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/InfoTips.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/panels/MDIPanel.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Text looked for in the captured log. It tells a call that a code guard turned away from one that
// just answered no, which leaves no such line.
const char *const CODE_GUARD = "Code guard was activated";

// A document that shows a loaded resource.
class CEmTextureDocument : public CDocumentPanel {
public:
  // Holds no reference of its own; the test keeps the texture alive with a Ptr while it compares
  // this pointer with what it opened.
  CResource *etd_pres = nullptr;
  BOOL InitializeDocument() override { return TRUE; }
  CResource *GetResource() override { return etd_pres; }
  BOOL LoadFromResource(CResource *pres) override {
    etd_pres = pres;
    return TRUE;
  }
};
// Factory handed to guiRegisterObjectKind, so the open action can make this document knowing only
// the panel kind's identifier.
CGuiObject *CreateEmTextureDocument() {
  return memNew<CEmTextureDocument>();
}

class ResourceActionsTest : public CMetaControlTest {
protected:
  // The guards are rearmed once the base is up, so one that fired earlier in the same process can
  // report again and be counted here.
  void SetUp() override {
    CMetaControlTest::SetUp();
    dbgRearmCodeGuards();
  }
  // The MDI panel and the document type table are global and would outlive the test. They are
  // reset before the base tears down, while the node the panel pointer refers to has not yet been
  // taken away by it.
  void TearDown() override {
    guiSetMDIPanel(nullptr);
    guiGetDocumentTypeTable().Clear();
    CMetaControlTest::TearDown();
  }
  // Takes the type from the object itself, so the pair matches the real class. The resource must
  // not be null, since it is dereferenced.
  static CMetaPointer Pointer(CResource *pres) { return CMetaPointer(pres->mdGetDataType(), pres); }
  // The captions of the rows the builder adds for the object, each with whether it is centred.
  static std::vector<std::string> TipRows(const CMetaPointer &mp) {
    // A throwaway panel under the root receives the rows. The builder is called directly, so no
    // mouse or hover is needed to get a tip.
    CBaseControl *pbcPanel =
        guiCreateControl(guiGetRootNode(), IDENT("Control.Holder"), CGNodeRect(Box2l{0, 0, 200, 100}), IDENT());
    CInfoTipData itd;
    itd.itd_hgnPanel = pbcPanel;
    guiBuildResourceInfoTip(mp, &itd);
    std::vector<std::string> astrRows;
    for (const CInfoTipControl &itc : itd.itd_aitcControls) {
      CGuiNode *pgn = itc.itc_hgnControl.Get();
      ICaptionAugment *pica = ICaptionAugment::Find(pgn);
      // A node without a caption augment counts as not centred. The suffix therefore makes a plain
      // text comparison in the tests check the alignment too.
      const bool bCentred = pica != nullptr && pica->GetAlignment().gna_gnah == GNAH_CENTER;
      astrRows.push_back(std::string(guiGetNodeCaption(pgn).ConstData()) + (bCentred ? "" : " (not centred)"));
    }
    // Safe to destroy only now: the captions were copied into strings, while the handles in itd
    // refer to nodes under this panel.
    guiDestroyNode(pbcPanel);
    return astrRows;
  }

  // An object of a class that is no resource.
  CMetaPointer LampPointer() { return CMetaPointer(rat_lamp.mdGetDataType(), &rat_lamp); }

  // A member and not a local, so that the pointer LampPointer returns stays valid for the whole
  // test.
  CEmLamp rat_lamp;
};

} // namespace

TEST_F(ResourceActionsTest, EveryResourceOffersTheActionsInMenuOrder) {
  CStaticStackArray<CRegisteredMetaFunction *> aprmf;
  guiGetMetaFunctions(CEmTexture::mdGetStaticType(), aprmf);
  // The order is relied on elsewhere: indices 0 and 1 are the general actions, 2 to 8 the
  // source-control ones, which ActionsSendTheFilesPathOrWarn runs by index.
  const std::vector<std::string> astrExpected = {
      "&Open in document",   "&Copy path",  "P4 open for &edit", "P4 open for &add",   "P4 open for &delete",
      "P4 &sync to head revision", "P4 &revert", "P4 &submit",        "P4 &properties",
  };
  std::vector<std::string> astrCaptions;
  for (CRegisteredMetaFunction *prmf : aprmf) astrCaptions.push_back(prmf->rmf_strCaption.ConstData());
  EXPECT_EQ(astrCaptions, astrExpected);

  // The two first are always enabled, the source-control ones only on a file's default resource.
  CResourceFile *prf = MakeFile("Models/Tree.mdl", {"", "Bark"});
  const CMetaPointer mpDefault = Pointer(prf->GetDefaultResource().Get());
  const CMetaPointer mpBark = Pointer(prf->GetResourceByName("Bark").Get());
  // Stops the test before the loop could index a list of another length.
  ASSERT_EQ(aprmf.Count(), 9);
  for (INDEX i = 0; i < aprmf.Count(); i++) {
    const FMetaFunctionEnabled pf = aprmf[i]->rmf_pfEnabled;
    // A null enable function stands for an action without a condition. It is expected for i = 0
    // and 1 and would be an error from i = 2 on.
    EXPECT_EQ(pf == nullptr, i < 2) << i;
    if (pf == nullptr) continue;
    EXPECT_TRUE(pf(mpDefault, nullptr)) << i;
    EXPECT_FALSE(pf(mpBark, nullptr)) << i;
  }

  // A restarted GUI offers them once, not twice.
  StopEngineGui();
  StartEngineGui(256, 128);
  EXPECT_EQ(guiCountMetaFunctions(CEmTexture::mdGetStaticType()), 9);
}

TEST_F(ResourceActionsTest, SourceControlServesOnlyAFilesDefaultResource) {
  CResourceFile *prf = MakeFile("Models/Tree.mdl", {"", "Bark"});
  CEmTexture *ptexLocal = memNew<CEmTexture>();
  // Takes the reference that keeps the texture alive; the cases below hold only bare pointers to
  // it.
  Ptr<CResource> presLocal(ptexLocal);
  struct Case {
    const char *strWhat;
    CMetaPointer mp;
    BOOL bExpected;
    bool bReported;
  };
  // The two flags separate two kinds of refusal. A valid resource that does not qualify answers
  // FALSE silently, while a missing object, a missing type or a foreign class answers FALSE and
  // also trips a guard.
  const Case cases[] = {
      {"default resource", Pointer(prf->GetDefaultResource().Get()), TRUE, false},
      {"another resource of the file", Pointer(prf->GetResourceByName("Bark").Get()), FALSE, false},
      {"a resource of no file", Pointer(ptexLocal), FALSE, false},
      {"no object", CMetaPointer(CEmTexture::mdGetStaticType(), nullptr), FALSE, true},
      {"no type", CMetaPointer(static_cast<CDataType *>(nullptr), ptexLocal), FALSE, true},
      {"no resource", LampPointer(), FALSE, true},
  };
  for (const Case &c : cases) {
    // Done for each case because the last three each expect a guard line of their own, and a guard
    // that has fired needs rearming to report again.
    dbgRearmCodeGuards();
    CLogWatch lw;
    EXPECT_EQ(guiCanRunPerforceOnResource(c.mp), c.bExpected) << c.strWhat;
    EXPECT_EQ(lw.CountContaining(CODE_GUARD), c.bReported ? 1 : 0) << c.strWhat;
  }
}

TEST_F(ResourceActionsTest, ActionsSendTheFilesPathOrWarn) {
  CSourceControlFake scf;
  scf.SetOutput("info: //depot/Models/Tree.mdl - opened for edit\nexit: 0\n");
  CResourceFile *prf = MakeFile("Models/Tree.mdl", {"", "Bark"});
  CStaticStackArray<CRegisteredMetaFunction *> aprmf;
  guiGetMetaFunctions(CEmTexture::mdGetStaticType(), aprmf);
  ASSERT_EQ(aprmf.Count(), 9);
  const std::string strHostPath = gtf_tdPrefix.Path() + "/Models/Tree.mdl";

  // The words follow the menu from index 2: i = 0 runs entry 2 with "edit", and i = 6 runs entry
  // 8, "P4 &properties", with "fstat".
  const char *const astrWords[] = {"edit", "add", "delete", "sync", "revert", "submit", "fstat"};
  for (INDEX i = 0; i < 7; i++) {
    // A fresh watch for each command, as the fake gives the same output every time and the first
    // line logged would otherwise satisfy all later checks.
    CLogWatch lw;
    aprmf[2 + i]->rmf_pfExecute(Pointer(prf->GetDefaultResource().Get()), nullptr);
    EXPECT_EQ(scf.Arguments(), (std::vector<std::string>{"-s", astrWords[i], strHostPath})) << astrWords[i];
    EXPECT_TRUE(lw.Has(CMT_INFO, "info: //depot/Models/Tree.mdl - opened for edit\n")) << astrWords[i];
  }

  // Clears the record of the seven runs above, so Ran() speaks only of the two refused calls that
  // follow.
  scf.ForgetRun();
  CLogWatch lw;
  guiRunPerforceOnResource("edit", Pointer(prf->GetResourceByName("Bark").Get()));
  EXPECT_TRUE(lw.Has(CMT_WARNING, "This is not default resource.\n"));
  EXPECT_FALSE(scf.Ran());

  guiRunPerforceOnResource("edit", LampPointer());
  EXPECT_FALSE(scf.Ran());
  EXPECT_EQ(lw.CountContaining(CODE_GUARD), 1);
}

TEST_F(ResourceActionsTest, CopyPathPutsTheFilesHostPathOnTheClipboard) {
  CResourceFile *prf = MakeFile("Textures/Wall.tex", {""});
  guiCopyResourcePath(Pointer(prf->GetDefaultResource().Get()));
  const CMetaPointer mp = objGetClipboardObject();
  // The type is asserted first because the next check casts the untyped object pointer to CString.
  ASSERT_EQ(mp.mp_pdtDataType, mdtFindTypeByName("CString"));
  EXPECT_EQ(std::string(static_cast<CString *>(mp.mp_pObject)->ConstData()),
            gtf_tdPrefix.Path() + "/Textures/Wall.tex");

  // A resource of no file has no path: the clipboard keeps what it held.
  CEmTexture *ptexLocal = memNew<CEmTexture>();
  Ptr<CResource> presLocal(ptexLocal);
  CLogWatch lw;
  guiCopyResourcePath(Pointer(ptexLocal));
  // Comparing the object's address shows that the clipboard was not refilled, even with an equal
  // text.
  EXPECT_EQ(objGetClipboardObject().mp_pObject, mp.mp_pObject);
  EXPECT_EQ(lw.Count(CMT_WARNING, "no path to copy"), 1);
}

TEST_F(ResourceActionsTest, OpenInDocumentOpensTheTypeOfTheClassAndActivatesIt) {
  IMDIPanel *pimdi =
      guiCreateMDIPanel(guiGetNodeInterface(guiGetRootNode()), CGNodeRect(Box2l{0, 0, 256, 128}), IDENT("MDI"));
  ASSERT_NE(pimdi, nullptr);
  guiSetMDIPanel(pimdi);
  // Skipped when the kind is already known, for instance when the test is repeated in one process.
  if (guiFindObjectKind(IDENT("ResourceActionsTest.EmTexture")) == nullptr) {
    guiRegisterObjectKind(IDENT("ResourceActionsTest.EmTexture"), IDENT("Document.Base"), &CreateEmTextureDocument,
                          &CreateDocumentInterface, &InitializeNothing, nullptr, &ClassInitNothing);
  }
  CEmTexture *ptexLocal = memNew<CEmTexture>();
  Ptr<CResource> presLocal(ptexLocal);
  {
    CLogWatch lw;
    guiOpenResourceInDocument(Pointer(ptexLocal));
    EXPECT_EQ(lw.CountContaining("There is no registered document type that can open"), 1);
  }
  CDocumentTypeInfo *pdti = guiAddDocumentType();
  // These fields are the whole route from class to document: the mask names the class to match,
  // and the panel kind leads to CreateEmTextureDocument.
  pdti->dti_idDocumentType = IDENT("DocumentType.EmTexture");
  pdti->dti_idPanelKind = IDENT("ResourceActionsTest.EmTexture");
  pdti->dti_strMaskDescription = "Test textures";
  pdti->dti_strMaskClass = "CEmTexture";
  guiOpenResourceInDocument(Pointer(ptexLocal));
  // Lets pending GUI work finish before the documents are counted and the active one is read.
  StepUntilIdle();
  CStaticStackArray<IDocumentPanel *> apidp;
  pimdi->GetDocuments(apidp);
  ASSERT_EQ(apidp.Count(), 1);
  EXPECT_EQ(apidp[0]->GetResource(), ptexLocal);
  EXPECT_EQ(guiGetActiveDocumentNode(), apidp[0]->GetNode());

  CLogWatch lw;
  guiOpenResourceInDocument(LampPointer());
  EXPECT_EQ(lw.CountContaining(CODE_GUARD), 1);
  // Emptied so that the count comes from the second query alone; it stays at 1 because the lamp
  // opened nothing.
  apidp.Clear();
  pimdi->GetDocuments(apidp);
  EXPECT_EQ(apidp.Count(), 1);
}

TEST_F(ResourceActionsTest, TheInfoTipShowsKindReferencesAndFile) {
  CResourceFile *prf = MakeFile("Models/Tree.mdl", {"", "Bark"});
  Ptr<CResource> presBark = prf->GetResourceByName("Bark");
  Ptr<CResource> presDefault = prf->GetDefaultResource();
  // A second holder makes the default resource's count 2, while presBark and presLocal leave
  // theirs at 1. The bare pointers passed to TipRows add nothing to these numbers.
  Ptr<CResource> presDefaultAgain = presDefault;
  CEmTexture *ptexLocal = memNew<CEmTexture>();
  Ptr<CResource> presLocal(ptexLocal);

  EXPECT_EQ(TipRows(Pointer(ptexLocal)), std::vector<std::string>{"CEmTexture (Local) - 1 ref(s)"});
  EXPECT_EQ(TipRows(Pointer(presBark.Get())),
            (std::vector<std::string>{"CEmTexture (Shared) - 1 ref(s)", "'Bark' - Models/Tree.mdl"}));
  EXPECT_EQ(TipRows(Pointer(presDefault.Get())),
            (std::vector<std::string>{"CEmTexture (Shared) - 2 ref(s)", "Models/Tree.mdl"}));

  CLogWatch lw;
  EXPECT_TRUE(TipRows(LampPointer()).empty());
  EXPECT_EQ(lw.CountContaining(CODE_GUARD), 1);
}
