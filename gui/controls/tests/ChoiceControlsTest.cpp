// The drop-down, the bit-field and the command bar: controls that show a choice among named members.

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/testing/LogWatch.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/core/Decorators.h"
#include "gui/controls/BitFieldControl.h"
#include "gui/controls/CommandBarControl.h"
#include "gui/controls/DropDownControl.h"
#include "gui/controls/HolderControl.h"
#include "gui/controls/tests/SkinnedControlTest.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/DataSource.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>

// SetUp passes this same name to mdRunRegistrations, which registers the types below.
MD_MODULE("GuiChoiceTest");

// The values differ from the list positions 0 to 4, so a control that stored a position in place
// of a value would fail the tests. CA_HIDDEN has no shown name and CA_MIDDLE repeats one, which
// covers both special cases of filling a list.
enum ChoiceAlign : INDEX { CA_LEFT = 10, CA_CENTER = 20, CA_RIGHT = 30, CA_HIDDEN = 40, CA_MIDDLE = 50 };
MD_DECLARE_ENUM(ChoiceAlign);
MD_BEGIN_ENUM(ChoiceAlign)
  MD_VALUE(CA_LEFT, "Left")
  MD_VALUE(CA_CENTER, "Center")
  MD_VALUE(CA_RIGHT, "Right")
  MD_VALUE(CA_HIDDEN)
  MD_VALUE(CA_MIDDLE, "Center") // shares its shown name with CA_CENTER
MD_END_ENUM();

// One bit each, so a member value of 5 means CF_A and CF_C together.
enum ChoiceFlags : INDEX { CF_A = 1, CF_B = 2, CF_C = 4 };
MD_DECLARE_ENUM(ChoiceFlags);
MD_BEGIN_FLAGS(ChoiceFlags)
  MD_VALUE(CF_A, "A")
  MD_VALUE(CF_B, "B")
  MD_VALUE(CF_C, "C")
MD_END_ENUM();

// Eight bytes wide. CWF_SIGN covers bits 31 to 63, the pattern a 32-bit -2147483648 takes when it
// is sign-extended to 64 bits.
enum ChoiceWideFlags : UQUAD { CWF_LOW = 1, CWF_SIGN = 0xFFFFFFFF80000000ULL };
MD_DECLARE_ENUM(ChoiceWideFlags);
MD_BEGIN_FLAGS(ChoiceWideFlags)
  MD_VALUE(CWF_LOW, "Low")
  MD_VALUE(CWF_SIGN, "Sign")
MD_END_ENUM();

// A single byte of storage, so a store from the control's wider state must be cut to fit.
enum ChoiceByteFlags : UBYTE { CBF_ONE = 1, CBF_TWO = 2 };
MD_DECLARE_ENUM(ChoiceByteFlags);
MD_BEGIN_FLAGS(ChoiceByteFlags)
  MD_VALUE(CBF_ONE, "One")
  MD_VALUE(CBF_TWO, "Two")
MD_END_ENUM();

// The object the controls are bound to. Its enum members differ in kind and in width, so the tests
// can check how a control picks its entries and how many bytes it writes.
class CChoiceTarget : public CObject {
  MD_DECLARE_CLASS(CChoiceTarget)
public:
  ChoiceAlign ct_eAlign = CA_LEFT;
  ChoiceFlags ct_eFlags = ChoiceFlags(0);
  ChoiceWideFlags ct_eWide = ChoiceWideFlags(0);
  ChoiceByteFlags ct_eByte = ChoiceByteFlags(0);
  // A plain integer with no flags behind it, for binding a bit-field to a member it cannot list.
  INDEX ct_iPlain = 0;
};

