// The editors of a document panel: the choice list's selection model, the editor switch and its order of
// calls, the editor commands and their fallbacks, suspending around saving, and the teardown.

#include "core/base/Memory.h"
#include "core/base/tests/CodeGuardCounter.h"
#include "core/resources/Variant.h"
#include "editor/BaseEditor.h"
#include "editor/DocumentEditors.h"
#include "editor/DocumentPanel.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/ShiftManagerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/RootNode.h"
#include "gui/panels/MenuPanel.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/valuecontrols/SelectionDropDownControl.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One journal for the whole program, written by editors and panels alike, so a list compared with
// it also fixes the order between the two. Entries pile up across tests, and whoever compares must
// clear it just before the action under test.
std::vector<std::string> &EditorsJournal() {
  static std::vector<std::string> s_astr;
  return s_astr;
}
void Note(const std::string &str) {
  EditorsJournal().push_back(str);
}

// An editor whose type name is its letter and that notes every call of the protocol as "A:Activate".
class CLetterEditor : public CBaseEditor {
public:
  std::string le_strLetter;
  // What this editor answers to OnExecuteSelectedData. FALSE means it did nothing with the data,
  // which sends the panel's command on to its fallbacks.
  BOOL le_bExecutes = FALSE;
  explicit CLetterEditor(const char *strLetter) : le_strLetter(strLetter) {}
  // The tests hand their editors to AddEditor and do not delete them, so this entry shows when the
  // panel's teardown does.
  ~CLetterEditor() override { Note(le_strLetter + ":destroyed"); }
  void GetEditorType(IDENT &id) override { id = IDENT(("Editor." + le_strLetter).c_str()); }
  // The suffix tells whether editor data arrived. CEditorsPanel has data for B alone, so the same
  // step reads "A:Activate" for A and "B:Activate+data" for B.
  void OnActivate(CDocumentPanel *, CEditorData *ped) override {
    Note(le_strLetter + ":Activate" + (ped != nullptr ? "+data" : ""));
  }
  void OnDeactivate(CDocumentPanel *, CEditorData *) override { Note(le_strLetter + ":Deactivate"); }
  void OnSetAsPrimary(CDocumentPanel *) override { Note(le_strLetter + ":SetAsPrimary"); }
  void OnUnsetAsPrimary(CDocumentPanel *) override { Note(le_strLetter + ":UnsetAsPrimary"); }
  void OnSetAsCurrent(CDocumentPanel *, CBaseEditor *, CEditorData *) override { Note(le_strLetter + ":SetAsCurrent"); }
  void OnUnsetAsCurrent(CDocumentPanel *, CEditorData *) override { Note(le_strLetter + ":UnsetAsCurrent"); }
  void OnSwitchedTo(CDocumentPanel *) override { Note(le_strLetter + ":SwitchedTo"); }
  void OnSwitchingFrom(CDocumentPanel *) override { Note(le_strLetter + ":SwitchingFrom"); }
  // A missing control shows up as " null". The expected lists have plain "A:ViewAdded", so they
  // also check that a real view was passed.
  void OnEditorViewAdded(CBaseControl *pbc) override { Note(le_strLetter + ":ViewAdded" + (pbc ? "" : " null")); }
  void OnEditorViewRemoving(CBaseControl *pbc) override {
    Note(le_strLetter + ":ViewRemoving" + (pbc ? "" : " null"));
  }
  // The holder is null when the whole document goes: the termination test expects
  // "B:RemoveFromDocument null".
  void OnRemoveFromDocument(CDocumentPanel *, CGuiNode *pgnHolder) override {
    Note(le_strLetter + ":RemoveFromDocument" + (pgnHolder ? "" : " null"));
  }
  BOOL OnExecuteSelectedData() override {
    Note(le_strLetter + ":Execute");
    return le_bExecutes;
  }
};

