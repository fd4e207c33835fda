/*
 * Tests that cloning an object graph gives a separate graph of the same shape. A test builds a
 * small graph, clones it from the root through objCloneObject and compares pointers, values and
 * live-object counts. What the root owns gets a copy, references among copied objects move to the
 * copies, and plain references out of the graph become null, while handles and resources have
 * rules of their own. Global settings such as md_bCloneKeepHandles must be set before the clone
 * they should affect.
 */
#include "core/meta/ObjectCloning.h"

#include "core/meta/MetaCollection.h"
#include "core/meta/tests/CollectionTestSupport.h"
#include "core/testing/LogWatch.h"
#include "core/testing/ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class ObjectCloningTest : public CollectionTestBase {
protected:
  // An empty target pointer makes objCloneObject create the object itself. A failed clone comes
  // back as null, so tests that use the result without a check count on success.
  template <class T> static T *Clone(T *pSource) {
    CMetaPointer mpTarget;
    const CMetaPointer mp = objCloneObject(mpTarget, pSource->mdGetDataType(), pSource);
    return static_cast<T *>(mp.mp_pObject);
  }

  static INDEX CountLive() { return INDEX(CMcTracked::Live().size()); }
  static INDEX CountLiveNamed(const char *strName) {
    INDEX ct = 0;
    for (CMcTracked *pt : CMcTracked::Live()) {
      CMcNode *pnd = dynamic_cast<CMcNode *>(pt);
      if (pnd != nullptr && pnd->nd_strName == strName) ct++;
    }
    return ct;
  }
};

} // namespace

// The graph is R with A and B, and C below A: four objects. Two plain references leave the tree's
// order, from A up to R and from C across to B, and must end at the copies.
TEST_F(ObjectCloningTest, TreeIsCopiedIntoNewObjectsWithReferencesRemapped) {
  CMcNode *pndR = Node("R", 1);
  pndR->nd_afPair[0] = 1.5f;
  pndR->nd_afPair[1] = -2.0f;
  pndR->nd_aiNumbers.New(3);
  pndR->nd_aiNumbers[0] = 3;
  pndR->nd_aiNumbers[1] = 4;
  pndR->nd_aiNumbers[2] = 5;
  pndR->nd_pFirst = Node("A", 2);
  pndR->nd_pSecond = Node("B", 3);
  pndR->nd_pFirst->nd_pFirst = Node("C", 4);
  pndR->nd_pFirst->nd_pLink = pndR;                // the child's back pointer to its parent
  pndR->nd_pFirst->nd_pFirst->nd_pLink = pndR->nd_pSecond; // across the tree
  const INDEX ctLive = CountLive();
  const ULONG ctNodes = memStatsOf<CMcNode>()->as_ctObjects;

  CMcNode *pndCopy = Clone(pndR);
  ASSERT_NE(pndCopy, nullptr);
  EXPECT_EQ(CountLive(), ctLive + 4);
  EXPECT_EQ(memStatsOf<CMcNode>()->as_ctObjects, ctNodes + 4);

  EXPECT_NE(pndCopy, pndR);
  EXPECT_EQ(pndCopy->nd_iValue, 1);
  EXPECT_EQ(pndCopy->nd_strName, CString("R"));
  EXPECT_EQ(pndCopy->nd_afPair[0], 1.5f);
  EXPECT_EQ(pndCopy->nd_afPair[1], -2.0f);
  ASSERT_EQ(pndCopy->nd_aiNumbers.Count(), 3);
  // Different element storage shows a deep copy; with a shared buffer the values would match as
  // well, but the two objects would then write to the same numbers.
  EXPECT_NE(pndCopy->nd_aiNumbers.sa_pElements, pndR->nd_aiNumbers.sa_pElements);
  EXPECT_EQ(pndCopy->nd_aiNumbers[2], 5);

  CMcNode *pndA = pndCopy->nd_pFirst;
  CMcNode *pndB = pndCopy->nd_pSecond;
  ASSERT_TRUE(pndA != nullptr && pndB != nullptr && pndA->nd_pFirst != nullptr);
  EXPECT_NE(pndA, pndR->nd_pFirst);
  EXPECT_NE(pndB, pndR->nd_pSecond);
  EXPECT_EQ(pndA->nd_strName, CString("A"));
  EXPECT_EQ(pndA->nd_pFirst->nd_iValue, 4);
  EXPECT_EQ(pndA->nd_pLink, pndCopy);
  EXPECT_EQ(pndA->nd_pFirst->nd_pLink, pndB);
  // The source is as it was.
  EXPECT_EQ(pndR->nd_pFirst->nd_pLink, pndR);
}

