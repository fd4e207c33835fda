/*
 * Tests which objects a walk from a root reaches, in what order, and as what: owned and so part of
 * the graph, or only referred to and so external. CollectGraph goes through objCollectGraph and
 * returns both lists as names, while CollectTables runs the lower steps itself, reset, collect,
 * walk, read and end, to see edit flags and reference counts. Other tests check what builds on the
 * walk, such as memory sizes, resource dependencies and proxies.
 */
#include "core/meta/ObjectCollection.h"

#include "core/meta/MetaCollection.h"
#include "core/meta/tests/CollectionTestSupport.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// One collected object as the tables had it.
struct CCollected {
  std::string c_strName;
  bool c_bExternal;
  bool c_bEdit;
  INDEX c_ctReferences;
};

class ObjectCollectionTest : public CollectionTestBase {
protected:
  struct CGraphLists {
    Strings gl_astrInternal;
    Strings gl_astrExternal;
  };

  static CGraphLists CollectGraph(CObject *pRoot, BOOL bResolveProxies = TRUE) {
    CStaticStackArray<CMetaPointer> ampRoots, ampInternal, ampExternal;
    ampRoots.Push(Pair(pRoot));
    objCollectGraph(ampRoots, ampInternal, ampExternal, bResolveProxies);
    return CGraphLists{Names(ampInternal), Names(ampExternal)};
  }

  // Collects from an owned root and reads the tables before the collection ends.
  static std::vector<CCollected> CollectTables(CObject *pRoot, BOOL bOwnership = TRUE) {
    mdResetCollection();
    md_bCollectOwnership = bOwnership;
    const CMetaPointer mp = Pair(pRoot);
    // SMF_OWNED makes the root internal; a root added without it would count as merely referred
    // to, and its contents would stay unwalked.
    mdCollectObject(mp.mp_pdtDataType, mp.mp_pObject, SMF_OWNED);
    mdCollectPending();
    CStaticStackArray<CMetaPointer> amp;
    for (INDEX i = 0; i < mdGetCollectedObjectCount(); i++) amp.Push(mdGetCollectedObject(i));
    const Strings astrNames = Names(amp);
    std::vector<CCollected> ac;
    for (INDEX i = 0; i < mdGetCollectedObjectCount(); i++) {
      ac.push_back(CCollected{astrNames[size_t(i)], mdIsObjectExternal(i) != FALSE, mdIsObjectEdit(i) != FALSE,
                              mdGetObjectRefCount(i)});
    }
    mdEndCollection();
    return ac;
  }

  static Strings NamesOf(const std::vector<CCollected> &ac) {
    Strings astr;
    for (const CCollected &c : ac) astr.push_back(c.c_strName);
    return astr;
  }
};

} // namespace

// Breadth first: R enters A and B, then A enters C and D, then B enters E. A depth-first walk
// would give R, A, C, D, B, E.
TEST_F(ObjectCollectionTest, TreeIsCollectedInTheOrderObjectsAreReached) {
  CMcNode *pndR = Node("R");
  pndR->nd_pFirst = Node("A");
  pndR->nd_pSecond = Node("B");
  pndR->nd_pFirst->nd_pFirst = Node("C");
  pndR->nd_pFirst->nd_pSecond = Node("D");
  pndR->nd_pSecond->nd_pFirst = Node("E");
  // Each object's references in member order, objects walked in the order they were reached.
  const CGraphLists gl = CollectGraph(pndR);
  EXPECT_EQ(gl.gl_astrInternal, (Strings{"R", "A", "B", "C", "D", "E"}));
  EXPECT_TRUE(gl.gl_astrExternal.empty());
}

// S is owned by R directly, by A and by R's container. It stands third, where R's second pointer
// reached it, and the later finds add nothing, so T follows once.
TEST_F(ObjectCollectionTest, SharedChildIsCollectedOnceAtItsFirstIndex) {
  CMcNode *pndR = Node("R");
  CMcNode *pndS = Node("S");
  pndR->nd_pFirst = Node("A");
  pndR->nd_pSecond = pndS;
  pndR->nd_pFirst->nd_pFirst = pndS;
  pndR->nd_cChildren.Add(pndS);
  pndS->nd_pFirst = Node("T");
  EXPECT_EQ(CollectGraph(pndR).gl_astrInternal, (Strings{"R", "A", "S", "T"}));
}

