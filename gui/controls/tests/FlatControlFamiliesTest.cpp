/*
 * Tests the free gui functions that take an interface pointer and pass the call on to the control
 * behind it. Each test makes its controls through the skinned fixture, calls the functions on
 * their interfaces, then reads the result back through the matching getter or from the control
 * object's own fields. Most tests run a table of cases, and in the radio and icon tests every row
 * starts from the state the row before it left. Where a refused call is expected, a log watch
 * counts the guard reports; a guard stays silent after its first report until it is rearmed, so
 * rearming has to come before the calls being counted.
 */
#include "gui/controls/FlatControlFamilies.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/testing/LogWatch.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/ButtonControl.h"
#include "gui/controls/CheckBoxControl.h"
#include "gui/controls/DropDownControl.h"
#include "gui/controls/RadioControl.h"
#include "gui/controls/tests/SkinnedControlTest.h"
#include "gui/core/DefaultStyle.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"
#include "gui/core/SkinRegistries.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Adds to the base fixture the step from a made node to its interface, which is what the functions
// under test take, and a counter for guard reports.
class FlatControlFamiliesTest : public CSkinnedControlTest {
protected:
  // A null node comes back as a null interface, so a control that could not be made shows up at
  // the caller's ASSERT_NE instead of being used here.
  static IGuiObject *Interface(CGuiNode *pgn) {
    return pgn != nullptr ? CGuiObject::GetInterface(pgn) : nullptr;
  }
  // The default box serves tests where the position doesn't matter. Tests with several controls
  // pass their own boxes, stacked downwards so that they don't overlap.
  IGuiObject *MakeInterface(const char *strKind, const Box2l &box = {10, 10, 150, 30},
                            const char *strIdent = "") {
    return Interface(Make(strKind, box, nullptr, strIdent));
  }
  // Recognises a report by its wording, so these counts depend on the guard's message text. The
  // count covers everything the given watch has seen so far, which is why later checks in a test
  // expect running totals.
  static int GuardReports(const CLogWatch &lw) { return lw.CountContaining("Code guard was activated"); }
};