// S is owned three times, by two pointers and a container. Two new objects, for R and S, prove
// that it was copied once; a copy per owner would make four.
TEST_F(ObjectCloningTest, SharedChildIsClonedOnceAndSharedInTheCopy) {
  CMcNode *pndR = Node("R");
  CMcNode *pndS = Node("S");
  pndR->nd_pFirst = pndS;
  pndR->nd_pSecond = pndS;
  pndR->nd_cChildren.Add(pndS);
  const INDEX ctLive = CountLive();
  CMcNode *pndCopy = Clone(pndR);
  EXPECT_EQ(CountLive(), ctLive + 2);
  EXPECT_NE(pndCopy->nd_pFirst, pndS);
  EXPECT_EQ(pndCopy->nd_pSecond, pndCopy->nd_pFirst);
  ASSERT_EQ(pndCopy->nd_cChildren.Count(), 1);
  EXPECT_EQ(pndCopy->nd_cChildren[0], pndCopy->nd_pFirst);
}

// R owns A, A owns R and also holds itself in its own container. A clone that did not remember the
// objects it had met would go round without end here.
TEST_F(ObjectCloningTest, CycleIsClonedIntoACycleOfCopies) {
  CMcNode *pndR = Node("R");
  CMcNode *pndA = Node("A");
  pndR->nd_pFirst = pndA;
  pndA->nd_pFirst = pndR;
  pndA->nd_cChildren.Add(pndA);
  CMcNode *pndCopy = Clone(pndR);
  ASSERT_NE(pndCopy->nd_pFirst, nullptr);
  EXPECT_NE(pndCopy->nd_pFirst, pndA);
  EXPECT_EQ(pndCopy->nd_pFirst->nd_pFirst, pndCopy);
  EXPECT_EQ(pndCopy->nd_pFirst->nd_cChildren[0], pndCopy->nd_pFirst);
}

// X is reached only by nd_pLink and nd_cSeen, which do not own it. The pointer becomes null, while
// the container drops the entry: nd_cSeen holds X and A in the source and one object in the copy.
TEST_F(ObjectCloningTest, ReferencesOutOfTheGraphBecomeNull) {
  CMcNode *pndR = Node("R");
  CMcNode *pndX = Node("X");
  pndR->nd_pLink = pndX;
  pndR->nd_pFirst = Node("A");
  pndR->nd_cSeen.Add(pndX);
  pndR->nd_cSeen.Add(pndR->nd_pFirst);
  const INDEX ctLive = CountLive();
  CMcNode *pndCopy = Clone(pndR);
  EXPECT_EQ(CountLive(), ctLive + 2);
  EXPECT_EQ(pndCopy->nd_pLink, nullptr);
  ASSERT_EQ(pndCopy->nd_cSeen.Count(), 1);
  EXPECT_EQ(pndCopy->nd_cSeen[0], pndCopy->nd_pFirst);
}

// A handle to an object inside the graph leads to the copy whatever the setting;
// md_bCloneKeepHandles decides only about a target outside, which gives a zero handle or the
// source's own target.
TEST_F(ObjectCloningTest, HandlesFollowTheCopyOrKeepTheirObjectWhenAsked) {
  struct Case {
    bool bOutside;
    BOOL bKeepHandles;
    const char *strExpected; // "copy", "source", "null"
  };
  const Case cases[] = {
      {true, FALSE, "null"},
      {true, TRUE, "source"},
      {false, FALSE, "copy"},
      {false, TRUE, "copy"},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(strPrintF("outside %1, keep %2", INDEX(cs.bOutside), cs.bKeepHandles).ConstData());
    md_bCloneKeepHandles = cs.bKeepHandles;
    CMcNode *pndR = Node("R");
    pndR->nd_pFirst = Node("A");
    CMcNode *pndTarget = cs.bOutside ? Node("X") : pndR->nd_pFirst;
    pndR->nd_wNode.weak_ulHandle = mcHandleOf(pndTarget);
    CMcNode *pndCopy = Clone(pndR);
    const std::string strExpected = cs.strExpected;
    void *pExpected = strExpected == "copy" ? pndCopy->nd_pFirst : strExpected == "source" ? pndTarget : nullptr;
    EXPECT_EQ(mcObjectOf(pndCopy->nd_wNode.weak_ulHandle), pExpected);
    EXPECT_EQ(pndCopy->nd_wNode.weak_ulHandle == 0, pExpected == nullptr);
  }
}