// B keeps index 1 from its first reach as a reference, though it becomes internal only when A is
// walked. Its contents wait for that, which is why C comes after D. The unnamed leaf shows as an
// empty text in the external list.
TEST_F(ObjectCollectionTest, PlainReferencesStayExternalUnlessSomethingOwnsThem) {
  CMcNode *pndR = Node("R");
  CMcNode *pndB = Node("B");
  CMcNode *pndX = Node("X");
  pndR->nd_pLink = pndB; // reached first as a reference ...
  pndR->nd_pFirst = Node("A");
  pndR->nd_pFirst->nd_pFirst = pndB; // ... then owned: internal after all, and walked
  pndB->nd_pFirst = Node("C");
  pndR->nd_pSecond = Node("D");
  pndR->nd_pSecond->nd_pLink = pndX; // only referred to: external, not walked
  pndX->nd_pFirst = Node("Y");
  CMcHookedLeaf *phl = memNew<CMcHookedLeaf>();
  pndR->nd_pSecond->nd_cSeen.Add(phl);

  const CGraphLists gl = CollectGraph(pndR);
  EXPECT_EQ(gl.gl_astrInternal, (Strings{"R", "B", "A", "D", "C"}));
  EXPECT_EQ(gl.gl_astrExternal, (Strings{"X", ""}));

  // The class of an object that is only referred to is named, not described.
  mdResetCollection();
  md_bCollectOwnership = TRUE;
  mdCollectObject(CMcNode::md_pdtClassType, pndR, SMF_OWNED);
  mdCollectPending();
  EXPECT_TRUE(mdIsTypeExternal(mdGetTypeSaveIndex(CMcHookedLeaf::md_pdtClassType)));
  EXPECT_FALSE(mdIsTypeExternal(mdGetTypeSaveIndex(CMcNode::md_pdtClassType)));
  mdEndCollection();
}

// R owns A, A owns R and itself, and plain links run both ways. An object already entered is not
// entered again, so the walk ends with two entries.
TEST_F(ObjectCollectionTest, CyclesEndWithEachObjectOnce) {
  CMcNode *pndR = Node("R");
  CMcNode *pndA = Node("A");
  pndR->nd_pFirst = pndA;
  pndR->nd_pLink = pndA;
  pndA->nd_pFirst = pndR; // an ownership cycle
  pndA->nd_pLink = pndR;  // and a back pointer
  pndA->nd_cChildren.Add(pndA);
  EXPECT_EQ(CollectGraph(pndR).gl_astrInternal, (Strings{"R", "A"}));
}

TEST_F(ObjectCollectionTest, LongChainIsWalkedWithoutRecursion) {
  const INDEX ctNodes = 50000;
  CMcNode *pndRoot = Node("0");
  CMcNode *pnd = pndRoot;
  for (INDEX i = 1; i < ctNodes; i++) {
    pnd->nd_pFirst = Node("n");
    pnd = pnd->nd_pFirst;
  }
  pnd->nd_strName = "last";
  const CGraphLists gl = CollectGraph(pndRoot);
  ASSERT_EQ(INDEX(gl.gl_astrInternal.size()), ctNodes);
  EXPECT_EQ(gl.gl_astrInternal.back(), "last");
}

// A is in both containers and counts as owned, since one owner is enough; X is only in nd_cSeen
// and stays external. The null entry leaves no trace.
TEST_F(ObjectCollectionTest, ContainerEntriesAreOwnedOnlyThroughAnOwnedContainer) {
  CMcNode *pndR = Node("R");
  CMcNode *pndA = Node("A");
  pndR->nd_cChildren.Add(pndA);
  pndR->nd_cChildren.Add(nullptr);
  pndR->nd_cChildren.Add(Node("B"));
  pndR->nd_cSeen.Add(Node("X"));
  pndR->nd_cSeen.Add(pndA);
  const CGraphLists gl = CollectGraph(pndR);
  EXPECT_EQ(gl.gl_astrInternal, (Strings{"R", "A", "B"}));
  EXPECT_EQ(gl.gl_astrExternal, (Strings{"X"}));
}