// A document that hands data to editor B only and notes what it is asked.
class CEditorsPanel : public CDocumentPanel {
public:
  // The request is noted before it is answered, and an editor other than B finds the array as it
  // was passed in. That gives the tests one editor with data and one without.
  void GetEditorData(IDENT idEditor, CStaticStackArray<CEditorData> &aed) override {
    Note(std::string("data ") + idEditor.ConstData());
    if (idEditor == IDENT("Editor.B")) aed.Push(CEditorData());
  }
  // Releases do not pair one to one with requests. A is asked for when it is selected and again
  // when it is left, and is released once, after it has stopped being current.
  void ReleaseEditorData(IDENT idEditor) override { Note(std::string("release ") + idEditor.ConstData()); }
  // A document without views that leaves its activation to the test.
  BOOL InitializeDocument() override { return TRUE; }
  // The entry places the document's own termination in the teardown: after the editors are removed
  // from the document and before they are destroyed.
  BOOL OnTerminateDocument() override {
    Note("terminate document");
    return TRUE;
  }
};

// The factory registered for "DocEditorsTest.Document". The cast at the end of MakePanel relies on
// it making a CEditorsPanel.
CGuiObject *CreateEditorsPanel() {
  return memNew<CEditorsPanel>();
}

// A choice list whose callbacks write the versions they see.
class CCountedList : public CEditorChoiceList {
public:
  std::vector<std::string> cl_astrCalls;
  // The callbacks are registered here, after the base is built, so the calls start with the first
  // change a test makes. The pointer given as first argument is the one the lambdas cast back, so
  // it must be a CCountedList.
  CCountedList() {
    AddSelectionChangedCallback(this, [](void *p) {
      CCountedList *pcl = static_cast<CCountedList *>(p);
      // The version is read inside the callback. The first change is expected as "selection 1", so
      // the list must raise its version before it tells anyone.
      pcl->cl_astrCalls.push_back("selection " + std::to_string(pcl->GetSelectionVersion()));
    });
    AddItemsChangedCallback(this, [](void *p) {
      CCountedList *pcl = static_cast<CCountedList *>(p);
      pcl->cl_astrCalls.push_back("items " + std::to_string(pcl->GetItemsVersion()));
    });
  }
  // The identifiers of the selected items in selection order: "B A".
  std::string Selected() {
    std::string str;
    // Goes by position in the selection and translates each to an identifier, so the result can be
    // compared before and after a removal shifts the item indices.
    for (INDEX i = 0; i < GetSelectedCount(); i++) {
      str += (str.empty() ? "" : " ") + std::string(ecl_aidItems[GetSelectedIndex(i)].ConstData());
    }
    return str;
  }
};

class EditorChoiceList : public ::testing::Test {
protected:
  // Runs once before the first test of the suite. These tests need the registered types, such as
  // "IDENT" for the typed pointers, but no running GUI.
  static void SetUpTestSuite() { gtfRegisterMetadata(); }
};

TEST_F(EditorChoiceList, SelectionChangesAreCountedAndToldInOrder) {
  CCountedList cl;
  cl.AddItem(IDENT("A"), IDENT("Alpha"));
  cl.AddItem(IDENT("B"), IDENT("Beta"));
  cl.AddItem(IDENT("C"), IDENT("Gamma"));
  // Taken after the three items are in, so the difference checked below counts selection changes
  // alone.
  const SLONG slStampBefore = cl.GetSelectionDataSource()->GetChangeCount();
  cl.SelectItem(2);
  cl.SelectItem(0);
  // Selecting a selected item again would list it twice; it changes nothing and tells nobody.
  cl.SelectItem(2);
  EXPECT_EQ(cl.Selected(), "C A");
  EXPECT_EQ(cl.GetSelectionVersion(), 2u);
  // The last selected takes the place of the one that goes.
  cl.SelectItem(1);
  // The selection was C A B. C leaves the first place and B, the last, moves into it, giving "B
  // A"; closing the gap would have given "A B".
  cl.DeselectItem(2);
  EXPECT_EQ(cl.Selected(), "B A");
  // Three items added, then four selection changes: items 2, 0 and 1 selected and item 2
  // deselected. The repeated SelectItem(2) must leave no entry.
  const std::vector<std::string> astrExpected = {"items 1",     "items 2",     "items 3",    "selection 1",
                                                 "selection 2", "selection 3", "selection 4"};
  EXPECT_EQ(cl.cl_astrCalls, astrExpected);
  EXPECT_EQ(cl.GetSelectionDataSource()->GetChangeCount(), slStampBefore + 4);
  // The data sources see the items and the selection as typed identifiers.
  ASSERT_EQ(cl.GetItemsDataSource()->GetObjectCount(), 3);
  ASSERT_EQ(cl.GetSelectionDataSource()->GetObjectCount(), 2);
  const CMetaPointer mp = cl.GetSelectionDataSource()->GetObject(0);
  ASSERT_TRUE(mp.IsValid());
  // The pointer with a null object serves just to look up the type by name; the two data types
  // must be the same descriptor.
  EXPECT_EQ(mp.mp_pdtDataType, CMetaPointer("IDENT", nullptr).mp_pdtDataType);
  EXPECT_EQ(*static_cast<IDENT *>(mp.mp_pObject), IDENT("B"));
  // The drop-down's view: names are the captions.
  EXPECT_EQ(cl.GetObjectName(1), IDENT("Beta"));
  // The argument is a place in the selection and the answer an item index: the second selected is
  // A, which is item 0.
  EXPECT_EQ(cl.GetSelectedObject(1), 0);
  cl.DeselectAll();
  EXPECT_EQ(cl.Selected(), "");
  cl.SelectAll();
  // SelectAll lists the items in item order, whatever order they were selected in before.
  EXPECT_EQ(cl.Selected(), "A B C");
}