// Each forwarder given nothing, or a control of another family, reports once and answers its neutral value;
// the families whose controls don't exist refuse a real control the same way.
TEST_F(FlatControlFamiliesTest, ANullOrWrongControlIsReportedOnceAndAnsweredNeutrally) {
  IGuiObject *piLabel = MakeInterface("Control.Label");
  IGuiObject *piEdit = MakeInterface("Control.TextBox_SL", {10, 40, 150, 60});
  IGuiObject *piList = MakeInterface("Control.List", {10, 70, 150, 120});
  ASSERT_NE(piLabel, nullptr);
  ASSERT_NE(piEdit, nullptr);
  ASSERT_NE(piList, nullptr);
  // Taken before any call is made, so that the end of the test can show the refused calls left the
  // text box's text alone.
  const CString strEditBefore = guiEditGetEnteredText(piEdit);
  // The two getters that fill an array write into these. The lambdas capture them by reference, so
  // they have to be declared before the table and live as long as it does.
  CStaticStackArray<CTreeGridItem *> aptgi;
  CStaticStackArray<CDataPath> adp;
  // One forwarder with its wrong control. A null piWrong means that only the null calls are tried.
  // Forwarders that return nothing have lambdas that simply answer true, so for them the test
  // rests on the report count.
  struct Case {
    const char *strName;
    IGuiObject *piWrong;                     // a control the forwarder must refuse
    std::function<bool(IGuiObject *)> fCall; // true when the answer was the neutral one
  };
  const Case acase[] = {
      {"guiSetControlCaption", nullptr,
       [](IGuiObject *pi) {
         guiSetControlCaption(pi, "x");
         return true;
       }},
      {"guiGetControlIdent", nullptr, [](IGuiObject *pi) { return guiGetControlIdent(pi).IsEmpty(); }},
      {"guiControlClearDataPath", nullptr,
       [](IGuiObject *pi) {
         guiControlClearDataPath(pi);
         return true;
       }},
      {"guiCheckBoxSetStyle", piLabel,
       [](IGuiObject *pi) {
         guiCheckBoxSetStyle(pi, CBA_LEFT);
         return true;
       }},
      {"guiRadioSelect", piLabel,
       [](IGuiObject *pi) {
         guiRadioSelect(pi);
         return true;
       }},
      {"guiRadioSetFlag8", piEdit,
       [](IGuiObject *pi) {
         guiRadioSetFlag8(pi, TRUE);
         return true;
       }},
      {"guiEditGetText", piLabel, [](IGuiObject *pi) { return guiEditGetText(pi) == ""; }},
      {"guiEditGetNumber", piLabel, [](IGuiObject *pi) { return guiEditGetNumber(pi) == 0.0f; }},
      {"guiEditGetCursorPosition", piList, [](IGuiObject *pi) { return guiEditGetCursorPosition(pi) == 0; }},
      {"guiEditSetLabelWidth", piLabel,
       [](IGuiObject *pi) {
         guiEditSetLabelWidth(pi, 16);
         return true;
       }},
      {"guiColorGetColor", piEdit, [](IGuiObject *pi) { return guiColorGetColor(pi) == 0; }},
      {"guiColorSpectrumSetComponents", piEdit,
       [](IGuiObject *pi) {
         guiColorSpectrumSetComponents(pi, GUI_CC_A, GUI_CC_H);
         return true;
       }},
      {"guiLabelSetAlignment", piEdit,
       [](IGuiObject *pi) {
         guiLabelSetAlignment(pi, LTA_RIGHT);
         return true;
       }},
      {"guiListGetSelectedCount", piLabel, [](IGuiObject *pi) { return guiListGetSelectedCount(pi) == 0; }},
      {"guiListGetFocusedItemText", piEdit,
       [](IGuiObject *pi) { return guiListGetFocusedItemText(pi) == ""; }},
      // Families without their controls: even a list or a text box is refused.
      {"guiTreeGridClear", piList,
       [](IGuiObject *pi) {
         guiTreeGridClear(pi);
         return true;
       }},
      {"guiTreeGridAddItem", piList,
       [](IGuiObject *pi) {
         return guiTreeGridAddItem(pi, nullptr, TRUE, FALSE, FALSE, IDENT("Row")) == nullptr;
       }},
      {"guiTreeGridGetSelectedItems", piList,
       [&aptgi](IGuiObject *pi) {
         guiTreeGridGetSelectedItems(pi, aptgi);
         return aptgi.Count() == 0;
       }},
      {"guiMetaTreeGetSelectedPaths", piList,
       [&adp](IGuiObject *pi) {
         guiMetaTreeGetSelectedPaths(pi, adp);
         return adp.Count() == 0;
       }},
      {"guiBrowserGetPath", piList, [](IGuiObject *pi) { return guiBrowserGetPath(pi) == ""; }},
      {"guiBrowserApplyInstanceData", piList,
       [](IGuiObject *pi) { return guiBrowserApplyInstanceData(pi, IDENT("Browser.Open")) == FALSE; }},
      {"guiBrowseListIsDirectoryMode", piList,
       [](IGuiObject *pi) { return guiBrowseListIsDirectoryMode(pi) == FALSE; }},
      {"guiTextureDisplayGetChannels", piLabel,
       [](IGuiObject *pi) { return guiTextureDisplayGetChannels(pi) == TC_NONE; }},
      {"guiTextEditorInsertText", piEdit,
       [](IGuiObject *pi) { return guiTextEditorInsertText(pi, "x") == FALSE; }},
      {"guiValueChangeGetRange", piEdit,
       [](IGuiObject *pi) {
         // Both components are compared, as the neutral range is zero at either end.
         const Vector2f v = guiValueChangeGetRange(pi);
         return v.x == 0.0f && v.y == 0.0f;
       }},
  };
  for (const Case &c : acase) {
    // A fresh watch for each row starts the count at zero, so reports from earlier rows don't add
    // to this one.
    CLogWatch lw;
    // Guards that fired in an earlier row or test would otherwise stay silent, and the count below
    // would come out too low.
    dbgRearmCodeGuards();
    EXPECT_TRUE(c.fCall(nullptr)) << c.strName;
    // The same call again: it must still answer neutrally, but its guard has already fired, so the
    // log gains nothing and the count stays at 1.
    EXPECT_TRUE(c.fCall(nullptr)) << c.strName;
    EXPECT_EQ(GuardReports(lw), 1) << c.strName << ": one report for two null calls";
    if (c.piWrong == nullptr) continue;
    // The null calls have used up the guard. Without rearming, a wrong control caught by that same
    // guard would be refused silently and the total would stay at 1.
    dbgRearmCodeGuards();
    EXPECT_TRUE(c.fCall(c.piWrong)) << c.strName;
    // The watch is still the one from the null calls, so 2 means one report from those and one
    // from the wrong control.
    EXPECT_EQ(GuardReports(lw), 2) << c.strName << ": the wrong control is reported";
  }
  // The wrong controls kept what they had.
  EXPECT_STREQ(guiGetControlIdent(piLabel).ConstData(), "Control.Label");
  EXPECT_EQ(guiEditGetEnteredText(piEdit), strEditBefore);
}