// PathTo finds these members by their code names, such as "ct_eAlign", and not by their labels.
MD_BEGIN_CLASS(CChoiceTarget, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(ct_eAlign, "1").Label("Align")
  MD_MEMBER(ct_eFlags, "2").Label("Flags")
  MD_MEMBER(ct_eWide, "3").Label("Wide")
  MD_MEMBER(ct_eByte, "4").Label("Byte")
  MD_MEMBER(ct_iPlain, "5").Label("Plain")
MD_END_CLASS();

namespace {

// Serves one target, which it only points to and does not own. With the pointer left null it
// reports no objects, which is how a test gets a source without data.
class CChoiceSource : public CDataSource {
public:
  CChoiceTarget *cs_pct = nullptr;
  INDEX GetObjectCount() override { return cs_pct != nullptr ? 1 : 0; }
  CMetaPointer GetObject(INDEX i) override {
    // An index other than 0, or a source without a target, gives an empty pointer, in agreement
    // with the count above.
    if (cs_pct == nullptr || i != 0) return CMetaPointer();
    return CMetaPointer(CChoiceTarget::mdGetStaticType(), cs_pct);
  }
};

// The context is the subscriber's own counter, so each test counts only the events it subscribed
// to.
INDEX ChoiceCountEvent(void *pContext, CGuiObject *) {
  (*static_cast<INDEX *>(pContext))++;
  return 0;
}

// Keeps the target and its source as fixture members, so both outlive the gui that TearDown stops
// and the controls may stay bound to them when a test ends.
class ChoiceControlsTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    // The types must be registered before a test builds a path, because PathTo finds members
    // through their metadata.
    mdRunRegistrations("GuiChoiceTest");
    StartEngineGui(128, 64);
    cct_cs.cs_pct = &cct_ct;
  }
  void TearDown() override {
    StopEngineGui();
    CGuiTestFixture::TearDown();
  }
  // A control of the kind made the way the flat API makes controls (its style comes when it completes).
  template <class T> T *Create(const char *strKind, T *(*pfGet)(IGuiObject *)) {
    IGuiObject *pgoi = guiCreateObject(IDENT(strKind));
    T *p = pfGet(pgoi);
    // A fatal assertion needs a function that returns void, so this one can only record the
    // failure.
    EXPECT_NE(p, nullptr) << strKind;
    guiInitializeObject(pgoi);
    guiPreInitializeNode(p);
    // The parent and the box are given between pre-initialization and initialization, so the node
    // already has its place in the tree when it initializes.
    guiSetParent(p, guiGetRootNode());
    guiSetRelativeBox(p, {0, 0, 100, 20});
    guiInitializeNode(p);
    guiCompleteObject(pgoi);
    return p;
  }
  // The search starts at the source itself and ends at the member of its object. A wrong name
  // fails the test here, with the name in the message.
  CDataPath PathTo(const char *strMember) {
    CDataPath dp;
    EXPECT_TRUE(CDataPath(&cct_cs).FindByCodeName(dp, strMember)) << strMember;
    return dp;
  }
  static INDEX SendWithArgument(CGuiObject *pgo, const char *strMessage, const CVariant &var) {
    // The argument gets a frame of its own, so the handler sees just this one. The pop must follow
    // the send, since the handler reads the argument while the message is running.
    guiPushCmdArgs();
    guiAddCmdArg(var);
    const INDEX iResult = guiSendMessage(pgo, IDENT(strMessage));
    guiPopCmdArgs();
    return iResult;
  }
  static std::string Shown(CDropDownControl *p) { return p->GetShownText().ConstData(); }
  static std::string Shown(CBitFieldControl *p) { return p->GetShownText().ConstData(); }

  CChoiceTarget cct_ct;
  CChoiceSource cct_cs;
};

// ---- Drop-down ----------------------------------------------------------------------------------------------

