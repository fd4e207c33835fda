// The meta tree's Copy, CopyLink and Paste, driven by their keys on the focused row: which pastes the types
// allow, links that stay within their file, members left out of clipboard copies, several objects pasted
// each in its own change, and the refusals that leave data and clipboard alone.

#include "editor/tests/MetaTreeTestSupport.h"

#include "core/meta/ObjectClipboard.h"
#include "core/meta/ObjectCollection.h"
#include "core/resources/ResourceFile.h"
#include "core/testing/LogWatch.h"
#include "editor/MetaTreeClipboard.h"
#include "editor/MetaTreeControl.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the meta tree's clipboard commands through simulated key presses and checks the data, the
// clipboard, the error log and the change announcements afterwards. A test adds objects to a
// source, TreeAt builds a tree over it and focuses a row, and the key helpers then act on that
// focused row, so Focus has to come before them. The clipboard is shared by the whole process, so
// the fixture empties it on both sides of a test. CChangeLog listens to the global data change
// hooks while it lives and turns them into one comparable string.
class MetaTreeClipboardTest : public CMetaTreeTest {
protected:
  void SetUp() override {
    CMetaTreeTest::SetUp();
    // A value left by an earlier test would otherwise make a paste succeed where the clipboard is
    // expected to be empty.
    objSetClipboardObject(nullptr, nullptr);
  }
  void TearDown() override {
    objSetClipboardObject(nullptr, nullptr);
    CMetaTreeTest::TearDown();
  }
  // A tree over the source with the row of that member (of the root) focused and the keyboard focus.
  CMetaTreeControl *TreeAt(CMtTestSource *psrc, const char *strRow) {
    CMetaTreeControl *pmtc = MakeTree(psrc);
    EXPECT_TRUE(StepUntilIdle());
    Focus(pmtc, strRow);
    return pmtc;
  }
  // Looks only among the direct children of the first root, so a nested row cannot be reached by
  // name. A failed ASSERT here leaves just this helper, and the test itself runs on.
  void Focus(CMetaTreeControl *pmtc, const char *strRow) {
    CTreeGridNode *ptgn = mttChild(pmtc, tgnFirstOf(pmtc->tgc_lhRoots), strRow);
    ASSERT_NE(ptgn, nullptr) << strRow;
    pmtc->SetFocusedNode(ptgn);
    // The keys go to the control with the keyboard focus; a focused row alone would not receive
    // them.
    guiSetFocusedControl(pmtc);
    ASSERT_TRUE(StepUntilIdle());
  }
  void KeysCopy() { PressKeys({MTT_SC_CTRL, MTT_SC_C}); }
  void KeysCopyLink() { PressKeys({MTT_SC_CTRL, MTT_SC_SHIFT, MTT_SC_C}); }
  void KeysPaste() { PressKeys({MTT_SC_CTRL, MTT_SC_V}); }
};

// Logs each change announced to a listener: "pre" or "post", the index of the object that holds the member.
struct CChangeLog {
  // An object's position here is the number in the log, and changes to members of unlisted objects
  // are dropped.
  std::vector<const void *> cl_apObjects;
  std::vector<std::string> cl_astr;
  static void OnPre(void *pArgument, CDataType *, void *pParent, CDataType *, void *) {
    static_cast<CChangeLog *>(pArgument)->Note("pre", pParent);
  }
  static void OnPost(void *pArgument, CDataType *, void *pParent, CDataType *, void *) {
    static_cast<CChangeLog *>(pArgument)->Note("post", pParent);
  }
  // Compares the address of the direct parent, so a change deeper inside a listed object is not
  // logged unless that inner parent has the same address.
  void Note(const char *strWhen, const void *pParent) {
    for (size_t i = 0; i < cl_apObjects.size(); i++) {
      if (cl_apObjects[i] == pParent) cl_astr.push_back(std::string(strWhen) + std::to_string(i));
    }
  }
  std::string Joined() const {
    std::string str;
    for (const std::string &s : cl_astr) str += (str.empty() ? "" : " ") + s;
    return str;
  }
  // The listeners are registered with this address, so the log must stay where it was built; the
  // destructor removes them with the same function and argument pairs.
  CChangeLog() {
    guiAddDataPreChangeListener(&OnPre, this);
    guiAddDataPostChangeListener(&OnPost, this);
  }
  ~CChangeLog() {
    guiRemoveDataPreChangeListener(&OnPre, this);
    guiRemoveDataPostChangeListener(&OnPost, this);
  }
};

} // namespace