// The single text "collect 5" shows that the class's own function ran once for this object; K then
// follows by the ordinary walk of H.
TEST_F(ObjectCollectionTest, ClassCollectsItsOwnContents) {
  CMcCustom *pcu = memNew<CMcCustom>();
  pcu->cu_iValue = 5;
  pcu->cu_pHidden = Node("H");
  pcu->cu_pHidden->nd_pFirst = Node("K");
  const CGraphLists gl = CollectGraph(pcu);
  EXPECT_EQ(gl.gl_astrInternal, (Strings{"CMcCustom", "H", "K"}));
  EXPECT_EQ(mcCalls(), (Strings{"collect 5"}));

  // Called at the level of an element as well: a raw array is counted at once, its first element visited.
  CMcSized *psz = memNew<CMcSized>();
  psz->sz_aPoints.New(1000);
  // The type must be updated first so that DTF_RAWDATA is set; without the flag the points would
  // be walked one by one, and the collect count below would not stay at 1.
  mdtUpdateType(CTypePtr(CMcRawPoint::md_pdtClassType), "ObjectCollectionTest");
  ASSERT_TRUE(CMcRawPoint::md_pdtClassType->dt_ulFlags & DTF_RAWDATA);
  CMcRawPoint::s_ctCollected = 0;
  const SLONG slExpected = SLONG(sizeof(CStaticArray<CMcRawPoint>) + 1000 * sizeof(CMcRawPoint) + sizeof(INDEX));
  EXPECT_EQ(objGetMemorySize(psz), slExpected);
  EXPECT_EQ(CMcRawPoint::s_ctCollected, 1);
  EXPECT_EQ(objGetMemorySize(nullptr), 0);
}

TEST_F(ObjectCollectionTest, MemorySizeCountsOwnedObjectsOnly) {
  // A node's own data: pointers, value, string, pair, arrays and references; the same for its owned child,
  // nothing for the object it only refers to.
  CMcNode *pndR = Node("R");
  CMcNode *pndAlone = Node("alone");
  const SLONG slNode = objGetMemorySize(pndAlone);
  pndR->nd_pFirst = Node("A");
  pndR->nd_pLink = Node("X");
  // Twice the size of a lone node accounts for R and A, with nothing for X. The names differ in
  // length, "alone" against "R" and "A", so the text behind a string is not part of the size.
  EXPECT_EQ(objGetMemorySize(pndR), 2 * slNode);
  EXPECT_GT(slNode, SLONG(sizeof(CString)));
}

// For three records the sum is the array header plus three numbers plus one, so four INDEX sizes.
// An array of one record alone would not reveal a walk that stops after the first.
TEST_F(ObjectCollectionTest, MemorySizeAddsUpEveryRecordOfAnArray) {
  // Records of one number each, not plain data to the collection (never updated): each is walked as a value
  // of its own, the header of the array and the object's own number beside them.
  for (const INDEX ct : {1, 3, 50}) {
    CMcPlainArray *ppa = memNew<CMcPlainArray>();
    ppa->pa_aPlain.New(ct);
    const SLONG slExpected =
        SLONG(sizeof(CStaticArray<CMcPlain>) + size_t(ct) * sizeof(INDEX) + sizeof(INDEX));
    EXPECT_EQ(objGetMemorySize(ppa), slExpected) << ct << " records";
    // A second walk counts the same.
    EXPECT_EQ(objGetMemorySize(ppa), slExpected) << ct << " records";
  }
}