TEST_F(ChoiceControlsTest, ADropDownOnAnEnumListsItsShownNamesAndWritesTheChosenValue) {
  // The value is set before binding, so the load done by SetDataPath is what selects "Right".
  cct_ct.ct_eAlign = CA_RIGHT;
  CDropDownControl *pddc = Create("Control.DropDown", &guiGetDropDownControl);
  pddc->SetDataPath(PathTo("ct_eAlign"), "");
  // The entry without a shown name is left out; both "Center" entries stay, each with a key of its own.
  ASSERT_EQ(pddc->ddc_addmMembers.Count(), 4);
  const char *astrNames[] = {"Left", "Center", "Right", "Center"};
  const INDEX aiValues[] = {10, 20, 30, 50};
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_EQ(std::string(pddc->ddc_addmMembers[i].ddm_strName.ConstData()), astrNames[i]);
    EXPECT_EQ(pddc->ddc_addmMembers[i].ddm_iValue, aiValues[i]);
  }
  // The key is normally the identifier of the shown name. The second "Center" cannot share it, or
  // the two values 20 and 50 could not be told apart when choosing.
  EXPECT_EQ(pddc->ddc_addmMembers[0].ddm_idMember, IDENT("Left"));
  EXPECT_NE(pddc->ddc_addmMembers[3].ddm_idMember, pddc->ddc_addmMembers[1].ddm_idMember);
  EXPECT_EQ(pddc->ddc_idSelected, IDENT("Right"));
  EXPECT_EQ(Shown(pddc), "Right");

  INDEX ctChanges = 0;
  guiSubscribeEvent(pddc, IDENT("Value change"), &ctChanges, &ChoiceCountEvent, "test");
  // The text finds the first "Center", so this way writes 20. The entry with 50 is reached through
  // its own key, as below.
  EXPECT_EQ(SendWithArgument(pddc, "Message.SelectDropDownItem", CVariant::FromString("Center")), 1);
  EXPECT_EQ(cct_ct.ct_eAlign, CA_CENTER);
  EXPECT_EQ(Shown(pddc), "Center");
  EXPECT_EQ(ctChanges, 1);
  // The second "Center" writes its own value.
  pddc->SelectMember(pddc->ddc_addmMembers[3].ddm_idMember, TRUE, TRUE);
  EXPECT_EQ(cct_ct.ct_eAlign, CA_MIDDLE);
  EXPECT_EQ(ctChanges, 2);
  // And the bound value finds it again.
  cct_ct.ct_eAlign = CA_LEFT;
  // Going through CA_LEFT first drops the old selection, so the last entry can be selected again
  // only by finding the value 50.
  EXPECT_TRUE(pddc->UpdateFromData());
  cct_ct.ct_eAlign = CA_MIDDLE;
  EXPECT_TRUE(pddc->UpdateFromData());
  EXPECT_EQ(pddc->ddc_idSelected, pddc->ddc_addmMembers[3].ddm_idMember);
  // The result tells whether the refresh changed something; with the member unchanged since the
  // last call it is false.
  EXPECT_FALSE(pddc->UpdateFromData());
}

TEST_F(ChoiceControlsTest, WithCodeNamesShownTheDropDownListsTheEntriesNames) {
  // The preferences are replaced before the control is bound, because binding fills the list.
  CGuiPreferences *pgp = static_cast<CGuiPreferences *>(guiCreateGuiPreferences());
  pgp->gp_bForceMDCodeNames = TRUE;
  guiSetGuiPreferences(pgp);
  CDropDownControl *pddc = Create("Control.DropDown_Naked", &guiGetDropDownControl);
  pddc->SetDataPath(PathTo("ct_eAlign"), "");
  // All five entries are listed now: each has a code name, including the one whose shown name is
  // missing.
  ASSERT_EQ(pddc->ddc_addmMembers.Count(), 5);
  EXPECT_EQ(pddc->ddc_addmMembers[3].ddm_idMember, IDENT("CA_HIDDEN"));
  EXPECT_EQ(std::string(pddc->ddc_addmMembers[4].ddm_strName.ConstData()), "CA_MIDDLE");
  EXPECT_EQ(Shown(pddc), "CA_LEFT");
  // Puts fresh preferences in place, so the forced code names do not carry over into later tests.
  guiSetGuiPreferences(static_cast<CGuiPreferences *>(guiCreateGuiPreferences()));
}