TEST_F(EditorChoiceList, RemovingAnItemKeepsTheSelectionOnTheSameIdentifiers) {
  struct Case {
    INDEX iRemove;
    const char *strSelectedAfter;
  };
  // Selected in the order D, B, C, items A B C D.
  const Case acases[] = {{0, "D B C"}, {1, "D C"}, {3, "C B"}};
  for (const Case &c : acases) {
    CCountedList cl;
    for (const char *str : {"A", "B", "C", "D"}) cl.AddItem(IDENT(str), IDENT(str));
    cl.SelectItem(3);
    cl.SelectItem(1);
    cl.SelectItem(2);
    // Removing A shifts the selected indices 3, 1, 2 to 2, 0, 1, still D B C. Removing D lets C,
    // the last selected, take its place: "C B", where closing the gap would give "B C".
    cl.RemoveItem(c.iRemove);
    EXPECT_EQ(cl.Selected(), c.strSelectedAfter) << c.iRemove;
    EXPECT_EQ(cl.GetItemCount(), 3) << c.iRemove;
    for (INDEX i = 0; i < cl.GetItemCount(); i++) {
      // The identifiers are distinct single letters, so finding one in the joined string is the
      // same as finding it in the selection. The two views must agree after the indices have
      // shifted.
      EXPECT_EQ(cl.IsItemSelected(i), cl.Selected().find(cl.ecl_aidItems[i].ConstData()) != std::string::npos);
    }
  }
}

TEST_F(EditorChoiceList, RestoringSelectsOneFreeItemPerRememberedIdentifier) {
  CCountedList cl;
  // Two items share the identifier X. Item 0 is selected below and item 2 stays free for the
  // restore to find.
  for (const char *str : {"X", "Y", "X", "Z"}) cl.AddItem(IDENT(str), IDENT(str));
  cl.SelectItem(0);
  cl.SelectItem(1);
  cl.StoreSelection(); // remembers X, Y
  cl.StoreSelection(); // and X, Y again
  // Storing appends to what is remembered instead of replacing it: two calls with two selected
  // items make four.
  ASSERT_EQ(cl.ecl_aidRemembered.Count(), 4);
  // Y is still selected and has no other item: both Y stay remembered; the two X take item 2, then nothing.
  cl.RestoreSelection();
  EXPECT_EQ(cl.Selected(), "X Y X");
  std::string strRemembered;
  for (INDEX i = 0; i < cl.ecl_aidRemembered.Count(); i++) strRemembered += cl.ecl_aidRemembered[i].ConstData();
  // A restored identifier is used up. Of X Y X Y the first X found item 2 and is gone; the other
  // three stay in their order.
  EXPECT_EQ(strRemembered, "XYY");
}