// E is entered at index 1, where R reaches it, but walked after the ordinary objects, so its child
// X comes last, behind C. Without editor data E is still listed, as internal edit data, and its
// contents are left out.
TEST_F(ObjectCollectionTest, EditOnlyObjectsAreWalkedLastAndTheirDataOnlyWithEditorData) {
  CMcNode *pndR = Node("R");
  CMcEditOnly *peo = memNew<CMcEditOnly>();
  peo->nd_strName = "E";
  pndR->nd_pFirst = peo; // owned, but of an editor-only class
  pndR->nd_pSecond = Node("B");
  pndR->nd_pSecond->nd_pFirst = Node("C");
  peo->nd_pFirst = Node("X");

  const std::vector<CCollected> acOff = CollectTables(pndR);
  EXPECT_EQ(NamesOf(acOff), (Strings{"R", "E", "B", "C"}));
  EXPECT_TRUE(acOff[1].c_bEdit);
  EXPECT_FALSE(acOff[1].c_bExternal);

  // With editor data, what the edit object owns is edit data too, reached after every ordinary object.
  md_bEditorData = TRUE;
  const std::vector<CCollected> acOn = CollectTables(pndR);
  EXPECT_EQ(NamesOf(acOn), (Strings{"R", "E", "B", "C", "X"}));
  const bool abEdit[] = {false, true, false, false, true};
  for (size_t i = 0; i < acOn.size(); i++) EXPECT_EQ(acOn[i].c_bEdit, abEdit[i]) << acOn[i].c_strName;
}

// Editor data is switched on so that nd_pEdit is followed at all. Ordinary wins over edit in
// either order: R reaches A as edit data, and B's ownership lifts the mark from A and keeps it off
// C.
TEST_F(ObjectCollectionTest, EditQualifierFollowsTheReachingMember) {
  md_bEditorData = TRUE;
  // Reached as edit data first, then owned by an ordinary object: ordinary after all, and so is its child.
  CMcNode *pndR = Node("R");
  CMcNode *pndA = Node("A");
  pndR->nd_pFirst = Node("B");
  pndR->nd_pEdit = pndA;
  pndR->nd_pFirst->nd_pFirst = pndA;
  pndA->nd_pFirst = Node("C");
  const std::vector<CCollected> ac = CollectTables(pndR);
  ASSERT_EQ(NamesOf(ac), (Strings{"R", "B", "A", "C"}));
  for (const CCollected &c : ac) EXPECT_FALSE(c.c_bEdit) << c.c_strName;

  // Owned first and then reached as edit data: stays ordinary, and the order of the walk is reported.
  CMcNode *pndS = Node("S");
  pndS->nd_pFirst = Node("D");
  pndS->nd_pEdit = pndS->nd_pFirst;
  CLogWatch cr;
  const std::vector<CCollected> acS = CollectTables(pndS);
  EXPECT_FALSE(acS[1].c_bEdit);
  // The message depends on the order of members: nd_pFirst reaches D before nd_pEdit does, so the
  // edit mark comes too late to take hold.
  EXPECT_TRUE(cr.Has(CMT_DEBUG, "Object CMcNode has lost SMF_EDIT qualifier due to collection order!\n"));
}

TEST_F(ObjectCollectionTest, MemberFlagsDecideWhatIsFollowed) {
  struct Case {
    CMcNode *CMcNode::*pmpnd;
    BOOL bOwnership;
    BOOL bClipboard;
    bool bFollowed;
  };
  // Temporary members are skipped with or without ownership, nd_pNoCopy only when ownership is
  // collected, and nd_pNoClip only for the clipboard. A followed child makes two entries with R,
  // internal or not.
  const Case cases[] = {
      {&CMcNode::nd_pTemporary, TRUE, FALSE, false}, {&CMcNode::nd_pTemporary, FALSE, FALSE, false},
      {&CMcNode::nd_pNoCopy, TRUE, FALSE, false},    {&CMcNode::nd_pNoCopy, FALSE, FALSE, true},
      {&CMcNode::nd_pNoClip, TRUE, FALSE, true},     {&CMcNode::nd_pNoClip, TRUE, TRUE, false},
  };
  for (size_t i = 0; i < std::size(cases); i++) {
    const Case &cs = cases[i];
    SCOPED_TRACE(i);
    md_bClipboard = cs.bClipboard;
    CMcNode *pndR = Node("R");
    pndR->*cs.pmpnd = Node("child");
    const std::vector<CCollected> ac = CollectTables(pndR, cs.bOwnership);
    EXPECT_EQ(ac.size() == 2, cs.bFollowed);
  }
}