TEST_F(ChoiceControlsTest, ADropDownWithoutDataSaysSoAndAnUnknownValueEmptiesTheRefresh) {
  CDropDownControl *pddc = Create("Control.DropDown", &guiGetDropDownControl);
  // Its target pointer stays null, so its object count is 0.
  CChoiceSource csEmpty;
  pddc->SetDataPath(CDataPath(&csEmpty), "");
  EXPECT_EQ(Shown(pddc), "(No data)");
  EXPECT_EQ(pddc->ddc_addmMembers.Count(), 0);

  cct_ct.ct_eAlign = CA_LEFT;
  // Setting a new path also takes the control off csEmpty, which lives only as long as this test.
  pddc->SetDataPath(PathTo("ct_eAlign"), "");
  CLogWatch lw;
  cct_ct.ct_eAlign = CA_HIDDEN; // no member has it
  // The two ways of reading treat an unknown value differently. Loading logs an error and keeps
  // the old selection, "Left"; the refresh below clears the selection and reports a change.
  pddc->LoadFromData();
  EXPECT_EQ(lw.CountContaining("ERROR: Invalid member index"), 1);
  EXPECT_EQ(pddc->ddc_idSelected, IDENT("Left"));
  EXPECT_TRUE(pddc->UpdateFromData());
  EXPECT_EQ(pddc->ddc_idSelected, IDENT());
  EXPECT_EQ(Shown(pddc), "");
  // Storing with nothing selected writes nothing.
  pddc->StoreToData();
  EXPECT_EQ(cct_ct.ct_eAlign, CA_HIDDEN);
  pddc->ClearDataPath();
}

TEST_F(ChoiceControlsTest, ADropDownFilledByCodeTakesTheFirstOfTwoEqualKeys) {
  CDropDownControl *pddc = Create("Control.DropDown", &guiGetDropDownControl);
  IGuiObject *pi = CGuiObject::GetInterface(pddc);
  // With an empty identifier the key is made from the name, so this entry gets "One". The next
  // entry asks for that key explicitly and so collides with it.
  guiDropDownAddItem(pi, "One", 1, IDENT());
  guiDropDownAddItem(pi, "Uno", 2, IDENT("One"));
  EXPECT_EQ(pddc->FindMember(IDENT("One")), 0);
  // The lookup stops at the first match, so the data is 1 and the 2 of "Uno" is not reached by
  // this key.
  EXPECT_EQ(guiDropDownGetItemData(pi, IDENT("One")), 1);
  guiDropDownSelect(pi, IDENT("One"));
  EXPECT_EQ(guiDropDownGetSelection(pi), IDENT("One"));
  EXPECT_EQ(Shown(pddc), "One");
  // A key no member has shows the error text and reads nothing outside the list.
  pddc->SelectMember(IDENT("Two"), TRUE, TRUE);
  EXPECT_EQ(Shown(pddc), "error!");
  // The popup is not there to open.
  CLogWatch lw;
  EXPECT_EQ(guiSendMessage(pddc, IDENT("Message.ModificationRequested")), 0);
  EXPECT_EQ(lw.CountContaining("no popup menu"), 1);
}

TEST_F(ChoiceControlsTest, ANewChangeCountRebuildsTheListOnRefresh) {
  cct_ct.ct_eAlign = CA_RIGHT;
  CDropDownControl *pddc = Create("Control.DropDown", &guiGetDropDownControl);
  pddc->SetDataPath(PathTo("ct_eAlign"), "");
  // Added by hand to the four entries that came from the enum; it shows later whether the list was
  // rebuilt.
  guiDropDownAddItem(CGuiObject::GetInterface(pddc), "Extra", 99, IDENT());
  ASSERT_EQ(pddc->ddc_addmMembers.Count(), 5);
  EXPECT_FALSE(pddc->UpdateFromData()); // same count: the list stays, the value is the selected one
  EXPECT_EQ(pddc->ddc_addmMembers.Count(), 5);
  // The member keeps its value, so the true result of the next refresh comes from the rebuild
  // alone.
  cct_cs.MarkChanged();
  EXPECT_TRUE(pddc->UpdateFromData()); // rebuilt (the code's member gone) and re-selected
  EXPECT_EQ(pddc->ddc_addmMembers.Count(), 4);
  EXPECT_EQ(pddc->ddc_idSelected, IDENT("Right"));
  pddc->ClearDataPath();
}