TEST_F(MetaTreeClipboardTest, AFloatPastesOverAFloatAndOverAnIndexIsRefusedNamingBothTypes) {
  CMtTestObject o;
  o.mto_fSpeed = 1.5f;
  o.mto_iCount = 4;
  CMtTestSource src;
  src.Add(&o);
  CMetaTreeControl *pmtc = TreeAt(&src, "Speed");
  KeysCopy();
  const CMetaPointer mpClip = objGetClipboardObject();
  ASSERT_TRUE(mpClip.IsValid());
  EXPECT_STREQ(mpClip.mp_pdtDataType->GetNameText(), "FLOAT");
  EXPECT_NE(mpClip.mp_pObject, &o.mto_fSpeed) << "a copy, owned by the clipboard";

  Focus(pmtc, "Other");
  KeysPaste();
  EXPECT_EQ(o.mto_fOther, 1.5f);

  CLogWatch lw;
  Focus(pmtc, "Count");
  KeysPaste();
  EXPECT_EQ(o.mto_iCount, 4);
  EXPECT_TRUE(lw.Has(CMT_ERROR, "Cannot paste FLOAT over INDEX.\n"));
  // The clipboard copying mode must be off again even after a refused paste.
  EXPECT_FALSE(md_bClipboard);
}

TEST_F(MetaTreeClipboardTest, APasteChangesEveryObjectEachBetweenItsOwnAnnouncements) {
  CMtTestObject ao[3];
  CMtTestSource src;
  for (CMtTestObject &o : ao) src.Add(&o);
  ao[0].mto_iCount = 9;
  CMetaTreeControl *pmtc = TreeAt(&src, "Count");
  KeysCopy();
  // Changed after the copy, so a 9 in the first object can only have come from the clipboard.
  ao[0].mto_iCount = 1;
  CChangeLog cl;
  for (CMtTestObject &o : ao) cl.cl_apObjects.push_back(&o);
  KeysPaste();
  for (CMtTestObject &o : ao) EXPECT_EQ(o.mto_iCount, 9);
  // Each object's change closes before the next opens; one bracket around them all would give
  // "pre0 pre1 pre2 post0 post1 post2".
  EXPECT_EQ(cl.Joined(), "pre0 post0 pre1 post1 pre2 post2");
  (void)pmtc;
}

TEST_F(MetaTreeClipboardTest, AMemberLeftOutOfClipboardCopiesKeepsItsValueInTheTarget) {
  CMtTestObject o;
  o.mto_pair.mtp_fKept = 1.0f;
  o.mto_pair.mtp_fPrivate = 2.0f;
  CMtTestSource src;
  src.Add(&o);
  TreeAt(&src, "Pair");
  KeysCopy();
  // Both members move away from the copied values: 5 going back to 1 proves that the paste ran,
  // and 6 staying shows that the private member was neither pasted as 2 nor reset.
  o.mto_pair.mtp_fKept = 5.0f;
  o.mto_pair.mtp_fPrivate = 6.0f;
  KeysPaste();
  EXPECT_EQ(o.mto_pair.mtp_fKept, 1.0f);
  EXPECT_EQ(o.mto_pair.mtp_fPrivate, 6.0f);
  EXPECT_FALSE(md_bClipboard);
}