// Two holders, R and A, give the shared object one entry with a count of 2; the root, which no
// smart reference holds, has 0.
TEST_F(ObjectCollectionTest, SmartReferencesAreCountedAndLeaveTheObjectExternal) {
  CMcNode *pndR = Node("R");
  CMcShared *psh = memNew<CMcShared>();
  Refer(pndR->nd_rShared, psh);
  pndR->nd_pFirst = Node("A");
  Refer(pndR->nd_pFirst->nd_rShared, psh);
  const std::vector<CCollected> ac = CollectTables(pndR);
  ASSERT_EQ(NamesOf(ac), (Strings{"R", "A", "CMcShared"}));
  EXPECT_TRUE(ac[2].c_bExternal);
  EXPECT_EQ(ac[2].c_ctReferences, 2);
  EXPECT_EQ(ac[0].c_ctReferences, 0);
}

// A handle owns nothing, so X is external. B also has an owner, A's nd_pFirst, and is internal
// even though the same node refers to it by handle.
TEST_F(ObjectCollectionTest, HandlesAreFollowedLikePlainPointers) {
  CMcNode *pndR = Node("R");
  CMcNode *pndX = Node("X");
  pndR->nd_wNode.weak_ulHandle = mcHandleOf(pndX);
  pndR->nd_pFirst = Node("A");
  pndR->nd_pFirst->nd_pFirst = Node("B");
  pndR->nd_pFirst->nd_wNode.weak_ulHandle = mcHandleOf(pndR->nd_pFirst->nd_pFirst);
  const CGraphLists gl = CollectGraph(pndR);
  EXPECT_EQ(gl.gl_astrInternal, (Strings{"R", "A", "B"}));
  EXPECT_EQ(gl.gl_astrExternal, (Strings{"X"}));
}

// A resource outside any file is internal, unless md_bFreeResourcesExternal is set; one in a file
// is external although that setting is off.
TEST_F(ObjectCollectionTest, FreeStandingResourcesBelongToTheGraph) {
  struct Case {
    bool bInFile;
    BOOL bFreeExternal;
    bool bExternal;
  };
  const Case cases[] = {{false, FALSE, false}, {false, TRUE, true}, {true, FALSE, true}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(strPrintF("in file %1, kept external %2", INDEX(cs.bInFile), cs.bFreeExternal).ConstData());
    md_bFreeResourcesExternal = cs.bFreeExternal;
    CMcNode *pndR = Node("R");
    Refer(pndR->nd_rShared, static_cast<CMcShared *>(Resource(1, cs.bInFile ? mcFile(1) : nullptr)));
    const std::vector<CCollected> ac = CollectTables(pndR);
    ASSERT_EQ(ac.size(), 2u);
    EXPECT_EQ(ac[1].c_strName, "CMcResource");
    EXPECT_EQ(ac[1].c_bExternal, cs.bExternal);
  }
}