TEST_F(EditorChoiceList, EnsuringASelectionFollowsTheFlags) {
  struct Case {
    ULONG ulFlags;
    const char *strAfterFirst, *strAfterSecond;
  };
  // Without flags nothing is selected. A required selection comes back after DeselectAll, while
  // with the "once" flag the first item is selected a single time and the second call leaves the
  // list empty.
  const Case acases[] = {
      {0, "", ""},
      {SLF_SELECTION_REQUIRED, "A", "A"},
      {SLF_SELECTION_REQUIRED | SLF_SELECT_FIRST_ONCE, "A", ""},
  };
  for (const Case &c : acases) {
    CCountedList cl;
    cl.sl_ulFlags = c.ulFlags;
    cl.EnsureSelection(); // no items: nothing to select
    cl.AddItem(IDENT("A"), IDENT("A"));
    cl.AddItem(IDENT("B"), IDENT("B"));
    // Set afresh, so that whatever the call on the empty list did to the flags has no bearing on
    // the next one.
    cl.sl_ulFlags = c.ulFlags;
    cl.EnsureSelection();
    EXPECT_EQ(cl.Selected(), c.strAfterFirst) << c.ulFlags;
    cl.DeselectAll();
    // The flags are deliberately not set again here: this call must see what the previous one
    // left, or "once" could not show.
    cl.EnsureSelection();
    EXPECT_EQ(cl.Selected(), c.strAfterSecond) << c.ulFlags;
  }
}

TEST_F(EditorChoiceList, IndicesOutsideTheListAreReportedAndChangeNothing) {
  CCountedList cl;
  cl.AddItem(IDENT("A"), IDENT("Alpha"));
  cl.SelectItem(0);
  const ULONG ulItems = cl.GetItemsVersion(), ulSelection = cl.GetSelectionVersion();
  // Each call reports and answers neutrally.
  using FCall = bool (*)(CCountedList &, INDEX);
  // The last three calls return nothing, so the comma makes them answer true; for them the test
  // rests on the report count and on the unchanged versions and selection below.
  const FCall apfCalls[] = {
      [](CCountedList &l, INDEX i) { return !l.GetItem(i).IsValid(); },
      [](CCountedList &l, INDEX i) { return !l.GetSelectedItem(i).IsValid(); },
      [](CCountedList &l, INDEX i) { return l.GetItemCaption(i) == IDENT(); },
      [](CCountedList &l, INDEX i) { return l.GetSelectedIndex(i) == -1; },
      [](CCountedList &l, INDEX i) { return !l.IsItemSelected(i); },
      [](CCountedList &l, INDEX i) { return l.SelectItem(i), true; },
      [](CCountedList &l, INDEX i) { return l.DeselectItem(i), true; },
      [](CCountedList &l, INDEX i) { return l.RemoveItem(i), true; },
  };
  // With one item, and that one selected, -1 and 1 are the nearest wrong values on both sides, for
  // item indices and for places in the selection alike.
  for (INDEX i : {-1, 1}) {
    for (size_t iCall = 0; iCall < sizeof(apfCalls) / sizeof(apfCalls[0]); iCall++) {
      // A new counter for each call, so the expected 1 means exactly one report from this call and
      // not a sum over several.
      CCodeGuardCounter cgc;
      EXPECT_TRUE(apfCalls[iCall](cl, i)) << "call " << iCall << " at " << i;
      EXPECT_EQ(cgc.Count(), 1) << "call " << iCall << " at " << i;
    }
  }
  EXPECT_EQ(cl.GetItemsVersion(), ulItems);
  EXPECT_EQ(cl.GetSelectionVersion(), ulSelection);
  EXPECT_EQ(cl.Selected(), "A");
}

