#include "editor/tests/MetaTreeTestSupport.h"

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/resources/ResourceFile.h"
#include "editor/MetaTreeControl.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/EngineGui.h"
#include "gui/core/RootNode.h"
#include "gui/core/SkinRegistries.h"
#include "editor/tests/EditorTestHelpers.h"

// mttRegisterTestTypes passes the same name to mdRunRegistrations, so the two strings have to
// change together.
MD_MODULE("MetaTreeTest");

MD_BEGIN_ENUM(MtTestMode)
  MD_VALUE(MTTM_FIRST, "First")
  MD_VALUE(MTTM_SECOND, "Second")
MD_END_ENUM();

MD_BEGIN_FLAGS(MtTestFlags)
  MD_VALUE(MTTF_RED, "Red")
  MD_VALUE(MTTF_GREEN, "Green")
MD_END_ENUM();

MD_BEGIN_CLASS(CMtTestTexture, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(mtt_iSize, "1").Label("Size")
MD_END_CLASS();

MD_BEGIN_CLASS(CMtTestSound, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(mts_iRate, "1").Label("Rate")
MD_END_CLASS();

MD_BEGIN_CLASS(CMtTestTarget, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(mtt_fWeight, "1").Label("Weight")
  MD_MEMBER(mtt_iTag, "2").Label("Tag")
MD_END_CLASS();

MD_BEGIN_CLASS(CMtTestDerivedTarget, CMtTestTarget, 1, MDO_CREATABLE)
  MD_MEMBER(mtdt_iExtra, "1").Label("Extra")
MD_END_CLASS();

MD_BEGIN_CLASS(CMtTestItem, void, 1, MDO_CREATABLE)
  MD_MEMBER(mti_fValue, "1").Label("Value")
MD_END_CLASS();

MD_BEGIN_CLASS(CMtTestPair, void, 1, MDO_CREATABLE)
  MD_MEMBER(mtp_fKept, "1").Label("Kept")
  MD_MEMBER(mtp_fPrivate, "2").Label("Private").Flags(SMF_NOCLIPBOARD)
MD_END_CLASS();

MD_BEGIN_CLASS(CMtTestOne, void, 1, MDO_CREATABLE)
  MD_MEMBER(mto_iInner, "1").Label("Inner")
MD_END_CLASS();

MD_BEGIN_CLASS(CMtTestBase, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(mtb_iBase, "1").Label("Base value")
MD_END_CLASS();

// Member ids count from "1" within each class, so "1" is Speed here and Base value in CMtTestBase.
MD_BEGIN_CLASS(CMtTestObject, CMtTestBase, 1, MDO_CREATABLE)
  MD_MEMBER(mto_fSpeed, "1").Label("Speed")
  MD_MEMBER(mto_fOther, "2").Label("Other")
  MD_MEMBER(mto_iCount, "3").Label("Count")
  MD_MEMBER(mto_iHidden, "4")
  MD_MEMBER(mto_ptNull, "5").Label("Null pointer")
  MD_MEMBER(mto_ptSet, "6").Label("Set pointer")
  MD_MEMBER(mto_prsTexture, "7").Label("Texture")
  MD_MEMBER(mto_prsAny, "8").Label("Any resource")
  MD_MEMBER(mto_prsSound, "9").Label("Sound")
  MD_MEMBER(mto_aItems, "10").Label("Items")
  MD_MEMBER(mto_eFlags, "11").Label("Flags")
  MD_MEMBER(mto_eMode, "12").Label("Mode")
  MD_MEMBER(mto_pair, "13").Label("Pair")
MD_END_CLASS();

MD_BEGIN_CLASS(CMtTestOwned, void, 1, MDO_CREATABLE)
  MD_MEMBER(mtow_iValue, "1").Label("Value").Flags(SMF_SHOWOWNERNAME)
MD_END_CLASS();

MD_BEGIN_CLASS(CMtTestChain, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(mtc_pNext, "1").Label("Next").Flags(SMF_AUTOEXPAND)
MD_END_CLASS();

MD_BEGIN_CLASS(CMtTestRouting, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(mtr_oneRouted, "1").Label("One routed").Flags(SMF_AUTOROUTED)
  MD_MEMBER(mtr_pairRouted, "2").Label("Pair routed").Flags(SMF_AUTOROUTED)
  MD_MEMBER(mtr_pSelf, "3").Label("Self").Flags(SMF_AUTOEXPAND)
  MD_MEMBER(mtr_pRouted, "4").Label("Routed self").Flags(SMF_AUTOROUTED | SMF_AUTOEXPAND)
  MD_MEMBER(mtr_iOwned, "5").Label("Owned").Flags(SMF_SHOWOWNERNAME)
  MD_MEMBER(mtr_owned, "6").Label("Holder")
MD_END_CLASS();

// Compared by address with the destination of each copy; null lets ordinary copies through. SetUp
// and TearDown leave it alone, so a value outlasts the test that set it.
const void *mtt_pFragileFailsAt = nullptr;

namespace {

void CopyFragile(CDataType *, void *pDest, CDataType *, const void *pSource) {
  // Thrown before the assignment, so a failed copy leaves the destination with its old value.
  if (pDest == mtt_pFragileFailsAt) errThrowF("The fragile value cannot be copied here.");
  static_cast<CMtTestFragile *>(pDest)->mtf_iValue = static_cast<const CMtTestFragile *>(pSource)->mtf_iValue;
}

} // namespace

MD_BEGIN_CLASS(CMtTestFragile, void, 1, MDO_CREATABLE)
  MD_MEMBER(mtf_iValue, "1").Label("Value")
  MD_OPERATION(DTFN_COPY, &CopyFragile)
MD_END_CLASS();

MD_BEGIN_CLASS(CMtTestFragileHolder, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(mtfh_fragile, "1").Label("Fragile")
MD_END_CLASS();

void mttRegisterTestTypes() {
  // The initializer of a local static runs on the first call only, so each SetUp can call this.
  // Were it to throw, the next call would try again.
  static const bool s_bRegistered = [] {
    gtfRegisterMetadata();
    mdRunRegistrations("MetaTreeTest");
    return true;
  }();
  (void)s_bRegistered;
}

CMetaPointer CMtTestSource::GetObject(INDEX i) {
  // An index outside the list gives an empty pointer instead of reading past the vector.
  if (i < 0 || i >= GetObjectCount()) return CMetaPointer();
  return mts_ampObjects[size_t(i)];
}

CResourceFile *CMtTestSource::GetResourceFile(INDEX i) {
  // The files are matched to the objects by index alone, and Add appends no file. With three
  // objects and one file entry, index 0 gives that file and indices 1 and 2 give null.
  return i >= 0 && size_t(i) < mts_aprfFiles.size() ? mts_aprfFiles[size_t(i)] : nullptr;
}

// The type is asked of the object itself, so po must not be null.
void CMtTestSource::Add(CObject *po) { mts_ampObjects.push_back(CMetaPointer(po->mdGetDataType(), po)); }

namespace {

CGuiObject *CreateStandIn() { return memNew<CBaseControl>(); }
IGuiObject *CreateStandInInterface() {
  return memNew<IBaseControl>();
}
INDEX TypeInitNothing(IDENT) { return 1; }

// The editors of pointers, resources and arrays come from a layer that may not be there: a plain control
// of the same kind stands in, so that the tree's choice of editor can be read all the same.
void RegisterStandIns() {
  // Object kinds and control types are looked up separately, and a name already known in either is
  // left as it is, so an editor registered earlier keeps its place.
  for (const char *strKind : {"Control.MetaPointer", "Control.MetaResource_Naked", "Control.MetaArray"}) {
    const IDENT idKind(strKind);
    if (guiFindObjectKind(idKind) == nullptr) {
      guiRegisterObjectKind(idKind, IDENT("Control.Base"), &CreateStandIn, &CreateStandInInterface,
                            &InitializeNothing, nullptr, &ClassInitNothing);
    }
    if (guiFindControlType(idKind) == nullptr) {
      guiRegisterControlType(idKind, IDENT("Control.Base"), &CreateStandIn, &TypeInitNothing, nullptr);
    }
  }
}

} // namespace

void CMetaTreeTest::SetUp() {
  CGuiTestFixture::SetUp();
  mttRegisterTestTypes();
  StartCanvas(512, 512, 0xFF000000);
  WriteBlankCursorSheet();
  StartEngineGui(512, 512);
  // Comes after the GUI start, so that the lookups see whatever kinds are registered by then.
  RegisterStandIns();
  mtt_ptf = std::make_unique<CTestFont>("Font.Default_Normal");
  // Dialog titles are drawn in the bold face: the same baked font stands in.
  guiRegisterFont(IDENT("Font.Default_Bold"), "Font.Default_Normal.fnt");
  IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 512, 512}), IDENT("Page"));
  // Stays null if the page could not be made; MakeTree passes it on as the parent.
  mtt_pgnPage = pi != nullptr ? pi->GetNode() : nullptr;
}

void CMetaTreeTest::TearDown() {
  StopEngineGui();
  // The font goes only after the GUI that draws with it has stopped.
  mtt_ptf.reset();
  CGuiTestFixture::TearDown();
}

CMetaTreeControl *CMetaTreeTest::MakeTree(CDataSource *pds, const Box2l &box) {
  CBaseControl *pbc =
      guiCreateControl(mtt_pgnPage, IDENT("Control.MetaTree"), CGNodeRect(box), IDENT("Tree"));
  CMetaTreeControl *pmtc = edGetMetaTreeControl(pbc != nullptr ? CGuiObject::GetInterface(pbc) : nullptr);
  // EXPECT rather than ASSERT, since ASSERT needs a function that returns void. A failure is
  // reported and null is returned, so the caller still has to check. A null source leaves the tree
  // unbound.
  EXPECT_NE(pmtc, nullptr);
  if (pmtc != nullptr && pds != nullptr) pmtc->SetDataPath(CDataPath(pds), "");
  return pmtc;
}

void CMetaTreeTest::PaintAll() {
  // Pending work is finished first, so that the paint shows the settled layout. The fill then
  // wipes what an earlier paint left on the canvas.
  StepUntilIdle();
  gfuBeginDrawPort(CanvasDrawPort(), TRUE);
  gfuFillDrawPort(0xFF000000);
  gfuPopDrawPort();
  guiGetRootNode()->Paint(CanvasDrawPort());
}

std::string mttCell(CMetaTreeControl *pmtc, CTreeGridNode *ptgn, INDEX iColumn) {
  ITreeGridValue *ptgv = ptgn != nullptr ? ptgn->GetValue(iColumn) : nullptr;
  // Stands for a null row as well as for a column without a value, while "<empty>" means a value
  // that is neither text nor control.
  if (ptgv == nullptr) return "<none>";
  if (ptgv->tgv_tgvtValueType == TGVT_CONTROL) return "<control>";
  if (ptgv->tgv_tgvtValueType != TGVT_TEXT) return "<empty>";
  return pmtc->GetNodeText(ptgn, iColumn).ConstData();
}

std::string mttEditorOf(CTreeGridNode *ptgn) {
  // Column 1 holds the value and column 0 the name. A null row also gives "", the same as a text
  // cell.
  ITreeGridValue *ptgv = ptgn != nullptr ? ptgn->GetValue(1) : nullptr;
  if (ptgv == nullptr || ptgv->tgv_tgvtValueType != TGVT_CONTROL) return "";
  CBaseControl *pbc = ptgv->GetCellControl();
  IGuiObject *pgoi = pbc != nullptr ? CGuiObject::GetInterface(pbc) : nullptr;
  return pgoi != nullptr ? pgoi->goi_id.ConstData() : "<no interface>";
}

CTreeGridNode *mttChild(CMetaTreeControl *pmtc, CTreeGridNode *ptgnParent, const char *strName) {
  // Null means the roots here, so in nested calls a parent that was not found turns the search to
  // the roots. Only direct children are compared, and the first of equal names wins.
  const CIntrusiveList &il = ptgnParent != nullptr ? ptgnParent->tgn_lhChildren : pmtc->tgc_lhRoots;
  for (CTreeGridNode *ptgn = tgnFirstOf(il); ptgn != nullptr; ptgn = ptgn->Next()) {
    if (mttCell(pmtc, ptgn, 0) == strName) return ptgn;
  }
  return nullptr;
}

std::string mttChildNames(CMetaTreeControl *pmtc, CTreeGridNode *ptgnParent) {
  const CIntrusiveList &il = ptgnParent != nullptr ? ptgnParent->tgn_lhChildren : pmtc->tgc_lhRoots;
  std::string str;
  for (CTreeGridNode *ptgn = tgnFirstOf(il); ptgn != nullptr; ptgn = ptgn->Next()) {
    // The separator depends on the text gathered so far: "Speed" is added bare, then ", Other". No
    // rows give "".
    str += (str.empty() ? "" : ", ") + mttCell(pmtc, ptgn, 0);
  }
  return str;
}