// The forwarders that live with their controls answer a null control as neutrally, without a crash.
TEST_F(FlatControlFamiliesTest, TheForwardersBesideTheirControlsTakeANullControl) {
  // The calls take no argument because null is written into each of them; there is no
  // wrong-control variant here.
  struct Case {
    const char *strName;
    std::function<bool()> fCall;
  };
  const Case acase[] = {
      {"guiCheckBoxGetState", [] { return guiCheckBoxGetState(nullptr) == CBS_UNCHECKED; }},
      {"guiCheckBoxSetState",
       [] {
         guiCheckBoxSetState(nullptr, CBS_CHECKED);
         return true;
       }},
      {"guiCheckBoxSetAutoCaption",
       [] {
         guiCheckBoxSetAutoCaption(nullptr, FALSE);
         return true;
       }},
      {"guiDropDownGetSelection", [] { return guiDropDownGetSelection(nullptr).IsEmpty(); }},
      {"guiDropDownSelect",
       [] {
         guiDropDownSelect(nullptr, IDENT("Key"));
         return true;
       }},
      {"guiExecuteControl", [] { return guiExecuteControl(nullptr) == FALSE; }},
      {"guiDisableNode",
       [] {
         guiDisableNode(nullptr);
         return true;
       }},
      {"guiIsNodeEnabled", [] { return guiIsNodeEnabled(nullptr) == TRUE; }},
  };
  // Only the answers are checked, not the log. Neutral doesn't always mean zero or false:
  // guiIsNodeEnabled answers TRUE for a null node.
  for (const Case &c : acase)
    EXPECT_TRUE(c.fCall()) << c.strName;
}

TEST_F(FlatControlFamiliesTest, ATextBoxShowsATypedValueAndAnswersItAsTextAndNumber) {
  IGuiObject *pi = MakeInterface("Control.TextBox_SL");
  ASSERT_NE(pi, nullptr);
  // The kind decides which input field counts: strText for text and also for the identifier,
  // iValue for the integer, fValue for the float. strShown and fNumber are what the box must
  // answer afterwards.
  struct Case {
    EditValueKind eKind;
    const char *strText;
    INDEX iValue;
    FLOAT fValue;
    const char *strShown;
    FLOAT fNumber;
  };
  // Text that is not a number, such as the path or the identifier, reads as 0, while -42 reads
  // back as -42 and 2.5 as 2.5.
  const Case acase[] = {
      {EVK_TEXT, "C:\\Games", 0, 0.0f, "C:\\Games", 0.0f},
      {EVK_INTEGER, "", -42, 0.0f, "-42", -42.0f},
      {EVK_FLOAT, "", 0, 2.5f, "2.5", 2.5f},
      {EVK_IDENT, "Choice.Second", 0, 0.0f, "Choice.Second", 0.0f},
  };
  // All rows use the same text box, so every value also has to replace the one shown before it.
  for (const Case &c : acase) {
    EditValue ev;
    ev.ev_eKind = c.eKind;
    ev.ev_strText = c.strText;
    ev.ev_iValue = c.iValue;
    ev.ev_fValue = c.fValue;
    // The identifier has its own field in EditValue, so it is built from the row's text just for
    // this kind.
    if (c.eKind == EVK_IDENT) ev.ev_idValue = IDENT(c.strText);
    guiEditSetValue(pi, ev);
    EXPECT_EQ(guiEditGetText(pi), c.strShown) << c.strShown;
    EXPECT_EQ(guiEditGetEnteredText(pi), c.strShown) << c.strShown;
    // Exact comparison works because 0, -42 and 2.5 can all be represented exactly as floats.
    EXPECT_EQ(guiEditGetNumber(pi), c.fNumber) << c.strShown;
  }
  // A text value, then the cursor put inside it.
  guiEditSetValueText(pi, "Telmora");
  EXPECT_EQ(guiEditGetText(pi), "Telmora");
  // Position 3 lies within the seven letters of the text, so the answer doesn't depend on how a
  // position past the end is handled.
  guiEditSetCursorPosition(pi, 3);
  EXPECT_EQ(guiEditGetCursorPosition(pi), 3);
}