// ---- Bit-field ----------------------------------------------------------------------------------------------

TEST_F(ChoiceControlsTest, ABitFieldNamesTheSetFlagsAndTogglesThemInTheMember) {
  cct_ct.ct_eFlags = ChoiceFlags(5);
  CBitFieldControl *pbfc = Create("Control.BitField", &guiGetBitFieldControl);
  pbfc->SetDataPath(PathTo("ct_eFlags"), "");
  // 5 is 1 + 4, so the first and third names are joined with a comma, in the order of the list.
  EXPECT_EQ(Shown(pbfc), "A,C");
  struct Case {
    UQUAD uqFrom;
    INDEX iToggle;
    UQUAD uqTo;
  };
  // A toggle counts a mask as set when any of its bits is set. So 1 toggled by 3 clears the whole
  // mask and gives 0, while 0 toggled by 3 sets both bits and gives 3.
  const Case acase[] = {{5, 2, 7}, {5, 1, 4}, {1, 3, 0}, {0, 3, 3}, {0, 4, 4}};
  for (const Case &c : acase) {
    cct_ct.ct_eFlags = ChoiceFlags(c.uqFrom);
    // The member was changed from outside, so the control must read it before it toggles.
    pbfc->UpdateFromData();
    EXPECT_EQ(SendWithArgument(pbfc, "Message.ToggleBitFieldItem", CVariant::FromINDEX(c.iToggle)), 1);
    EXPECT_EQ(UQUAD(cct_ct.ct_eFlags), c.uqTo) << c.uqFrom << " toggling " << c.iToggle;
  }
  cct_ct.ct_eFlags = ChoiceFlags(0);
  EXPECT_TRUE(pbfc->UpdateFromData());
  EXPECT_EQ(Shown(pbfc), "(none)");
  // Without its argument the toggle changes nothing.
  EXPECT_EQ(guiSendMessage(pbfc, IDENT("Message.ToggleBitFieldItem")), 0);
  EXPECT_EQ(UQUAD(cct_ct.ct_eFlags), 0u);
}

// Blocks the custom caption state for whichever node asks and leaves all other states unblocked.
BOOL BlockedCustomCaption(CGuiNode *, IDENT idState) { return idState == IDENT("NodeState.CustomCaption"); }

TEST_F(ChoiceControlsTest, ABitFieldWithACustomCaptionKeepsItWhileItsFlagsChange) {
  cct_ct.ct_eFlags = ChoiceFlags(5);
  CBitFieldControl *pbfc = Create("Control.BitField", &guiGetBitFieldControl);
  pbfc->SetDataPath(PathTo("ct_eFlags"), "");
  ASSERT_EQ(Shown(pbfc), "A,C");
  CDecoratorHooks &dh = guiGetDecoratorHooks();
  // dh refers to the shared hooks, so the old ones are copied first and put back below. No fatal
  // assertion may stand in between, as its early return would leave the hook in place for later
  // tests.
  const CDecoratorHooks dhSaved = dh;
  dh.dh_pfIsNodeBlocked = &BlockedCustomCaption;
  // The caption is set on the control's caption augment, the same text that the flag names would
  // otherwise replace.
  ICaptionAugment::Find(pbfc)->SetCaption("Mine");
  EXPECT_EQ(SendWithArgument(pbfc, "Message.ToggleBitFieldItem", CVariant::FromINDEX(2)), 1);
  cct_ct.ct_eFlags = ChoiceFlags(0);
  pbfc->UpdateFromData();
  // The text is read while the hook is still active and compared only after the hooks are
  // restored. It has then survived both a toggle, 5 to 7, and a refresh to 0.
  const std::string strBlocked = Shown(pbfc);
  dh = dhSaved;
  EXPECT_EQ(strBlocked, "Mine");
  // Unblocked, the next change names the flags again.
  cct_ct.ct_eFlags = ChoiceFlags(4);
  pbfc->UpdateFromData();
  EXPECT_EQ(Shown(pbfc), "C");
}