// The null in the middle is dropped and the order kept, so indexes shift: source entry 2 becomes
// copy entry 1, which is why the last comparison uses different indexes.
TEST_F(ObjectCloningTest, OwnedContainerGetsTheCopiesWithoutNullEntries) {
  CMcNode *pndR = Node("R");
  pndR->nd_cChildren.Add(Node("A"));
  pndR->nd_cChildren.Add(nullptr);
  pndR->nd_cChildren.Add(Node("B"));
  CMcNode *pndCopy = Clone(pndR);
  ASSERT_EQ(pndCopy->nd_cChildren.Count(), 2);
  EXPECT_EQ(pndCopy->nd_cChildren[0]->nd_strName, CString("A"));
  EXPECT_EQ(pndCopy->nd_cChildren[1]->nd_strName, CString("B"));
  EXPECT_NE(pndCopy->nd_cChildren[0], pndR->nd_cChildren[0]);
  EXPECT_NE(pndCopy->nd_cChildren[1], pndR->nd_cChildren[2]);
}

// A hooked copy leaves two texts, one with its own name and its first child's name at that moment
// and one for its part, in the order R, A, B, C in which the objects were collected.
TEST_F(ObjectCloningTest, PostCloneHooksRunOnTheCopiesInCollectionOrderAfterEverythingIsCopied) {
  const auto Hooked = [](const char *strName, INDEX iPart, bool bLeaf = false) {
    CMcHookedNode *phn = bLeaf ? memNew<CMcHookedLeaf>() : memNew<CMcHookedNode>();
    phn->nd_strName = strName;
    phn->hn_ptPart.pt_iId = iPart;
    return phn;
  };
  CMcHookedNode *phnR = Hooked("R", 1);
  phnR->nd_pFirst = Hooked("A", 2);
  phnR->nd_pSecond = Hooked("B", 3, true); // its class inherits the hook
  phnR->nd_pFirst->nd_pFirst = Hooked("C", 4);
  CMcHookedNode::Hooked().clear();

  CMcHookedNode *phnCopy = Clone(phnR);
  // The copy of R already sees its copied child: every object is copied before the first hook runs.
  EXPECT_EQ(mcCalls(), (Strings{"R first=A", "part 1", "A first=C", "part 2", "B first=-", "part 3", "C first=-",
                                "part 4"}));
  const std::vector<const CMcHookedNode *> aphnExpected = {
      phnCopy, static_cast<CMcHookedNode *>(phnCopy->nd_pFirst), static_cast<CMcHookedNode *>(phnCopy->nd_pSecond),
      static_cast<CMcHookedNode *>(phnCopy->nd_pFirst->nd_pFirst)};
  EXPECT_EQ(CMcHookedNode::Hooked(), aphnExpected);
}

// K has its own copy operation, which turns 3 into 30 where a generic copy would keep 3, and
// clones V by itself while the outer clone is still at work. The links from K to R and from B to K
// show whether the outer clone's table survived the nested one.
TEST_F(ObjectCloningTest, CopyOperationReplacesTheGenericCopyAndMayCloneItself) {
  CMcNode *pndR = Node("R");
  CMcCopying *pcp = memNew<CMcCopying>();
  pcp->nd_strName = "K";
  pcp->cp_iValue = 3;
  pcp->nd_pLink = pndR;
  pcp->cp_pValue = Node("V");
  pcp->cp_pValue->nd_pFirst = Node("W");
  pndR->nd_pFirst = pcp;
  pndR->nd_pSecond = Node("B");
  pndR->nd_pSecond->nd_pLink = pcp;

  CMcNode *pndCopy = Clone(pndR);
  EXPECT_EQ(mcCalls(), (Strings{"copy"}));
  CMcCopying *pcpCopy = dynamic_cast<CMcCopying *>(pndCopy->nd_pFirst);
  ASSERT_NE(pcpCopy, nullptr);
  EXPECT_NE(pcpCopy, pcp);
  EXPECT_EQ(pcpCopy->cp_iValue, 30);
  // The clone made inside the copy operation ...
  ASSERT_NE(pcpCopy->cp_pValue, nullptr);
  EXPECT_NE(pcpCopy->cp_pValue, pcp->cp_pValue);
  ASSERT_NE(pcpCopy->cp_pValue->nd_pFirst, nullptr);
  EXPECT_EQ(pcpCopy->cp_pValue->nd_pFirst->nd_strName, CString("W"));
  EXPECT_NE(pcpCopy->cp_pValue->nd_pFirst, pcp->cp_pValue->nd_pFirst);
  // ... leaves the outer clone's references to its own copies intact.
  EXPECT_EQ(pcpCopy->nd_strName, CString("K"));
  EXPECT_EQ(pcpCopy->nd_pLink, pndCopy);
  ASSERT_NE(pndCopy->nd_pSecond, nullptr);
  EXPECT_EQ(pndCopy->nd_pSecond->nd_pLink, pcpCopy);
}