TEST_F(FlatControlFamiliesTest, EditModeOneRefusesTypingAndTheLabelWidthSetsTheLabelColumn) {
  // The cast is unchecked and relies on this kind being made as an edit control. A null result
  // stays null through the cast, so the assertion below still catches it.
  CEditControl *pec = static_cast<CEditControl *>(Make("Control.TextBox_Labeled_SL", {10, 10, 210, 30}));
  ASSERT_NE(pec, nullptr);
  IGuiObject *pi = Interface(pec);
  guiEditSetLabel(pi, "Name");
  guiEditSetValueText(pi, "abc");
  // Mode 1 turns the control's read-only flag on and mode 0 turns it off again; the flag is read
  // from the control itself.
  guiEditSetMode(pi, 1);
  EXPECT_TRUE(pec->ec_bReadOnly);
  guiEditSetMode(pi, 0);
  EXPECT_FALSE(pec->ec_bReadOnly);
  // The label column takes its width from the left of the box: widening it from 16 to 40 moves the text
  // area's left edge 24 pixels right, whatever the border takes.
  guiEditSetLabelWidth(pi, 16);
  // Layout has to settle before the client box is read, otherwise the measured edge could still
  // belong to the old width.
  StepUntilIdle();
  EXPECT_EQ(pec->ec_pixLabelWidth, 16);
  // Kept as the reference edge. Comparing two measurements cancels out the border and any other
  // fixed inset, leaving 40 - 16 = 24.
  const SLONG slLeft16 = guiGetClientBox(pec).x0;
  guiEditSetLabelWidth(pi, 40);
  StepUntilIdle();
  EXPECT_EQ(guiGetClientBox(pec).x0 - slLeft16, 24);

  // A text box without a label column reports the label and its width, once each.
  IGuiObject *piPlain = MakeInterface("Control.TextBox_SL", {10, 40, 150, 60});
  // Started after the plain box is made, so the count covers just the two refused calls below.
  CLogWatch lw;
  dbgRearmCodeGuards();
  guiEditSetLabel(piPlain, "Name");
  guiEditSetLabelWidth(piPlain, 16);
  // One rearm is enough for both calls: each reports at its own guard, giving 1 + 1 = 2.
  EXPECT_EQ(GuardReports(lw), 2);
}

TEST_F(FlatControlFamiliesTest, RadioButtonsAreSelectedAndDeselectedThroughTheirGroup) {
  CRadioControl *prc = static_cast<CRadioControl *>(Make("Control.Radio", {10, 10, 150, 60}));
  ASSERT_NE(prc, nullptr);
  // AddItem belongs to the radio interface, so the general interface pointer is cast down to it;
  // the control must really be a radio control for this to hold.
  IRadioControl *pirc = static_cast<IRadioControl *>(Interface(prc));
  pirc->AddItem("One", 1, IDENT("Radio.One"));
  pirc->AddItem("Two", 2, IDENT("Radio.Two"));
  ASSERT_EQ(prc->rc_ariItems.Count(), 2);
  // Adding an item also creates its button. The pointers are taken once both items are in, and the
  // group isn't changed after that.
  IGuiObject *piOne = prc->rc_ariItems[0].ri_hrbButton.Get();
  IGuiObject *piTwo = prc->rc_ariItems[1].ri_hrbButton.Get();
  // An empty strSelected means that no button of the group is selected.
  struct Case {
    IGuiObject *pi;
    BOOL bSelect;
    const char *strSelected;
  };
  // The order matters, since every row builds on the last. The selection goes from Two, stays at
  // Two when One is deselected, moves to One, and ends with nothing selected once One itself is
  // deselected.
  const Case acase[] = {
      {piTwo, TRUE, "Radio.Two"},
      {piOne, FALSE, "Radio.Two"}, // not the selected one: nothing changes
      {piOne, TRUE, "Radio.One"},
      {piOne, FALSE, ""},
  };
  for (const Case &c : acase) {
    if (c.bSelect)
      guiRadioSelect(c.pi);
    else
      guiRadioDeselect(c.pi);
    // The group's record and both buttons must agree: selecting One has to switch Two off as well,
    // without a separate call for it.
    EXPECT_STREQ(prc->rc_idSelected.ConstData(), c.strSelected);
    // One side is a std::string so that the texts are compared; two plain C strings would be
    // compared by address.
    EXPECT_EQ(static_cast<CRadioButton *>(IGuiObject::GetObject(piOne))->IsOn(),
              c.strSelected == std::string("Radio.One"));
    EXPECT_EQ(static_cast<CRadioButton *>(IGuiObject::GetObject(piTwo))->IsOn(),
              c.strSelected == std::string("Radio.Two"));
  }
  CBaseControl *pbcTwo = guiGetControl(piTwo);
  guiRadioSetFlag8(piTwo, TRUE);
  // Masking with 0x8 looks at this one bit and ignores the button's other flags, which the test
  // makes no claim about.
  EXPECT_EQ(pbcTwo->bc_ulControlFlags & 0x8, 0x8u);
  guiRadioSetFlag8(piTwo, FALSE);
  EXPECT_EQ(pbcTwo->bc_ulControlFlags & 0x8, 0u);
}