TEST_F(ChoiceControlsTest, AnEightByteBitFieldTestsAndSetsAllSixtyFourBits) {
  CBitFieldControl *pbfc = Create("Control.BitField_Naked", &guiGetBitFieldControl);
  pbfc->SetDataPath(PathTo("ct_eWide"), "");
  ASSERT_EQ(pbfc->bfc_abfmMembers.Count(), 2);
  // The sign flag's value is -2147483648: sign-extended it covers bit 31 and the whole high half.
  pbfc->Toggle(pbfc->bfc_abfmMembers[1].bfm_iBit);
  EXPECT_EQ(UQUAD(cct_ct.ct_eWide), 0xFFFFFFFF80000000ULL);
  EXPECT_EQ(Shown(pbfc), "Sign");
  // Only high bits set: the flag still counts as set, and toggling clears all of them.
  cct_ct.ct_eWide = ChoiceWideFlags(0x0000000100000000ULL);
  // The value is bit 32 alone. A check limited to the low 32 bits would see 0 here and show
  // "(none)".
  EXPECT_TRUE(pbfc->UpdateFromData());
  EXPECT_EQ(Shown(pbfc), "Sign");
  pbfc->Toggle(pbfc->bfc_abfmMembers[1].bfm_iBit);
  EXPECT_EQ(UQUAD(cct_ct.ct_eWide), 0u);
  EXPECT_EQ(Shown(pbfc), "(none)");
}

TEST_F(ChoiceControlsTest, AOneByteBitFieldReceivesOnlyItsLowByte) {
  CBitFieldControl *pbfc = Create("Control.BitField", &guiGetBitFieldControl);
  pbfc->SetDataPath(PathTo("ct_eByte"), "");
  // Points at the byte right behind the one-byte member, to show whether the store reaches past
  // it.
  UBYTE *pubAfter = reinterpret_cast<UBYTE *>(&cct_ct.ct_eByte) + 1;
  const UBYTE ubNext = *pubAfter;
  // 0x102 does not fit in a byte: the low byte 0x02 belongs in the member, and the 0x01 above it
  // is what a wider store would spill into the next byte.
  pbfc->SetState(0x102, 0x1);
  pbfc->StoreToData();
  EXPECT_EQ(UBYTE(cct_ct.ct_eByte), 0x02);
  EXPECT_EQ(*pubAfter, ubNext);
  // A member of another type gives no flags.
  pbfc->SetDataPath(PathTo("ct_iPlain"), "");
  // Rebinding drops the two flags listed for the byte member instead of keeping them.
  EXPECT_EQ(pbfc->bfc_abfmMembers.Count(), 0);
  EXPECT_EQ(Shown(pbfc), "(none)");
  pbfc->ClearDataPath();
}

// ---- Command bar --------------------------------------------------------------------------------------------

// The drop-down and the bit field paint their background under the caption and their arrow as the icon that
// their icon augment gives "DropDown.Icon"; the sheet's arrow is a solid 8 x 4 box.
class ChoiceBoxPaintTest : public CSkinnedControlTest {};