// The outcomes differ in reference counts: a smart object that is no resource gives null and keeps
// count 1; a resource in a file is shared, so its count rises from 1 to 2; a free-standing one is
// copied, and original and copy have count 1.
TEST_F(ObjectCloningTest, SmartPointersShareResourcesInFilesAndCopyFreeStandingOnes) {
  struct Case {
    const char *strWhat;
    bool bResource;
    bool bInFile;
    const char *strExpected; // "null", "same", "new"
  };
  const Case cases[] = {
      {"plain smart object", false, false, "null"},
      {"resource in a file", true, true, "same"},
      {"free-standing resource", true, false, "new"},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strWhat);
    CMcShared *psh = cs.bResource ? Resource(9, cs.bInFile ? mcFile(1) : nullptr) : memNew<CMcShared>();
    psh->sh_iValue = 9;
    CMcNode *pndR = Node("R");
    Refer(pndR->nd_rShared, psh);
    CMcNode *pndCopy = Clone(pndR);
    CMcShared *pshCopy = pndCopy->nd_rShared.ref_p;
    const std::string strExpected = cs.strExpected;
    if (strExpected == "null") {
      EXPECT_EQ(pshCopy, nullptr);
      EXPECT_EQ(psh->sh_ctReferences, 1);
    } else if (strExpected == "same") {
      EXPECT_EQ(pshCopy, psh);
      EXPECT_EQ(psh->sh_ctReferences, 2);
    } else {
      ASSERT_NE(pshCopy, nullptr);
      EXPECT_NE(pshCopy, psh);
      EXPECT_EQ(pshCopy->sh_iValue, 9);
      EXPECT_EQ(pshCopy->sh_ctReferences, 1);
      EXPECT_EQ(psh->sh_ctReferences, 1);
    }
  }
}

// The live count grows by one, for R: N, T and E are set in the source but get no copies. The 7 is
// the value a new node starts with, not the 99 of the source.
TEST_F(ObjectCloningTest, MembersThatAreNotCopiedKeepTheConstructorsValue) {
  CMcNode *pndR = Node("R");
  pndR->nd_iNoCopy = 99;
  pndR->nd_pNoCopy = Node("N");
  pndR->nd_pTemporary = Node("T");
  pndR->nd_pEdit = Node("E"); // edit data is not collected: it has no copy to refer to
  const INDEX ctLive = CountLive();
  CMcNode *pndCopy = Clone(pndR);
  EXPECT_EQ(CountLive(), ctLive + 1);
  EXPECT_EQ(pndCopy->nd_iNoCopy, 7);
  EXPECT_EQ(pndCopy->nd_pNoCopy, nullptr);
  EXPECT_EQ(pndCopy->nd_pTemporary, nullptr);
  EXPECT_EQ(pndCopy->nd_pEdit, nullptr);

  // Clipboard copies leave out what is not for the clipboard.
  pndR->nd_pNoClip = Node("C");
  EXPECT_NE(Clone(pndR)->nd_pNoClip, nullptr);
  md_bClipboard = TRUE;
  EXPECT_EQ(Clone(pndR)->nd_pNoClip, nullptr);
}

// A new CMcWithDefault comes with a child of its own. Storing the copied child over that pointer
// without deleting it would leave a live object named "default", which is what the count looks
// for.
TEST_F(ObjectCloningTest, OwnedDefaultOfTheNewObjectIsDeletedBeforeTheCopyIsStored) {
  CMcWithDefault *pwd = memNew<CMcWithDefault>();
  pwd->wd_pChild->nd_strName = "mine";
  ASSERT_EQ(CountLiveNamed("default"), 0);
  CMcWithDefault *pwdCopy = Clone(pwd);
  EXPECT_EQ(CountLiveNamed("default"), 0);
  ASSERT_NE(pwdCopy->wd_pChild, nullptr);
  EXPECT_NE(pwdCopy->wd_pChild, pwd->wd_pChild);
  EXPECT_EQ(pwdCopy->wd_pChild->nd_strName, CString("mine"));
}