// The direct references come first, then the walk goes down: presMat1 adds presTexture, which adds
// presDeep, and only then presMat2 adds presDetail. Level by level, presDetail would come before
// presDeep.
TEST_F(ObjectCollectionTest, ResourceDependenciesListEachResourceOnceDepthFirst) {
  CMcResource *presModel = Resource(0, mcFile(0));
  CMcResource *presMat1 = Resource(1, mcFile(1));
  CMcResource *presMat2 = Resource(2, mcFile(1));
  CMcResource *presTexture = Resource(3, mcFile(2));
  CMcResource *presDeep = Resource(4, mcFile(3));
  CMcResource *presDetail = Resource(5, mcFile(4));
  Refer(presModel->rs_rTexture, presMat1);
  Refer(presModel->rs_rDetail, presMat2);
  Refer(presMat1->rs_rTexture, presTexture);
  Refer(presMat2->rs_rTexture, presTexture);
  Refer(presMat2->rs_rDetail, presDetail);
  Refer(presTexture->rs_rTexture, presDeep);

  CStaticStackArray<CObject *> apReferenced;
  CStaticStackArray<INDEX> actReferenced;
  objGetReferencedResources(presModel, apReferenced, actReferenced, FALSE);
  ASSERT_EQ(apReferenced.Count(), 2);
  EXPECT_EQ(apReferenced[0], presMat1);
  EXPECT_EQ(apReferenced[1], presMat2);

  CStaticStackArray<CObject *> apAll;
  CStaticStackArray<INDEX> actAll;
  objGetResourceDependencies(presModel, apAll, actAll, FALSE);
  const CObject *apExpected[] = {presMat1, presMat2, presTexture, presDeep, presDetail};
  ASSERT_EQ(apAll.Count(), 5);
  for (INDEX i = 0; i < 5; i++) {
    EXPECT_EQ(apAll[i], apExpected[i]) << i;
    EXPECT_EQ(actAll[i], 1) << i;
  }

  // Two references from one object count twice.
  Refer(presModel->rs_rDetail, presMat1);
  CStaticStackArray<CObject *> apTwice;
  CStaticStackArray<INDEX> actTwice;
  objGetReferencedResources(presModel, apTwice, actTwice, FALSE);
  ASSERT_EQ(apTwice.Count(), 1);
  EXPECT_EQ(actTwice[0], 2);
}

// The unresolved walk comes first because resolving changes the source: the node's own reference
// is moved from the proxy to the actual resource, and the proxy's count falls from 1 to 0.
TEST_F(ObjectCollectionTest, ProxiesAreResolvedOnlyWhenAsked) {
  CMcResource *presActual = Resource(7, mcFile(1));
  CMcProxy *ppx = memNew<CMcProxy>();
  ppx->rs_prfFile = mcFile(5);
  ppx->rx_presActual = presActual;
  CMcNode *pndR = Node("R");
  Refer(pndR->nd_rShared, static_cast<CMcShared *>(ppx));

  EXPECT_EQ(CollectGraph(pndR, FALSE).gl_astrExternal, (Strings{"CMcShared"}));
  EXPECT_EQ(pndR->nd_rShared.ref_p, ppx);
  EXPECT_EQ(ppx->sh_ctReferences, 1);

  EXPECT_EQ(CollectGraph(pndR, TRUE).gl_astrExternal, (Strings{"CMcResource"}));
  EXPECT_EQ(pndR->nd_rShared.ref_p, presActual);
  EXPECT_EQ(presActual->sh_ctReferences, 1);
  EXPECT_EQ(ppx->sh_ctReferences, 0);
  EXPECT_TRUE(md_bResolveProxies);
}

TEST_F(ObjectCollectionTest, WalkErrorIsLoggedAndWhatWasCollectedIsKept) {
  // The only member names a type that cannot be resolved, so the walk fails after the root was
  // entered, and that root is what stays in the internal list. The static makes the registration
  // happen once, even when the test is repeated in one process.
  static CDataType_Struct *s_pdts = mtRegisterStruct("CMcBroken", "", SLONG(sizeof(void *)),
                                                     {mtMember("McNowhere", "br_pNothing", 0)});
  void *pBroken = nullptr;
  CStaticStackArray<CMetaPointer> ampRoots, ampInternal, ampExternal;
  ampRoots.Push(CMetaPointer(s_pdts, &pBroken));
  CLogWatch cr;
  objCollectGraph(ampRoots, ampInternal, ampExternal, TRUE);
  EXPECT_TRUE(cr.Has(CMT_ERROR, "Cannot resolve type 'McNowhere'\n"));
  ASSERT_EQ(ampInternal.Count(), 1);
  EXPECT_EQ(ampInternal[0].mp_pObject, &pBroken);
  EXPECT_EQ(ampExternal.Count(), 0);
}