// Paints each kind alone into a small port and checks single pixels, then paints all four through
// the root node and saves the picture.
TEST_F(ChoiceBoxPaintTest, TheBackgroundAndTheArrowComeFromTheControlsAugments) {
  const COLOR colWhite = 0xFFFFFFFF;
  const COLOR colBlack = 0xFF000000;
  // In a 100 x 20 port the arrow is 4 pixels in from the right: x from 100 - 4 - 8 = 88 to 95; centred, y from
  // (20 - 4) / 2 = 8 to 11. The caption's text stays left of x 40 ("(none)" or nothing in the test font).
  const struct Probe {
    const char *strWhere;
    PIX x, y;
    COLOR col;
  } aprobe[] = {
      {"the arrow's top left", 88, 8, COL_SHEET_ARROW_DOWN},
      {"the arrow's bottom right", 95, 11, COL_SHEET_ARROW_DOWN},
      {"left of the arrow", 87, 9, colWhite},
      {"right of the arrow", 96, 9, colWhite},
      {"above the arrow", 90, 7, colWhite},
      {"below the arrow", 90, 12, colWhite},
      {"the background's corner", 0, 0, colWhite},
      {"the background's far corner", 99, 19, colWhite},
      {"the background's middle", 60, 10, colWhite},
  };
  for (const char *strKind : {"Control.DropDown", "Control.DropDown_Naked", "Control.BitField", "Control.BitField_Naked"}) {
    SCOPED_TRACE(strKind);
    CBaseControl *pbc = Make(strKind, {10, 10, 110, 30});
    ASSERT_NE(pbc, nullptr);
    // The background is white and the port is cleared to black, so a white probe proves that the
    // control painted that pixel itself.
    guiControlSetBackColor(guiGetNodeInterface(pbc), IDENT("Color.White"));
    CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(Box2l{0, 0, 100, 20});
    guiFillRect(&dp, IDENT("Color.Black"), nullptr);
    EXPECT_TRUE(pbc->OnPaint(&dp));
    for (const Probe &pr : aprobe) EXPECT_EQ(Pixel(pr.x, pr.y), pr.col) << pr.strWhere;
    // The probes check only chosen points. Counting every arrow pixel also rules out a stretched,
    // shifted or second arrow: 8 x 4 gives exactly 32.
    INDEX ctArrow = 0;
    for (PIX y = 0; y < 20; y++) {
      for (PIX x = 0; x < 100; x++) ctArrow += Pixel(x, y) == COL_SHEET_ARROW_DOWN ? 1 : 0;
    }
    EXPECT_EQ(ctArrow, 8 * 4);
    EXPECT_EQ(Pixel(100, 10), colBlack) << "outside the port";
    // The next kind is made in the same box, so the old control is removed first.
    guiDestroyObject(guiGetNodeInterface(pbc));
  }
  // The four side by side in the running tree, for a look.
  const char *const astrKinds[] = {"Control.DropDown", "Control.DropDown_Naked", "Control.BitField", "Control.BitField_Naked"};
  for (INDEX i = 0; i < 4; i++) {
    // The rows are 26 apart and 20 high, which leaves gaps of 6; the last one runs from y 82 to
    // 102.
    CBaseControl *pbc = Make(astrKinds[i], {4, 4 + i * 26, 124, 24 + i * 26});
    ASSERT_NE(pbc, nullptr);
    guiControlSetBackColor(guiGetNodeInterface(pbc), IDENT("Color.White"));
  }
  StepUntilIdle();
  guiFillRect(CanvasDrawPort(), IDENT("Color.Black"), nullptr);
  guiGetRootNode()->Paint(CanvasDrawPort());
  SaveImage();
}