class DocumentEditors : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(200, 200);
    // SetUp runs before each test in the same process, and the kind may still be known from an
    // earlier one; the lookup keeps it from being registered twice.
    if (guiFindObjectKind(IDENT("DocEditorsTest.Document")) == nullptr) {
      guiRegisterObjectKind(IDENT("DocEditorsTest.Document"), IDENT("Document.Base"), &CreateEditorsPanel,
                            &CreateDocumentInterface, &InitializeNothing, nullptr, &ClassInitNothing);
    }
    // Editors of an earlier test note their destruction as that test is torn down, and those
    // entries must not reach this one.
    EditorsJournal().clear();
  }

  // Takes a panel through the creation steps by hand: the parent and the box are set between
  // pre-initializing and initializing the node, and the document itself is initialized last, once
  // the object is complete.
  CEditorsPanel *MakePanel() {
    IGuiObject *pgoi = guiCreateObject(IDENT("DocEditorsTest.Document"));
    guiInitializeObject(pgoi);
    CGuiNode *pgn = static_cast<IGuiNode *>(pgoi)->GetNode();
    guiPreInitializeNode(pgn);
    guiSetParent(pgn, guiGetRootNode());
    guiSetRelativeBox(pgn, Box2l{10, 10, 150, 110});
    guiInitializeNode(pgn);
    guiCompleteObject(pgoi);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns one.
    EXPECT_TRUE(guiGetDocumentPanel(pgn)->Initialize());
    return static_cast<CEditorsPanel *>(pgn);
  }
  // A panel with editors A and B, none current, and one view control as a client of its shift manager.
  CEditorsPanel *MakePanelWithEditors() {
    CEditorsPanel *pep = MakePanel();
    for (const char *str : {"A", "B"}) {
      const std::string strName = std::string("Editor.") + str;
      EXPECT_NE(pep->AddEditor(IDENT(strName.c_str()), memNew<CLetterEditor>(str), nullptr, IDENT()), nullptr);
    }
    // The one view is why a switch to an editor notes a single ViewAdded and leaving it a single
    // ViewRemoving. More shift clients here would change the expected lists.
    CBaseControl *pbcView = guiCreateControl(pep, IDENT("Control.Base"), CGNodeRect(Box2l{0, 0, 20, 20}),
                                             IDENT("View"));
    EXPECT_NE(pbcView, nullptr);
    guiAttachShiftClientAugment(pbcView);
    // Drops whatever creating the panel and adding the editors noted, including the end of an
    // earlier case's editors.
    EditorsJournal().clear();
    return pep;
  }
  static std::string CurrentName(CDocumentPanel *pdcp) {
    return pdcp->dcp_pdeCurrent != nullptr ? pdcp->dcp_pdeCurrent->ei_idRegisteredEditor.ConstData() : "(none)";
  }
  // Tells by the modifier's name whether the panel's caption carries an editor's part at the
  // moment, whichever editor it is.
  static BOOL HasEditorCaption(CDocumentPanel *pdcp) {
    return ICaptionAugment::Find(pdcp)->HasModifier(IDENT("Current editor caption"));
  }
  // Runs a command as the panel's handler would get it and returns the handler's answer. A null
  // argument gives an empty argument list, while "" gives one argument that is an empty string.
  static INDEX Execute(CDocumentPanel *pdcp, const char *strCommand, const char *strArgument) {
    CCommandHandler *pch = guiFindCommandHandler(IDENT("CommandHandler.DocumentPanel"));
    EXPECT_NE(pch, nullptr);
    CCmdArgList cal;
    if (strArgument != nullptr) cal.cal_avarVariants.Push(CVariant::FromString(strArgument));
    return pch->ExecuteCommand(pdcp, IDENT(strCommand), nullptr, &cal);
  }
  // The editors drop-down where the panel looks for it, showing the panel's choice list.
  static CSelectionDropDownControl *AddEditorList(CDocumentPanel *pdcp) {
    // The two "@@" names and the place of the holder are how the panel finds the drop-down. They
    // must match the panel's own spelling, or the list commands behave as if there were no
    // drop-down.
    IHolderDecorator *pihd = IHolderDecorator::Attach(guiGetNodeInterface(pdcp), GNS_TOP, 20,
                                                      IDENT("@@ MEI control holder decorator @@"));
    EXPECT_NE(pihd, nullptr);
    CBaseControl *pbc = guiCreateControl(pihd->GetNode(), IDENT("Control.SelectionDropDown"),
                                         CGNodeRect(Box2l{0, 0, 100, 20}), IDENT("@@ MEI drop down control @@"));
    EXPECT_NE(pbc, nullptr);
    CSelectionDropDownControl *psdd = static_cast<CSelectionDropDownControl *>(pbc);
    // The control works on the panel's own list, not on a copy, so an entry chosen in it is a
    // selection change the panel reacts to.
    psdd->SetSource(&pdcp->dcp_eclEditors);
    return psdd;
  }
};