TEST_F(FlatControlFamiliesTest, CheckBoxColourAndLabelSettersReachTheirControls) {
  IGuiObject *piCheck = MakeInterface("Control.CheckBox");
  IGuiObject *piColor = MakeInterface("Control.Color", {10, 40, 150, 60});
  IGuiObject *piSpectrum = MakeInterface("Control.ColorSpectrum", {10, 70, 80, 140});
  IGuiObject *piLabel = MakeInterface("Control.Label", {10, 150, 150, 170});
  ASSERT_NE(piCheck, nullptr);
  ASSERT_NE(piColor, nullptr);
  ASSERT_NE(piSpectrum, nullptr);
  ASSERT_NE(piLabel, nullptr);

  guiCheckBoxSetState(piCheck, CBS_CHECKED);
  EXPECT_EQ(guiCheckBoxGetState(piCheck), CBS_CHECKED);
  guiCheckBoxSetStyle(piCheck, CBA_LEFT);
  // The alignment is read from the control's field, which shows that the setter reached the
  // control rather than just returning.
  EXPECT_EQ(guiGetCheckBoxControl(piCheck)->cbc_cbaAlignment, CBA_LEFT);

  guiColorSetColor(piColor, 0x80112233);
  // The value has its top bit set, so it also shows that the colour survives the round trip with
  // all 32 bits, the highest included.
  EXPECT_EQ(guiColorGetColor(piColor), 0x80112233u);
  // Bits above the fourth are dropped.
  guiColorSetChannelMask(piColor, 0xF5);
  // 0xF5 is 1111 0101 in binary; keeping the low four bits leaves 0101, which is 0x5.
  EXPECT_EQ(static_cast<CColorControl *>(guiGetControl(piColor))->cc_ulFlags, 0x5u);

  guiColorSpectrumSetComponents(piSpectrum, GUI_CC_A, GUI_CC_H);
  const CColorSpectrumControl *pcsc = static_cast<CColorSpectrumControl *>(guiGetControl(piSpectrum));
  // Two different components are passed so that swapping the X and Y arguments would be noticed.
  EXPECT_EQ(pcsc->csc_ccX, GUI_CC_A);
  EXPECT_EQ(pcsc->csc_ccY, GUI_CC_H);

  guiLabelSetAlignment(piLabel, LTA_RIGHT);
  guiSetControlCaption(piLabel, "Folder");
  EXPECT_EQ(guiGetControl(piLabel)->GetCaption(), "Folder");
}

