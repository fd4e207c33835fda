/*
 * Registers a test owner with one member for each kind of reference and array, and runs the
 * fixture that the meta control tests share. SetUp registers the types once, puts the first owner
 * behind the data source and starts the GUI; controls are then bound to the owner's members by
 * name through that source. What a control does can be seen in three places: the owner itself, its
 * counter of announced changes, and the log, which is searched back to a mark. TearDown works in
 * the opposite order, from the GUI to the references and then to the resource files.
 */
#include "editor/tests/MetaControlsTestSupport.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceFile.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/panels/MenuPanel.h"

// SetUp runs the registrations below by this name, so the two strings must agree.
MD_MODULE("EditorMetaControlsTest");

namespace {

// Runs as the owner's post-change operation and counts how often a change was announced. Tests
// compare the counter with the number of edits they made.
INDEX OwnerChanged(CDataType *, void *pObject, CDataType *, void *) {
  static_cast<CEmOwner *>(pObject)->eo_ctAnnounced++;
  return 0;
}

} // namespace

MD_BEGIN_CLASS(CEmTexture, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(et_iValue, "1").Label("Value")
MD_END_CLASS();

MD_BEGIN_CLASS(CEmSound, CResource, 1, MDO_CREATABLE)
MD_END_CLASS();

// Abstract, so a menu of classes to create lists only the circle and the square.
MD_BEGIN_CLASS(CEmShape, CObject, 1, MDO_ABSTRACT)
  MD_MEMBER(es_iTag, "1").Label("Tag")
MD_END_CLASS();

MD_BEGIN_CLASS(CEmCircle, CEmShape, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("Round shape")
MD_END_CLASS();

MD_BEGIN_CLASS(CEmSquare, CEmShape, 1, MDO_CREATABLE)
MD_END_CLASS();

// Not a shape, which makes it the wrong class to offer to a container of shapes.
MD_BEGIN_CLASS(CEmLamp, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();

// Tests reach members by the names given here, and the flags decide what each member's control
// offers. Changing a flag therefore changes expected results: SMF_REARRANGE, for instance, brings
// the two move buttons.
MD_BEGIN_CLASS(CEmOwner, void, 1, 0)
  MD_MEMBER(eo_ptexBrowse, "1").Label("Browse").Flags(SMF_NEW | SMF_BROWSE)
  MD_MEMBER(eo_ptexFull, "2").Label("Full").Flags(SMF_NEW | SMF_NONE | SMF_BROWSE)
  MD_MEMBER(eo_ptexAuto, "3").Label("Auto").Flags(SMF_NEW | SMF_AUTOSHARE)
  MD_MEMBER(eo_ptexNoSave, "4").Label("No save").Flags(SMF_NONE | SMF_DONTSAVE)
  MD_MEMBER(eo_pshShape, "5").Label("Shape").Flags(SMF_NEW | SMF_NONE | SMF_DELETE | SMF_OWNED)
  MD_MEMBER(eo_pshNewDelete, "6").Label("New delete").Flags(SMF_NEW | SMF_DELETE | SMF_OWNED)
  MD_MEMBER(eo_plmLamp, "7").Label("Lamp").Flags(SMF_NEW | SMF_OWNED)
  MD_MEMBER(eo_aiStack, "8").Label("Stack").Flags(SMF_RESIZE)
  MD_MEMBER(eo_aiStatic, "9").Label("Static").Flags(SMF_RESIZE | SMF_REARRANGE)
  MD_MEMBER(eo_cshShapes, "10").Label("Shapes").Flags(SMF_RESIZE | SMF_REARRANGE | SMF_OWNED)
  MD_MEMBER(eo_cshCircles, "11").Label("Circles").Flags(SMF_RESIZE | SMF_OWNED)
  MD_MEMBER(eo_iPlain, "12").Label("Plain")
  MD_MEMBER(eo_hshShape, "13").Label("Handle").Flags(SMF_NEW | SMF_NONE | SMF_DELETE)
  MD_OPERATION(DTFN_POSTCHANGE, &OwnerChanged)
MD_END_CLASS();

// Frees the raw pointers and the contents of both containers. The texture references are not
// handled here, because TearDown has already cleared them.
CEmOwner::~CEmOwner() {
  // The pointers may share an object (a source's objects pointing at one shape): each is freed once.
  if (eo_pshNewDelete == eo_pshShape) eo_pshNewDelete = nullptr;
  memDeleteObject(eo_pshShape);
  memDeleteObject(eo_pshNewDelete);
  memDeleteObject(eo_plmLamp);
  eo_cshShapes.DeleteAll();
  eo_cshCircles.DeleteAll();
}

// An index outside the list gives an empty meta pointer, so es_apeo is never read out of bounds.
CMetaPointer CEmSource::GetObject(INDEX i) {
  if (i < 0 || i >= GetObjectCount()) return CMetaPointer();
  return CMetaPointer(CEmOwner::mdGetStaticType(), es_apeo[size_t(i)]);
}

// The index is ignored: all objects of the source belong to the same file, or to none when
// es_prfOwner is null.
CResourceFile *CEmSource::GetResourceFile(INDEX) { return es_prfOwner; }

void CMetaControlTest::SetUp() {
  CGuiTestFixture::SetUp();
  static const bool s_bRegistered = [] {
    gtfRegisterMetadata();
    mdRunRegistrations("EditorMetaControlsTest");
    // The container of circles creates circles although it may hold any shape.
    static CDataType_Hint s_hBase;
    s_hBase.h_strName = "BaseClass";
    s_hBase.h_strValue = "CEmCircle";
    // Registered members are handed out as const, hence the cast. The lookup works only after the
    // registrations above have run.
    CDataType_StructMember *psm = const_cast<CDataType_StructMember *>(
        CEmOwner::mdGetStaticType()->AsStruct()->FindMember("eo_cshCircles"));
    psm->sm_ctHints = 1;
    psm->sm_pHints = &s_hBase;
    return true;
  }();
  (void)s_bRegistered;
  // Only the first owner is visible through the source by default, which is why tests examine
  // mct_aeo[0].
  mct_es.es_apeo = {&mct_aeo[0]};
  WriteBlankCursorSheet();
  StartCanvas(256, 128, 0xFF000000);
  StartEngineGui(256, 128);
}

// The order matters: the GUI stops while the bound owners still exist, the owners then drop their
// texture references, and only after that are the files with the textures deleted.
void CMetaControlTest::TearDown() {
  StopEngineGui();
  for (CEmOwner &eo : mct_aeo) {
    eo.eo_ptexBrowse = nullptr;
    eo.eo_ptexFull = nullptr;
    eo.eo_ptexAuto = nullptr;
    eo.eo_ptexNoSave = nullptr;
  }
  for (CResourceFile *prf : mct_aprfFiles) memDeleteObject(prf);
  mct_aprfFiles.clear();
  CGuiTestFixture::TearDown();
}

// An unknown member is recorded as a test failure, and the path is returned as AppendMember left
// it.
CDataPath CMetaControlTest::PathTo(const char *strMember) {
  CDataPath dp;
  EXPECT_TRUE(CDataPath(&mct_es).AppendMember(dp, strMember)) << strMember;
  return dp;
}

// The control is 160 pixels wide, a width that the expected button positions depend on. If
// creation fails, the failure is recorded, binding is skipped and null is returned.
CBaseControl *CMetaControlTest::MakeBound(const char *strType, const char *strMember) {
  CBaseControl *pbc = guiCreateControl(guiGetRootNode(), IDENT(strType), CGNodeRect(Box2l{10, 10, 170, 28}),
                                       IDENT("Control under test"));
  EXPECT_NE(pbc, nullptr) << strType;
  if (pbc != nullptr) pbc->SetDataPath(PathTo(strMember), "");
  return pbc;
}

// Creates one texture for each name; an empty string adds a texture that gets no name. The fixture
// keeps the file and deletes it in TearDown, so callers must not.
CResourceFile *CMetaControlTest::MakeFile(const char *strPath,
                                          std::initializer_list<const char *> astrNames) {
  CResourceFile *prf = memNew<CResourceFile>();
  for (const char *strName : astrNames) {
    CEmTexture *ptex = memNew<CEmTexture>();
    prf->AddResource(ptex, -1);
    if (strName[0] != 0) ptex->SetName(strName);
  }
  prf->SetFileName(strPath);
  mct_aprfFiles.push_back(prf);
  return prf;
}

std::string CMetaControlTest::Captions(IMenuPanel *pimp) {
  // Keeps a missing menu apart from an open one without entries, which gives an empty string.
  if (pimp == nullptr) return "(no menu)";
  CStaticStackArray<CGuiNode *> apgn;
  pimp->GetEntries(apgn);
  std::string str;
  for (CGuiNode *pgn : apgn) str += std::string(str.empty() ? "" : "|") + guiGetNodeCaption(pgn).ConstData();
  return str;
}

std::string CMetaControlTest::TopMenuCaptions() { return Captions(guiGetTopMenu()); }

// Sends the message with the text as the only argument in a frame of its own. The frame is popped
// after the result is taken, so the argument stack ends as it began.
INDEX CMetaControlTest::SendWithText(CBaseControl *pbc, const char *strMessage, const char *strArgument) {
  guiPushCmdArgs();
  guiAddCmdArgString(strArgument);
  const INDEX iResult = guiSendMessage(pbc, IDENT(strMessage));
  guiPopCmdArgs();
  return iResult;
}

INDEX CMetaControlTest::Send(CBaseControl *pbc, const char *strMessage) {
  guiPushCmdArgs();
  const INDEX iResult = guiSendMessage(pbc, IDENT(strMessage));
  guiPopCmdArgs();
  return iResult;
}

// Logged stops at this exact text, so the two strings must be changed together.
void CMetaControlTest::MarkLog() { conLog("-- mark --\n"); }

// Looks through at most 16 console lines, starting at index 0, and gives up at the mark. Level and
// text must match on the same line, and the level has to be equal, not merely as severe.
bool CMetaControlTest::Logged(ULONG ulLevel, const std::string &strPart) {
  for (INDEX iLine = 0; iLine < 16; iLine++) {
    ULONG ulLineLevel = CMT_NONE;
    CString strText;
    conGetLine(iLine, &ulLineLevel, &strText);
    const std::string str = strText.ConstData();
    if (str.find("-- mark --") != std::string::npos) return false;
    if (ulLineLevel == ulLevel && str.find(strPart) != std::string::npos) return true;
  }
  return false;
}

// The caller has to hand the panel to emDestroyMenuPanel when done with it.
IMenuPanel *emNewMenuPanel() {
  return guiCreateMenuPanel(guiGetNodeInterface(guiGetRootNode()), CGNodeRect(0, 0, 10, 10), nullptr,
                            IDENT());
}

void emDestroyMenuPanel(IMenuPanel *pimp) { guiDestroyObject(pimp); }