TEST_F(DocumentEditors, ASwitchRunsItsStepsInOrderWithPrimaryCallsOnlyForTheActiveDocument) {
  struct Case {
    BOOL bActive;
    std::vector<std::string> astrToA, astrToB;
  };
  // The old editor is left completely, up to its release, before data for the new one is
  // requested. Being the active document adds just the primary calls: UnsetAsPrimary before
  // everything else, SetAsPrimary between Activate and SwitchedTo.
  const Case acases[] = {
      {FALSE,
       {"data Editor.A", "A:SetAsCurrent", "A:Activate", "A:SwitchedTo", "A:ViewAdded"},
       {"A:SwitchingFrom", "data Editor.A", "A:Deactivate", "A:UnsetAsCurrent", "A:ViewRemoving", "release Editor.A",
        "data Editor.B", "B:SetAsCurrent", "B:Activate+data", "B:SwitchedTo", "B:ViewAdded"}},
      {TRUE,
       {"data Editor.A", "A:SetAsCurrent", "A:Activate", "A:SetAsPrimary", "A:SwitchedTo", "A:ViewAdded"},
       {"A:UnsetAsPrimary", "A:SwitchingFrom", "data Editor.A", "A:Deactivate", "A:UnsetAsCurrent",
        "A:ViewRemoving", "release Editor.A", "data Editor.B", "B:SetAsCurrent", "B:Activate+data",
        "B:SetAsPrimary", "B:SwitchedTo", "B:ViewAdded"}},
  };
  for (const Case &c : acases) {
    CEditorsPanel *pep = MakePanelWithEditors();
    if (c.bActive) {
      // Activated while no editor is current, so the primary calls expected below come from the
      // switches and not from the activation.
      IActivationAugment::Find(pep)->Activate(IDENT("ActivationGroup.ActivePanel"));
      ASSERT_EQ(guiGetActiveDocument(), pep);
    }
    EditorsJournal().clear();
    EXPECT_TRUE(pep->SelectEditor(IDENT("Editor.A")));
    EXPECT_EQ(EditorsJournal(), c.astrToA) << c.bActive;
    EXPECT_EQ(CurrentName(pep), "Editor.A");
    EditorsJournal().clear();
    pep->SelectEditor(IDENT("Editor.B"));
    EXPECT_EQ(EditorsJournal(), c.astrToB) << c.bActive;
    EXPECT_EQ(CurrentName(pep), "Editor.B");
    const std::string strCaption = ICaptionAugment::Find(pep)->GetText().ConstData();
    // The caption must name the new editor and have lost the old one; it is searched and not
    // compared whole, as it may hold other text.
    EXPECT_NE(strCaption.find("Editor.B"), std::string::npos) << strCaption;
    EXPECT_EQ(strCaption.find("Editor.A"), std::string::npos) << strCaption;
    // Destroying and deleting are two steps. Both are done here so that the next case starts
    // without this panel and its editors.
    guiDestroyNode(pep);
    guiDeleteDestroyedObjects();
  }
}

TEST_F(DocumentEditors, ReselectingIsQuietAndDeselectingAllLeavesNoEditor) {
  CEditorsPanel *pep = MakePanelWithEditors();
  pep->SelectEditor(IDENT("Editor.B"));
  ASSERT_TRUE(HasEditorCaption(pep));
  EditorsJournal().clear();
  // Through the choice list the same editor again: the item is selected already.
  pep->dcp_eclEditors.SelectItem(1);
  EXPECT_TRUE(EditorsJournal().empty());
  EXPECT_EQ(pep->dcp_eclEditors.GetSelectedCount(), 1);

  // Emptying the choice list is itself the switch to no editor: the panel follows the list's
  // selection and runs the leaving half of a switch, with nothing after the release.
  pep->dcp_eclEditors.DeselectAll();
  const std::vector<std::string> astrExpected = {"B:SwitchingFrom", "data Editor.B",   "B:Deactivate",
                                                 "B:UnsetAsCurrent", "B:ViewRemoving", "release Editor.B"};
  EXPECT_EQ(EditorsJournal(), astrExpected);
  EXPECT_EQ(CurrentName(pep), "(none)");
  EXPECT_FALSE(HasEditorCaption(pep));
}