TEST_F(FlatControlFamiliesTest, ControlsAreFoundByIdentifierAndTellTheirType) {
  CBaseControl *pbcLabel = Make("Control.Label", {10, 10, 150, 30}, nullptr, "Label.Found");
  ASSERT_NE(pbcLabel, nullptr);
  // A node that carries an identifier but is not a control, to show that the control search looks
  // at what a node is and not just at its name.
  IPlainNode *pipn =
      guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 100, 20, 120}), IDENT("Plain.Found"));
  ASSERT_NE(pipn, nullptr);
  struct Case {
    const char *strIdent;
    BOOL bFound;
  };
  const Case acase[] = {{"Label.Found", TRUE}, {"Plain.Found", FALSE}, {"Nothing.Here", FALSE}};
  for (const Case &c : acase) {
    // Searched once with the default arguments and once with them spelled out; both forms must
    // agree for a control, for a plain node and for a name nobody has.
    CBaseControl *pbc = guiFindControl(guiGetRootNode(), IDENT(c.strIdent));
    EXPECT_EQ(pbc != nullptr, c.bFound != FALSE) << c.strIdent;
    EXPECT_EQ(guiFindControl(guiGetRootNode(), IDENT(c.strIdent), TRUE, FALSE) != nullptr, c.bFound != FALSE);
  }
  // The rows above show only that something was found; this shows that it is the very control made
  // at the start.
  EXPECT_EQ(guiFindControl(guiGetRootNode(), IDENT("Label.Found")), pbcLabel);
  // The label as its interface through the core's child search; a plain node has none.
  EXPECT_EQ(guiFindChildInterface(guiGetRootNode(), IDENT("Label.Found"), GFC_RECURSIVE),
            static_cast<ILabelControl *>(Interface(pbcLabel)));
  // The node exists, as the creation above was asserted, so null here means it has no interface
  // and not that the search missed a missing name.
  EXPECT_EQ(guiFindChildInterface(guiGetRootNode(), IDENT("Plain.Found"), GFC_RECURSIVE), nullptr);

  struct TypeCase {
    const char *strKind;
    const char *strIdent;
  };
  // In these rows the kind and the reported type are the same. That is not a general rule: a
  // control made as Control.Button_Flat also calls itself Control.Button.
  const TypeCase atc[] = {
      {"Control.Label", "Control.Label"},
      {"Control.CheckBox", "Control.CheckBox"},
      {"Control.Button", "Control.Button"},
      {"Control.List", "Control.List"},
  };
  for (const TypeCase &tc : atc) {
    IGuiObject *pi = MakeInterface(tc.strKind, {0, 130, 40, 150});
    ASSERT_NE(pi, nullptr) << tc.strKind;
    EXPECT_STREQ(guiGetControlIdent(pi).ConstData(), tc.strIdent) << tc.strKind;
  }
}

TEST_F(FlatControlFamiliesTest, SelectingAControlUsesItsSelectionAugmentAndViewsAnswerForPlainNodes) {
  CBaseControl *pbc = Make("Control.Label", {10, 10, 150, 30});
  ASSERT_NE(pbc, nullptr);
  IGuiObject *pi = Interface(pbc);
  CLogWatch lw;
  // Clears what earlier tests may have used up, so that the first refused selection is certain to
  // be logged.
  dbgRearmCodeGuards();
  // A label has no selection augment until one is attached: reported, nothing selected.
  ASSERT_EQ(guiFindSelectionAugment(pbc), nullptr);
  guiSelectControl(pi);
  EXPECT_EQ(GuardReports(lw), 1);
  ASSERT_NE(guiAttachSelectionAugment(pbc), nullptr);
  // Looked up after attaching, with the same search that gave null before, so the selection is
  // checked on the augment that the control itself is found to have.
  ISelectionAugment *pisa = guiFindSelectionAugment(pbc);
  guiSelectControl(pi);
  // Selecting through the flat call puts the control into this named group, and deselecting takes
  // it out; the name here has to match the one the forwarder uses.
  EXPECT_TRUE(ISelectionAugment::IsSelectedIn(pisa, IDENT("SelectionGroup.SelectedControl")));
  guiDeselectControl(pi);
  EXPECT_FALSE(ISelectionAugment::IsSelectedIn(pisa, IDENT("SelectionGroup.SelectedControl")));

  // No node is a view control: the target is the node itself, the settings name empty.
  EXPECT_EQ(guiViewControlGetTarget(pbc), pbc);
  EXPECT_EQ(guiViewControlGetTarget(nullptr), nullptr);
  EXPECT_TRUE(guiViewControlGetSettingsName(pbc).IsEmpty());
  EXPECT_FALSE(guiViewControlBeginAction(pbc));
  // Counted afresh because the watch already holds the report from the failed selection, and the
  // calls in between are not checked for theirs. Just the difference of one matters.
  const int ctBefore = GuardReports(lw);
  EXPECT_EQ(guiViewControlGetSettings(pbc), nullptr);
  EXPECT_EQ(GuardReports(lw), ctBefore + 1);
}