TEST_F(ObjectCloningTest, CloningIntoAGivenObjectFillsThatObject) {
  CMcNode *pndSource = Node("S", 5);
  pndSource->nd_pFirst = Node("A");
  CMcNode *pndGiven = Node("given");
  CMetaPointer mpTarget(CMcNode::md_pdtClassType, pndGiven);
  const CMetaPointer mp = objCloneObject(mpTarget, CMcNode::md_pdtClassType, pndSource);
  EXPECT_EQ(mp.mp_pObject, pndGiven);
  EXPECT_EQ(mpTarget.mp_pObject, pndGiven);
  EXPECT_EQ(pndGiven->nd_iValue, 5);
  EXPECT_EQ(pndGiven->nd_strName, CString("S"));
  ASSERT_NE(pndGiven->nd_pFirst, nullptr);
  EXPECT_NE(pndGiven->nd_pFirst, pndSource->nd_pFirst);

  // A given object of a base class gets the part the two classes share, and nothing is written past it.
  CMcHookedNode *phnSource = memNew<CMcHookedNode>();
  phnSource->nd_iValue = 8;
  phnSource->hn_ptPart.pt_iId = 3;
  CMcNode *pndBase = Node("base");
  CMetaPointer mpBase(CMcNode::md_pdtClassType, pndBase);
  // The target is typed as CMcNode while the source is a CMcHookedNode, so the base part arrives,
  // here the 8, and the part ID 3 has no place to go.
  objCloneObject(mpBase, CMcHookedNode::md_pdtClassType, phnSource);
  EXPECT_EQ(mpBase.mp_pObject, pndBase);
  EXPECT_EQ(pndBase->nd_iValue, 8);
}

// CMcFixed cannot be created through its metadata, though memNew can make one. The equal live
// count rules out a copy of the child left behind without an owner.
TEST_F(ObjectCloningTest, SourceThatCannotBeCreatedGivesNothingAndLeavesNothing) {
  CMcFixed *pfx = memNew<CMcFixed>();
  pfx->fx_pChild = Node("child");
  const INDEX ctLive = CountLive();
  CMetaPointer mpTarget;
  const CMetaPointer mp = objCloneObject(mpTarget, CMcFixed::md_pdtClassType, pfx);
  EXPECT_EQ(mp.mp_pObject, nullptr);
  EXPECT_EQ(CountLive(), ctLive);

  CMetaPointer mpNone;
  EXPECT_EQ(objCloneObject(mpNone, nullptr, pfx).mp_pObject, nullptr);
  EXPECT_EQ(objCloneObject(mpNone, CMcFixed::md_pdtClassType, nullptr).mp_pObject, nullptr);
}

// New(2) works on the source because the template knows the element type, but the clone must
// create elements through the metadata, which fails for CMcPlain. One such member does not stop
// the clone: the number beside it still arrives.
TEST_F(ObjectCloningTest, ArrayWhoseElementsCannotBeMadeStaysEmptyWithAWarning) {
  CMcPlainArray *ppa = memNew<CMcPlainArray>();
  ppa->pa_aPlain.New(2);
  ppa->pa_iValue = 4;
  CLogWatch cr;
  CMcPlainArray *ppaCopy = Clone(ppa);
  ASSERT_NE(ppaCopy, nullptr);
  EXPECT_EQ(ppaCopy->pa_aPlain.Count(), 0);
  EXPECT_EQ(ppaCopy->pa_iValue, 4);
  EXPECT_TRUE(cr.Has(CMT_WARNING, "Cannot create objects of type CMcPlain.\n"));
}

// One chain of 50000 nodes, the root and 49999 more, with back links. A clone that called itself
// per node would need stack in proportion to the chain and could overflow it.
TEST_F(ObjectCloningTest, LongChainIsClonedWithoutRecursion) {
  const INDEX ctNodes = 50000;
  CMcNode *pndRoot = Node("0");
  CMcNode *pnd = pndRoot;
  for (INDEX i = 1; i < ctNodes; i++) {
    pnd->nd_pFirst = Node("n");
    pnd->nd_pFirst->nd_pLink = pnd;
    pnd = pnd->nd_pFirst;
  }
  pnd->nd_strName = "last";
  const INDEX ctLive = CountLive();
  CMcNode *pndCopy = Clone(pndRoot);
  EXPECT_EQ(CountLive(), ctLive + ctNodes);
  CMcNode *pndLast = pndCopy;
  while (pndLast->nd_pFirst != nullptr) {
    ASSERT_EQ(pndLast->nd_pFirst->nd_pLink, pndLast);
    pndLast = pndLast->nd_pFirst;
  }
  EXPECT_EQ(pndLast->nd_strName, CString("last"));
  EXPECT_NE(pndLast, pnd);
}