TEST_F(DocumentEditors, TheSwitchCommandSelectsByNameAndOpensTheListWithoutOne) {
  CEditorsPanel *pep = MakePanelWithEditors();
  // Without the drop-down the list cannot open: reported, and the current editor stays.
  {
    CCodeGuardCounter cgc;
    // The switch command answers TRUE even though no list can open, while the toggle command below
    // answers FALSE for the same lack of a drop-down.
    EXPECT_EQ(Execute(pep, "Command.SwitchToEditor", ""), TRUE);
    EXPECT_EQ(Execute(pep, "ToggleEditorsList", nullptr), FALSE);
    EXPECT_GE(cgc.Count(), 1);
  }
  struct Case {
    const char *strName;
    const char *strCurrent;
  };
  // The order matters: A is current when the unknown name comes, so "(none)" shows that such a
  // name clears the current editor instead of keeping it.
  const Case acases[] = {{"Editor.B", "Editor.B"}, {"Editor.A", "Editor.A"}, {"Editor.Nobody", "(none)"}};
  for (const Case &c : acases) {
    CCodeGuardCounter cgc;
    EXPECT_EQ(Execute(pep, "Command.SwitchToEditor", c.strName), TRUE);
    EXPECT_EQ(CurrentName(pep), c.strCurrent) << c.strName;
  }

  // With the drop-down the command opens it, and choosing an entry switches.
  AddEditorList(pep);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(Execute(pep, "ToggleEditorsList", nullptr), TRUE);
  // The menu is looked for after the GUI has run until it is idle, not straight after the command.
  ASSERT_TRUE(StepUntilIdle());
  IMenuPanel *pimp = guiGetTopMenu();
  ASSERT_NE(pimp, nullptr);
  CStaticStackArray<CGuiNode *> apgn;
  pimp->GetEntries(apgn);
  std::string strEntries;
  // Each caption is closed with a semicolon, so the search below checks that A and B are
  // neighbours in that order and still allows other entries around them.
  for (INDEX i = 0; i < apgn.Count(); i++) strEntries += std::string(guiGetNodeCaption(apgn[i]).ConstData()) + ";";
  EXPECT_NE(strEntries.find("Editor.A;Editor.B;"), std::string::npos) << strEntries;
}

TEST_F(DocumentEditors, ExecutingSelectedDataFallsBackToTheFirstEditorThenToTheList) {
  struct Case {
    const char *strCurrent;  // before
    BOOL bExecutes;          // what the current editor answers
    INDEX ctEditors;         // A, or A and B
    const char *strAfter;
    BOOL bListOpens;
  };
  const Case acases[] = {
      {"Editor.B", TRUE, 2, "Editor.B", FALSE},  // the editor did it
      {"Editor.B", FALSE, 2, "Editor.A", FALSE}, // back to the first editor
      {"", FALSE, 2, "Editor.A", FALSE},         // no current editor: the first one
      {"Editor.A", FALSE, 2, "Editor.A", TRUE},  // on the first: the list
      {"Editor.A", FALSE, 1, "Editor.A", FALSE}, // nothing else to choose
  };
  for (const Case &c : acases) {
    CEditorsPanel *pep = MakePanel();
    pep->AddEditor(IDENT("Editor.A"), memNew<CLetterEditor>("A"), nullptr, IDENT());
    if (c.ctEditors > 1) pep->AddEditor(IDENT("Editor.B"), memNew<CLetterEditor>("B"), nullptr, IDENT());
    // Every editor gets the same answer, so it does not matter which one is current when the
    // command runs. The cast holds because the test added nothing but letter editors.
    for (INDEX i = 0; i < pep->dcp_adeEditors.Count(); i++) {
      static_cast<CLetterEditor *>(pep->dcp_adeEditors[i]->ei_pbeEditor)->le_bExecutes = c.bExecutes;
    }
    AddEditorList(pep);
    pep->SelectEditor(IDENT(c.strCurrent));
    ASSERT_TRUE(StepUntilIdle());
    // A menu still open from the case before would pass for the list this case is to open.
    ASSERT_EQ(guiGetTopMenu(), nullptr);
    Execute(pep, "Command.ExecuteSelectedData", nullptr);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(CurrentName(pep), c.strAfter) << c.strCurrent << c.bExecutes << c.ctEditors;
    EXPECT_EQ(guiGetTopMenu() != nullptr, bool(c.bListOpens)) << c.strCurrent << c.bExecutes << c.ctEditors;
    // An open list is destroyed separately before the panel, so that the next case finds no top
    // menu.
    if (IMenuPanel *pimp = guiGetTopMenu()) guiDestroyNode(pimp->GetNode());
    guiDestroyNode(pep);
    guiDeleteDestroyedObjects();
  }
}