TEST_F(FlatControlFamiliesTest, TheDefaultStyleRegistersTheControlTypesWhoseClassesExist) {
  // A null strIdent means the type is registered but the name its control answers with is not
  // checked.
  struct Case {
    const char *strType;
    const char *strBase;  // null: not registered
    const char *strIdent; // what the made control calls its type
  };
  // The registered name and the name a control gives itself are separate:
  // Control.TextBox_Labeled_SL_VC answers "Edit control". Control.Base has an empty base, as the
  // others lead back to it, Control.ScriptEdit by way of Control.TextBox.
  const Case acase[] = {
      {"Control.Base", "", "Control.Base"},
      {"Control.Label", "Control.Base", "Control.Label"},
      {"Control.Holder", "Control.Base", "Control.Holder"},
      {"Control.TextBox_Labeled_SL_VC", "Control.Base", "Edit control"},
      {"Control.ScriptEdit", "Control.TextBox", nullptr},
      {"Control.List", "Control.Base", "Control.List"},
      {"Control.GroupSeparator", "Control.Base", "Control.GroupSeparator"},
      {"Control.Button_Flat", "Control.Base", "Control.Button"},
      {"Control.TreeGrid", nullptr, nullptr},
      {"Control.MetaTree", nullptr, nullptr},
      {"Control.View3D", nullptr, nullptr},
      {"Control.ResourceBrowseList", nullptr, nullptr},
  };
  for (const Case &c : acase) {
    const CRegisteredControlType *prct = guiFindControlType(IDENT(c.strType));
    if (c.strBase == nullptr) {
      EXPECT_EQ(prct, nullptr) << c.strType;
      // Nothing can be made from an unregistered type, so the remaining checks don't apply.
      continue;
    }
    ASSERT_NE(prct, nullptr) << c.strType;
    EXPECT_STREQ(prct->rct_idBaseType.ConstData(), c.strBase) << c.strType;
    CGuiObject *pgo = guiCreateObjectOfControlType(IDENT(c.strType));
    // Must come before the cast below, which is unchecked and relies on the object being a
    // control.
    ASSERT_TRUE(guiIsOfClass(pgo, CBaseControl::mdGetStaticType())) << c.strType;
    if (c.strIdent != nullptr) {
      EXPECT_STREQ(static_cast<CBaseControl *>(pgo)->GetControlIdent().ConstData(), c.strIdent) << c.strType;
    }
    // The object was created on its own and never put under a parent here, so the test has to
    // delete it.
    memDeleteObject(pgo);
  }
  // A second run of the registration adds no second record of a type.
  const CRegisteredControlType *prctLabel = guiFindControlType(IDENT("Control.Label"));
  guiRegisterDefaultControlTypes();
  // The same pointer as before shows that the existing record was kept, not replaced by a new one.
  EXPECT_EQ(guiFindControlType(IDENT("Control.Label")), prctLabel);
}

} // namespace