TEST_F(ChoiceControlsTest, TheCommandBarShowsTheChosenToolbarAndHidesTheOneBefore) {
  CCommandBarControl *pcbc = Create("Control.CommandBar", &guiGetCommandBarControl);
  CBaseControl *pbcDrop = pcbc->GetDropDown();
  ASSERT_NE(pbcDrop, nullptr);
  CBaseControl *apbc[3];
  // The first and the third toolbar share an identifier on purpose, to show which of the two is
  // used.
  const char *astrIds[3] = {"Toolbar.Edit", "Toolbar.View", "Toolbar.Edit"};
  for (INDEX i = 0; i < 3; i++) {
    IHolderControl *pihc = guiCreateHolderControl(pcbc, CGNodeRect(), IDENT());
    apbc[i] = guiGetControl(pihc);
    // All start hidden, so a toolbar found visible later was shown by the bar's own switching.
    guiHideNodeLegacy(apbc[i]);
    CommandBarMember cbm;
    cbm.tbm_idRegisteredToolbar = IDENT(astrIds[i]);
    cbm.tbm_hbcToolbarControl = apbc[i];
    pcbc->cbc_atbmMembers.Push(cbm);
    // The drop-down entry and the bar's member are tied only by the identifier, so it must be the
    // same in both lists.
    guiDropDownAddItem(CGuiObject::GetInterface(pbcDrop), astrIds[i], i, IDENT(astrIds[i]));
  }
  // Choosing in the drop-down switches.
  static_cast<CDropDownControl *>(pbcDrop)->SelectMember(IDENT("Toolbar.Edit"), FALSE, TRUE);
  EXPECT_FALSE(guiIsNodeHiddenLegacy(apbc[0]));
  static_cast<CDropDownControl *>(pbcDrop)->SelectMember(IDENT("Toolbar.View"), FALSE, TRUE);
  EXPECT_TRUE(guiIsNodeHiddenLegacy(apbc[0]));
  EXPECT_FALSE(guiIsNodeHiddenLegacy(apbc[1]));
  EXPECT_TRUE(guiIsNodeHiddenLegacy(apbc[2])); // the second member of an identifier is never shown
  EXPECT_EQ(pcbc->cbc_idActiveToolbar, IDENT("Toolbar.View"));
  // An identifier that no member has still hides the toolbar shown before, and the active one
  // becomes empty instead of keeping the unknown name.
  pcbc->SetActiveToolbar(IDENT("Toolbar.None"));
  EXPECT_TRUE(guiIsNodeHiddenLegacy(apbc[1]));
  EXPECT_EQ(pcbc->cbc_idActiveToolbar, IDENT());
  pcbc->SetActiveToolbar(IDENT("Toolbar.Edit"));
  // An empty identifier hides the current toolbar without showing another.
  pcbc->SetActiveToolbar(IDENT());
  EXPECT_TRUE(guiIsNodeHiddenLegacy(apbc[0]));
}

TEST_F(ChoiceControlsTest, AToolbarControlDestroyedUnderTheBarIsNotTouchedAgain) {
  CCommandBarControl *pcbc = Create("Control.CommandBar", &guiGetCommandBarControl);
  IHolderControl *pihc = guiCreateHolderControl(pcbc, CGNodeRect(), IDENT());
  CommandBarMember cbm;
  cbm.tbm_idRegisteredToolbar = IDENT("Toolbar.Gone");
  cbm.tbm_hbcToolbarControl = guiGetControl(pihc);
  pcbc->cbc_atbmMembers.Push(cbm);
  pcbc->SetActiveToolbar(IDENT("Toolbar.Gone"));
  // The toolbar is destroyed while it is the active one. The bar's member stays in the list, but
  // its handle reads null afterwards.
  guiDestroyNode(guiGetControl(pihc));
  StepUntilIdle();
  EXPECT_EQ(pcbc->cbc_atbmMembers[0].tbm_hbcToolbarControl.Get(), nullptr);
  // Switching away and back finds no control and does nothing to freed memory (the sanitizer watches).
  pcbc->SetActiveToolbar(IDENT());
  pcbc->SetActiveToolbar(IDENT("Toolbar.Gone"));
  // The identifier is accepted because the list still has its member, even though there is no
  // control to show. An unlisted one would have left the active toolbar empty.
  EXPECT_EQ(pcbc->cbc_idActiveToolbar, IDENT("Toolbar.Gone"));
}

} // namespace