// Plays the steps of a clone by hand: collect the source, start a fresh copy table, enter the
// copy, then store one reference through it. The table must be filled before mdCloneReference,
// which takes the new pointer from there.
TEST_F(ObjectCloningTest, CloneReferenceTakesTheTargetAndDeletesAnOwnedOldValue) {
  CMcNode *pndSource = Node("source");
  CMcNode *pndTarget = Node("target");
  CMcNode *pndOld = Node("old");
  mdResetCollection();
  mdAddCollectedObject(CMcNode::md_pdtClassType, pndSource);
  mdResetObjectCopies();
  // The source was the first object collected after the reset, so its index is 0, and the target
  // becomes the copy that stands for it.
  mdSetObjectCopy(CMetaPointer(CMcNode::md_pdtClassType, pndTarget), 0);
  CMetaPointer mpDest(CMcNode::md_pdtClassType, pndOld);
  mdCloneReference(mpDest, CMcNode::md_pdtClassType, pndSource, SMF_OWNED);
  mdEndCollection();
  EXPECT_EQ(mpDest.mp_pObject, pndTarget);
  EXPECT_EQ(CountLiveNamed("old"), 0);
  CMetaPointer mpNull(CMcNode::md_pdtClassType, nullptr);
  mdCloneReference(mpNull, CMcNode::md_pdtClassType, nullptr, 0);
  EXPECT_EQ(mpNull.mp_pdtDataType, CMcNode::md_pdtClassType);
  EXPECT_EQ(mpNull.mp_pObject, nullptr);
}

// Who made the root decides who cleans up after the error: without a given target the clone frees
// its own copies, with one the caller must delete the target.
TEST_F(ObjectCloningTest, AFailedMemberCopyFreesTheObjectsItMadeAndPassesTheError) {
  // The source: R owns A (an owner too) and B; a bomb member that goes off when its source is armed.
  struct Case {
    const char *strWhere;
    bool bRootArmed;
    bool bGivenTarget;
  };
  const Case cases[] = {
      {"in the root, before its second child is stored", true, false},
      {"in a child, after the root is whole", false, false},
      {"in a target given by the caller", true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhere);
    CMcOwner *powR = memNew<CMcOwner>();
    CMcOwner *powA = memNew<CMcOwner>();
    powR->ow_pFirst = powA;
    powR->ow_pSecond = Node("B");
    (c.bRootArmed ? powR : powA)->ow_bmBomb.bm_bArmed = 1;
    CMcOwner *powGiven = c.bGivenTarget ? memNew<CMcOwner>() : nullptr;
    const INDEX ctLive = CountLive();

    CMetaPointer mpTarget(CMcOwner::md_pdtClassType, powGiven);
    const std::string strError =
        tstMessageOf([&] { objCloneObject(mpTarget, CMcOwner::md_pdtClassType, powR); });
    EXPECT_EQ(strError, "The bomb went off.");
    EXPECT_EQ(mpTarget.mp_pObject, powGiven);
    // The error must not leave the copying state set, or later code would still believe a clone is
    // running.
    EXPECT_FALSE(objIsCloneCopying());
    if (!c.bGivenTarget) {
      EXPECT_EQ(CountLive(), ctLive);
    } else {
      // The copy of A was stored in the caller's object, which owns it now; the copy of B was not.
      ASSERT_NE(powGiven->ow_pFirst, nullptr);
      EXPECT_NE(powGiven->ow_pFirst, powA);
      // The one extra object is the copy of A. Deleting the target takes away the target and that
      // copy, so ctLive + 1 falls by two to ctLive - 1.
      EXPECT_EQ(CountLive(), ctLive + 1);
      memDeleteObject(powGiven);
      EXPECT_EQ(CountLive(), ctLive - 1);
    }
    // The source is untouched.
    EXPECT_EQ(powR->ow_pFirst, powA);
    memDeleteObject(powR);
  }
}