namespace {

TEST_F(FlatControlFamiliesTest, IconsDataPathsAndLinksGoToTheControlsOwnOperations) {
  CButtonControl *pbtc = static_cast<CButtonControl *>(Make("Control.Button", {10, 10, 90, 30}));
  ASSERT_NE(pbtc, nullptr);
  IGuiObject *piButton = Interface(pbtc);
  struct Case {
    const char *strIntent; // "" sets both
    const char *strIcon;
    const char *strNormal;
    const char *strPushed;
  };
  // Rows build on each other. The first sets both icons, the next two change one icon each and
  // leave the other, and the unknown intent changes neither, so the last row repeats the icons of
  // the third.
  const Case acase[] = {
      {"", "Icon.Both", "Icon.Both", "Icon.Both"},
      {"IconIntent.Pushed", "Icon.Down", "Icon.Both", "Icon.Down"},
      {"IconIntent.Normal", "Icon.Up", "Icon.Up", "Icon.Down"},
      {"IconIntent.Unknown", "Icon.Other", "Icon.Up", "Icon.Down"},
  };
  for (const Case &c : acase) {
    // An empty text in the table stands for the default identifier, the form that addresses both
    // icons at once.
    guiSetControlIcon(piButton, c.strIntent[0] != 0 ? IDENT(c.strIntent) : IDENT(), IDENT(c.strIcon));
    EXPECT_STREQ(pbtc->btc_idNormalIcon.ConstData(), c.strNormal) << c.strIntent;
    EXPECT_STREQ(pbtc->btc_idPushedIcon.ConstData(), c.strPushed) << c.strIntent;
  }

  // A check box bound through the flat API shows the member and lets go of it.
  CTestPageSource tps;
  // Set before binding, so that the checked state below can come only from the control reading the
  // member.
  tps.tps_tpd.tpd_bShortcut = TRUE;
  IGuiObject *piCheck = MakeInterface("Control.CheckBox", {10, 40, 150, 60});
  ASSERT_NE(piCheck, nullptr);
  guiControlSetDataPath(piCheck, tps.PathTo("tpd_bShortcut"), IDENT());
  EXPECT_EQ(guiCheckBoxGetState(piCheck), CBS_CHECKED);
  EXPECT_EQ(guiGetControl(piCheck)->GetDataPath()->GetRoot(), &tps);
  guiControlClearDataPath(piCheck);
  // Clearing keeps the control's data path object and empties its root, which is why the path can
  // still be dereferenced here.
  EXPECT_EQ(guiGetControl(piCheck)->GetDataPath()->GetRoot(), nullptr);
  // The second form binds to the source itself with an empty path.
  guiControlSetDataPath(piCheck, &tps, IDENT());
  EXPECT_EQ(guiGetControl(piCheck)->GetDataPath()->GetRoot(), &tps);
  // The source is a local of this test while the check box was made through the fixture, so the
  // binding is released before the source goes out of scope.
  guiControlClearDataPath(piCheck);

  // A control without links answers two empty texts, whatever the strings held.
  CString strInternal = "stale", strExternal = "stale";
  guiGetControlLinksAt(piButton, strInternal, strExternal, {5, 5});
  EXPECT_EQ(strInternal, "");
  EXPECT_EQ(strExternal, "");
}

// A control made by its control type stands under its parent with its identifier, its rectangle (the legacy
// form's 300000 - n glued n pixels in from the far side) and its type's look, initialised; a type that
// nobody registered gives null, logged by name, and no control.
TEST_F(FlatControlFamiliesTest, AControlMadeByItsTypeStandsWhereItsRectangleSays) {
  CGuiNode *pgnRoot = guiGetRootNode();
  const Box2l boxRoot = guiGetAbsoluteBox(pgnRoot);
  // The order is left, top, right, bottom. The right edge is stored as 299970 and means 30 pixels
  // in from the root's right side: in a root reaching from 0 to 800 the button would span 10 to
  // 770.
  const SLONG aslLegacy[4] = {10, 20, 300000 - 30, 50};
  CBaseControl *pbc = guiCreateControlLegacy(pgnRoot, IDENT("Control.Button"), aslLegacy, IDENT("Made"));
  ASSERT_NE(pbc, nullptr);
  // The rectangle is turned into a box during layout, so the absolute box is read only once the
  // gui has settled.
  StepUntilIdle();
  EXPECT_EQ(guiGetParent(pbc), pgnRoot);
  EXPECT_EQ(guiGetNodeIdent(pbc), IDENT("Made"));
  EXPECT_NE(pbc->gn_pgnp->gnp_ulFlags & GNF_INITIALIZED, 0u);
  EXPECT_EQ(guiGetControlIdent(Interface(pbc)), IDENT("Control.Button"));
  const Box2l box = guiGetAbsoluteBox(pbc);
  EXPECT_EQ(box.x0, boxRoot.x0 + 10);
  EXPECT_EQ(box.y0, boxRoot.y0 + 20);
  EXPECT_EQ(box.x1, boxRoot.x1 - 30);
  // A plain number counts from the near side for this edge too, so the bottom is 50 below the
  // root's top and the button is 50 - 20 = 30 pixels high.
  EXPECT_EQ(box.y1, boxRoot.y0 + 50);

  CLogWatch lw;
  EXPECT_EQ(guiCreateControl(pgnRoot, IDENT("Control.Nope"), CGNodeRect(), IDENT("Nope")), nullptr);
  EXPECT_EQ(lw.CountContaining("Usage of unregistered control type 'Control.Nope'"), 1);
  // Null alone would not show whether a control had been left behind under the root, so the
  // identifier is searched for as well.
  EXPECT_EQ(guiFindControl(pgnRoot, IDENT("Nope")), nullptr);
}

} // namespace