TEST_F(DocumentEditors, SuspendingStepsTheEditorAsideAndResumingBringsItBack) {
  struct Case {
    BOOL bActive;
    std::vector<std::string> astrSuspend, astrResume;
  };
  // A suspension is less than a switch: no SwitchingFrom, no view calls and no primary calls. The
  // active document also deactivates and reactivates its editor; an inactive one just stops and
  // restarts it being current.
  const Case acases[] = {
      {FALSE, {"data Editor.B", "B:UnsetAsCurrent", "release Editor.B"}, {"data Editor.B", "B:SetAsCurrent"}},
      {TRUE,
       {"data Editor.B", "B:Deactivate", "B:UnsetAsCurrent", "release Editor.B"},
       {"data Editor.B", "B:SetAsCurrent", "B:Activate+data"}},
  };
  for (const Case &c : acases) {
    CEditorsPanel *pep = MakePanelWithEditors();
    pep->SelectEditor(IDENT("Editor.B"));
    // Here the activation follows the selection, so it may note calls of its own; the journal is
    // cleared before the suspension for that reason.
    if (c.bActive) IActivationAugment::Find(pep)->Activate(IDENT("ActivationGroup.ActivePanel"));
    IDocumentPanel *pidp = guiGetDocumentPanel(pep);
    ASSERT_NE(pidp, nullptr);
    if (!c.bActive) {
      // Not the active document: the switch activated it, and a suspension leaves that to the document.
      pep->dcp_pdeCurrent->ei_pbeEditor->Deactivate(pep, nullptr);
    }
    EditorsJournal().clear();
    pidp->SuspendCurrentEditor();
    EXPECT_EQ(EditorsJournal(), c.astrSuspend) << c.bActive;
    EditorsJournal().clear();
    pidp->ResumeCurrentEditor();
    EXPECT_EQ(EditorsJournal(), c.astrResume) << c.bActive;
    // The panel's current editor is B after the round trip, although no call selected it again.
    EXPECT_EQ(CurrentName(pep), "Editor.B");
    guiDestroyNode(pep);
    guiDeleteDestroyedObjects();
  }
}

TEST_F(DocumentEditors, TerminationSwitchesToNoEditorAndTearsTheEditorsDownTheLastFirst) {
  CEditorsPanel *pep = MakePanelWithEditors();
  pep->SelectEditor(IDENT("Editor.A"));
  EditorsJournal().clear();
  guiDestroyNode(pep);
  guiDeleteDestroyedObjects();
  // The panel was not made the active document, so no UnsetAsPrimary is expected. Both editors are
  // removed before the document terminates and are destroyed after it, B before A each time, so an
  // editor still exists while its document terminates.
  const std::vector<std::string> astrExpected = {
      // "Event.PreTerminate" empties the selection: the switch to no editor.
      "A:SwitchingFrom", "data Editor.A", "A:Deactivate", "A:UnsetAsCurrent", "A:ViewRemoving",
      "release Editor.A",
      // The views go, then the editors from the last.
      "B:RemoveFromDocument null", "A:RemoveFromDocument null", "terminate document", "B:destroyed",
      "A:destroyed"};
  EXPECT_EQ(EditorsJournal(), astrExpected);
}

} // namespace