TEST_F(MetaTreeClipboardTest, ASmartPointerPastesAPrivateCopyOverABaseClassPointerAndNotOverAnUnrelatedOne) {
  CMtTestObject o;
  CMtTestTexture *ptx = memNew<CMtTestTexture>();
  ptx->mtt_iSize = 9;
  o.mto_prsTexture = ptx;
  CMtTestSource src;
  src.Add(&o);
  CMetaTreeControl *pmtc = TreeAt(&src, "Texture");
  KeysCopy();
  Focus(pmtc, "Any resource");
  KeysPaste();
  // The row is declared with the base class, so the cast checks that the copy kept the concrete
  // class.
  CMtTestTexture *ptxPasted = dynamic_cast<CMtTestTexture *>(o.mto_prsAny.Get());
  ASSERT_NE(ptxPasted, nullptr);
  EXPECT_NE(ptxPasted, ptx);
  EXPECT_EQ(ptxPasted->mtt_iSize, 9);
  // A second paste makes another copy: each target gets one of its own.
  CMtTestObject o2;
  // The source now holds two objects, so the next paste writes the focused member in both.
  src.Add(&o2);
  KeysPaste();
  ASSERT_NE(o2.mto_prsAny.Get(), nullptr);
  EXPECT_NE(o2.mto_prsAny.Get(), ptxPasted);
  EXPECT_NE(o.mto_prsAny.Get(), ptxPasted);

  CLogWatch lw;
  Focus(pmtc, "Sound");
  KeysPaste();
  EXPECT_EQ(o.mto_prsSound.Get(), nullptr);
  // One refusal for each of the two objects.
  EXPECT_EQ(lw.Count(CMT_ERROR, "Cannot paste pointer to CMtTestTexture over pointer to CMtTestSound.\n"), 2);
}

TEST_F(MetaTreeClipboardTest, ALinkPastesTheResourceItselfWithinItsFileAndIsRefusedInAnother) {
  CResourceFile *prfA = memNew<CResourceFile>();
  prfA->SetFileName("Models/A.mdl");
  prfA->AddResource(memNew<CMtTestSound>(), -1);
  CResourceFile *prfB = memNew<CResourceFile>();
  prfB->SetFileName("Models/B.mdl");
  prfB->AddResource(memNew<CMtTestSound>(), -1);
  CMtTestTexture *ptx = memNew<CMtTestTexture>();
  prfA->AddResource(ptx, -1);
  CMtTestObject ao[2];
  ao[0].mto_prsTexture = ptx;
  CMtTestSource src;
  src.Add(&ao[0]);
  src.Add(&ao[1]);
  // The files pair up with the objects by position: ao[0] belongs to A and ao[1] to B.
  src.mts_aprfFiles = {prfA, prfB};
  CMetaTreeControl *pmtc = TreeAt(&src, "Texture");
  KeysCopyLink();
  const CMetaPointer mpClip = objGetClipboardObject();
  // Must stop the test on a mismatch, because the cast below is unchecked.
  ASSERT_EQ(mpClip.mp_pdtDataType, CMetaTreeClipboardLink::mdGetStaticType());
  const CMetaTreeClipboardLink *pmtcl = static_cast<const CMetaTreeClipboardLink *>(mpClip.mp_pObject);
  EXPECT_EQ(pmtcl->mtcl_prsResource.Get(), ptx);
  // The link identifies its file by that file's default resource.
  EXPECT_EQ(pmtcl->mtcl_prsOwnerFile.Get(), prfA->GetDefaultResource().Get());

  CLogWatch lw;
  Focus(pmtc, "Any resource");
  KeysPaste();
  EXPECT_EQ(ao[0].mto_prsAny.Get(), ptx) << "shared, not copied";
  EXPECT_EQ(ao[1].mto_prsAny.Get(), nullptr);
  // Only ao[1] is refused, since its file is B while the link was made in A.
  EXPECT_EQ(lw.Count(CMT_ERROR, "You can only paste links within the same resource file.\n"), 1);
  // A link is no resource of another class either.
  Focus(pmtc, "Sound");
  KeysPaste();
  EXPECT_EQ(ao[0].mto_prsSound.Get(), nullptr);
  // The type does not fit in either object, so even ao[0], which shares the link's file, is
  // refused.
  EXPECT_EQ(lw.Count(CMT_ERROR, "Cannot paste CMetaTreeClipboardLink over Ptr<CMtTestSound>.\n"), 2);

  for (CMtTestObject &o : ao) {
    o.mto_prsTexture = nullptr;
    o.mto_prsAny = nullptr;
  }
  // The link on the clipboard still holds pointers to resources of A, so it has to go before the
  // files are deleted, as do the members cleared above.
  objSetClipboardObject(nullptr, nullptr);
  memDeleteObject(prfA);
  memDeleteObject(prfB);
}

TEST_F(MetaTreeClipboardTest, CopyLinkRefusesWithoutASavedFileAndOnAValueThatIsNoResourceLeavingTheClipboard) {
  CResourceFile *prfUnsaved = memNew<CResourceFile>();
  prfUnsaved->AddResource(memNew<CMtTestSound>(), -1);
  prfUnsaved->MakeUnnamed();
  CMtTestTexture *ptx = memNew<CMtTestTexture>();
  CMtTestObject o;
  o.mto_prsTexture = ptx;
  CMtTestSource src;
  src.Add(&o);
  struct Case {
    const char *strRow;
    CResourceFile *prf;
    const char *strError;
  };
  // The last two rows have both faults, no resource and an unsaved file, and the error about the
  // resource is the one expected.
  const Case acase[] = {
      {"Texture", prfUnsaved, "Resource file needs to be saved before you can copy links to it.\n"},
      {"Texture", nullptr, "Resource file needs to be saved before you can copy links to it.\n"},
      {"Speed", prfUnsaved, "Links can only be copied for resource objects.\n"},
      {"Pair", prfUnsaved, "Links can only be copied for resource objects.\n"},
  };
  CMetaTreeControl *pmtc = TreeAt(&src, "Speed");
  // Puts a known value on the clipboard, so that a refusal that emptied or replaced it would show.
  KeysCopy();
  const CMetaPointer mpBefore = objGetClipboardObject();
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strRow);
    src.mts_aprfFiles = {c.prf};
    Focus(pmtc, c.strRow);
    // A fresh watch for each case, as the first two expect the same text and an earlier message
    // must not satisfy a later check.
    CLogWatch lw;
    KeysCopyLink();
    EXPECT_TRUE(lw.Has(CMT_ERROR, c.strError));
    const CMetaPointer mpAfter = objGetClipboardObject();
    EXPECT_EQ(mpAfter.mp_pObject, mpBefore.mp_pObject);
    EXPECT_EQ(mpAfter.mp_pdtDataType, mpBefore.mp_pdtDataType);
  }
  o.mto_prsTexture = nullptr;
  memDeleteObject(prfUnsaved);
}

TEST_F(MetaTreeClipboardTest, WithNothingFocusedOrNothingCopiedTheCommandsAnswerFalse) {
  CMtTestObject o;
  CMtTestSource src;
  src.Add(&o);
  CMetaTreeControl *pmtc = MakeTree(&src);
  ASSERT_TRUE(StepUntilIdle());
  pmtc->SetFocusedNode(nullptr);
  // Called directly instead of by keys, because the return value is what is tested.
  EXPECT_FALSE(pmtc->Copy());
  EXPECT_FALSE(pmtc->CopyLink());
  EXPECT_FALSE(pmtc->Paste());
  Focus(pmtc, "Speed");
  EXPECT_FALSE(pmtc->Paste()) << "empty clipboard";
  EXPECT_TRUE(pmtc->Copy());
  EXPECT_TRUE(pmtc->Paste());
}

TEST_F(MetaTreeClipboardTest, AnObjectWhoseCopyThrowsFailsAloneLoggedWithItsChangeEndedAndTheModeRestored) {
  CMtTestFragileHolder ah[3];
  CMtTestSource src;
  for (CMtTestFragileHolder &h : ah) src.Add(&h);
  ah[0].mtfh_fragile.mtf_iValue = 8;
  CMetaTreeControl *pmtc = TreeAt(&src, "Fragile");
  KeysCopy();
  CChangeLog cl;
  for (CMtTestFragileHolder &h : ah) cl.cl_apObjects.push_back(&h);
  // Set only after the copy, and on the middle object, so the results show both that the paste
  // goes on past a failure and that the failing object keeps its 0.
  mtt_pFragileFailsAt = &ah[1].mtfh_fragile;
  CLogWatch lw;
  KeysPaste();
  // This global points into a local array and must not outlast the test.
  mtt_pFragileFailsAt = nullptr;
  EXPECT_EQ(ah[1].mtfh_fragile.mtf_iValue, 0);
  EXPECT_EQ(ah[2].mtfh_fragile.mtf_iValue, 8);
  // Object 1 gets its "post" although its copy threw, so listeners never see a change left open.
  EXPECT_EQ(cl.Joined(), "pre0 post0 pre1 post1 pre2 post2");
  EXPECT_TRUE(lw.Has(CMT_ERROR, "The fragile value cannot be copied here.\n"));
  EXPECT_FALSE(md_bClipboard);
  (void)pmtc;
}
