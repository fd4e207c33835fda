/*
 * Tests data paths, which lead step by step from an object of a data source to a value inside it,
 * against a small graph of reflected classes. The class registrations fix member numbers, labels
 * and flags. Small builders assemble paths from them by hand, and Describe turns paths into text
 * for comparison. DataPathTest builds the graph and checks resolving, child listing, comparison,
 * searching, appending and the choice of resource file. DataChangeTest adds listeners and hooks
 * that write to one shared journal, so the order of change announcements can be compared as a
 * list.
 */
#include "GuiTestSupport.h"

#include "core/base/DynamicContainer.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/resources/Handle.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/SmartObject.h"
#include "gui/core/DataPath.h"
#include "gui/core/DataSource.h"
#include "gui/core/EngineGui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A small graph of reflected classes: roots with plain members, arrays, a container of leaves, references
// to leaves and to other roots.
class CDpLeaf : public CObject {
  MD_DECLARE_CLASS(CDpLeaf)
public:
  INDEX lf_iValue = 0;
  CString lf_strName;
};

// Stored through CDpLeaf pointers in the tests, so that an object's real class differs from the
// class its holder declares.
class CDpDerivedLeaf : public CDpLeaf {
  MD_DECLARE_CLASS(CDpDerivedLeaf)
public:
  FLOAT dl_fExtra = 0.0f;
};

// Derives from CSmartObject because CDpRoot holds it through a Ptr, which counts references; the
// fixture therefore has no delete for it.
class CDpShared : public CSmartObject {
  MD_DECLARE_CLASS(CDpShared)
public:
  INDEX sh_iShared = 0;
};

class CDpRoot : public CObject {
  MD_DECLARE_CLASS(CDpRoot)
public:
  INDEX rt_iCount = 0;
  // Registered without a label, which keeps it out of the visible children unless the code-name
  // query answers TRUE.
  INDEX rt_iHidden = 0;
  // Has a used count apart from its storage: after SetUp pushes three values, index 2 resolves and
  // index 3 does not.
  CStaticStackArray<INDEX> rt_aiValues;
  CDynamicContainer<CDpLeaf> rt_cLeaves;
  CDpLeaf *rt_pLeaf = nullptr;
  // Lets tests link the roots into chains and cycles, including a root that points at itself.
  CDpRoot *rt_pNext = nullptr;
  INDEX rt_aiFixed[3] = {};
  Handle<CDpLeaf> rt_hLeaf;
  Ptr<CDpShared> rt_pShared;
};

// A resource with a value, and an object that refers to one.
class CDpResource : public CResource {
  MD_DECLARE_CLASS(CDpResource)
public:
  INDEX res_iValue = 0;
};

class CDpUser : public CObject {
  MD_DECLARE_CLASS(CDpUser)
public:
  Ptr<CDpResource> us_pResource;
};

MD_MODULE("GuiCoreTest");

namespace {

// What the change hooks of the resource and user classes saw, and what the resource's pre-change hook answers.
std::vector<std::string> &ChangeJournal() {
  // A local static is built on first use, so the hooks can write to it without depending on the
  // order in which globals are initialised.
  static std::vector<std::string> s_astr;
  return s_astr;
}
// With 0 the pre-change walk goes on to the holders above; the tests use 7 as an answer that stops
// it at the resource.
INDEX g_iResourcePreChangeAnswer = 0;

// Ignores its arguments and records just that it ran, because the listeners already record which
// objects are involved.
INDEX ResourcePreChange(CDataType *, void *, CDataType *, void *) {
  ChangeJournal().push_back("resource pre hook");
  return g_iResourcePreChangeAnswer;
}
INDEX UserPostChange(CDataType *, void *, CDataType *, void *) {
  ChangeJournal().push_back("user post hook");
  return 0;
}

} // namespace

// Only a pre-change hook is attached here, and only a post-change hook to CDpUser, so each hook
// shows up in one kind of walk and at one level.
MD_BEGIN_CLASS(CDpResource, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(res_iValue, "1")
  MD_OPERATION(DTFN_PRECHANGE, &ResourcePreChange)
MD_END_CLASS();
MD_BEGIN_CLASS(CDpUser, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(us_pResource, "1")
  MD_OPERATION(DTFN_POSTCHANGE, &UserPostChange)
MD_END_CLASS();

MD_BEGIN_CLASS(CDpLeaf, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(lf_iValue, "1").Label("Value")
  MD_MEMBER(lf_strName, "2").Label("Name")
MD_END_CLASS();
// Registers just its own member. lf_iValue and lf_strName keep their numbers under CDpLeaf, so a
// path to them names CDpLeaf even when the object is a CDpDerivedLeaf.
MD_BEGIN_CLASS(CDpDerivedLeaf, CDpLeaf, 1, MDO_CREATABLE)
  MD_MEMBER(dl_fExtra, "1").Label("Extra")
MD_END_CLASS();
MD_BEGIN_CLASS(CDpShared, CSmartObject, 1, MDO_CREATABLE)
  MD_MEMBER(sh_iShared, "1").Label("Shared")
MD_END_CLASS();
// The order of these lines gives the member numbers used in paths, so inserting or moving one
// means changing the RT_ enum and the expected child lists as well. SMF_BROWSE on rt_iCount is the
// flag that hand-built elements must repeat to compare equal.
MD_BEGIN_CLASS(CDpRoot, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(rt_iCount, "1").Label("Count").Flags(SMF_BROWSE)
  MD_MEMBER(rt_iHidden, "2")
  MD_MEMBER(rt_aiValues, "3").Label("Values")
  MD_MEMBER(rt_cLeaves, "4").Label("Leaves")
  MD_MEMBER(rt_pLeaf, "5").Label("Leaf")
  MD_MEMBER(rt_pNext, "6").Label("Next")
  MD_MEMBER(rt_aiFixed, "7").Label("Fixed")
  MD_MEMBER(rt_hLeaf, "8").Label("Handle")
  MD_MEMBER(rt_pShared, "9").Label("Shared")
MD_END_CLASS();

namespace {

// Member numbers of CDpRoot and CDpLeaf in declaration order.
enum { RT_COUNT, RT_HIDDEN, RT_VALUES, RT_LEAVES, RT_LEAF, RT_NEXT, RT_FIXED, RT_HANDLE, RT_SHARED };
// Both enums must follow the order of the MD_MEMBER lines. RT_SHARED comes out as 8, which makes 9
// the first number past CDpRoot's members; a test relies on that.
enum { LF_VALUE, LF_NAME };

// Edits the roots it is given.
class CDpSource : public CDataSource {
public:
  // Borrowed pointers; the roots belong to the fixture and must outlive any use of the source.
  std::vector<CDpRoot *> ds_apRoots;
  INDEX GetObjectCount() override { return INDEX(ds_apRoots.size()); }
  CMetaPointer GetObject(INDEX i) override {
    // An index outside the list yields the empty pair, which is how a path asked for a third
    // object of two resolves to nothing.
    if (i < 0 || i >= GetObjectCount()) return CMetaPointer();
    return CMetaPointer(CDpRoot::mdGetStaticType(), ds_apRoots[size_t(i)]);
  }
  // The tag differs for each object, so a test can tell whose tag came back: object 1 has 0x101.
  ULONG GetObjectTag(INDEX i) override { return ULONG(0x100 + i); }
};

// Label and code name may be left empty where a path is just to be resolved, because the class
// name and member number are enough to find the member. Comparing and describing paths does use
// the texts.
CDataPathElement Member(const char *strClass, INDEX iMember, const char *strLabel, const char *strName,
                        ULONG ulFlags = 0) {
  CDataPathElement dpe;
  dpe.dpe_ulKind = DTT_STRUCT;
  dpe.dpe_iElement = iMember;
  dpe.dpe_strClassName = strClass;
  dpe.dpe_strEditorName = strLabel;
  dpe.dpe_strCodeName = strName;
  dpe.dpe_ulFlags = ulFlags;
  return dpe;
}

// Both names carry the bracketed index, so index 2 reads "[2]". The kind must match the container
// actually being stepped into, or the path resolves to nothing.
CDataPathElement Element(DataTypeKind eKind, INDEX i) {
  CDataPathElement dpe;
  dpe.dpe_ulKind = ULONG(eKind);
  dpe.dpe_iElement = i;
  dpe.dpe_strEditorName = strPrintF("[%1]", i);
  dpe.dpe_strCodeName = dpe.dpe_strEditorName;
  return dpe;
}

// A step from a pointer, handle or smart pointer to its target. It has no names, and Describe
// recognises it by the empty code name.
CDataPathElement Reference(DataTypeKind eKind) {
  CDataPathElement dpe;
  dpe.dpe_ulKind = ULONG(eKind);
  return dpe;
}

// Each round makes a new path one step longer than the last. An empty list gives the path of the
// object itself, and a null source is allowed.
CDataPath PathOf(CDataSource *pds, const std::vector<CDataPathElement> &adpe) {
  CDataPath dp(pds);
  for (const CDataPathElement &dpe : adpe) dp = CDataPath(dp, dpe);
  return dp;
}

// A path's elements as "code name" texts ("->" for a reference step), for comparing paths found.
std::string Describe(const CDataPath &dp) {
  std::string str;
  for (const CDataPathElement &dpe : dp.dp_adpeElements) {
    // Each step is followed by a space, the last one too, so expected texts end in one: a pointer
    // member, its reference step and a member give "rt_pLeaf -> lf_iValue ".
    str += dpe.dpe_strCodeName.Length() > 0 ? std::string(dpe.dpe_strCodeName.ConstData()) : std::string("->");
    str += " ";
  }
  return str;
}

// Reads the paths without taking them over; the caller still has to free them with
// guiDeleteDataPathArray.
std::vector<std::string> Describe(const CStaticStackArray<CDataPath *> &apdp) {
  std::vector<std::string> astr;
  for (const CDataPath *pdp : apdp) astr.push_back(Describe(*pdp));
  return astr;
}

// Object 0 is a filled root and object 1 an empty one, so the same path can be tried with and
// without targets behind its references. Tests may rewire the roots, but must leave the two leaves
// for TearDown to delete.
class DataPathTest : public ::testing::Test {
protected:
  void SetUp() override {
    gtRegisterClasses();
    m_rtFirst.rt_iCount = 11;
    for (INDEX i : {5, 6, 7}) m_rtFirst.rt_aiValues.Push(i);
    m_pLeafPlain = memNew<CDpLeaf>();
    m_pLeafPlain->lf_iValue = 1;
    // Kept in a base class pointer on purpose: the container and rt_pLeaf declare CDpLeaf, while
    // the object found there is a CDpDerivedLeaf.
    m_pLeafDerived = memNew<CDpDerivedLeaf>();
    m_pLeafDerived->lf_iValue = 2;
    m_rtFirst.rt_cLeaves.Add(m_pLeafPlain);
    m_rtFirst.rt_cLeaves.Add(m_pLeafDerived);
    // The same object as container element 1, reachable by two routes but deleted once.
    m_rtFirst.rt_pLeaf = m_pLeafDerived;
    // The handle refers to the plain leaf and the pointer to the derived one, so a step through
    // the wrong reference would give a different address.
    m_rtFirst.rt_hLeaf = m_pLeafPlain;
    m_rtFirst.rt_pShared = memNew<CDpShared>();
    m_ds.ds_apRoots = {&m_rtFirst, &m_rtSecond};
  }
  void TearDown() override {
    // Clearing drops the container's entries without deleting the leaves, which the next two lines
    // do. It comes first so that the container does not keep entries for deleted objects.
    m_rtFirst.rt_cLeaves.Clear();
    memDeleteObject(m_pLeafPlain);
    memDeleteObject(m_pLeafDerived);
    // The query is global state; resetting it here keeps a test that installs one from changing
    // the visible children in later tests.
    guiSetDataPathCodeNamesQuery(nullptr);
  }

  CDpSource m_ds;
  CDpRoot m_rtFirst;
  CDpRoot m_rtSecond;
  CDpLeaf *m_pLeafPlain = nullptr;
  CDpLeaf *m_pLeafDerived = nullptr;
};

TEST_F(DataPathTest, PathsResolveThroughMembersArraysContainersAndReferences) {
  CDataType *pdtINDEX = mdtFindTypeByName("INDEX");
  struct Case {
    const char *strWhat;
    std::vector<CDataPathElement> adpe;
    INDEX iObject;
    // How many steps to leave off the end. With 1, the path rt_pLeaf, reference, lf_strName
    // resolves to the leaf itself; with 2 on a path of one step, nothing is left to resolve.
    INDEX iSkip;
    CDataType *pdtExpected; // null: the empty pair
    const void *pExpected;
  };
  // The table holds addresses inside the fixture's objects, so it has to be built in the test
  // body, after SetUp has created them.
  const Case cases[] = {
      {"the root", {}, 0, 0, CDpRoot::mdGetStaticType(), &m_rtFirst},
      {"the second object", {}, 1, 0, CDpRoot::mdGetStaticType(), &m_rtSecond},
      {"no third object", {}, 2, 0, nullptr, nullptr},
      {"a member", {Member("CDpRoot", RT_COUNT, "Count", "rt_iCount")}, 0, 0, pdtINDEX, &m_rtFirst.rt_iCount},
      {"the class name without regard to case", {Member("cdpROOT", RT_COUNT, "", "")}, 0, 0, pdtINDEX,
       &m_rtFirst.rt_iCount},
      {"a class that is not on the chain", {Member("CDpLeaf", LF_VALUE, "", "")}, 0, 0, nullptr, nullptr},
      {"a member index past the class", {Member("CDpRoot", 9, "", "")}, 0, 0, nullptr, nullptr},
      {"the last used element of a stack array",
       {Member("CDpRoot", RT_VALUES, "", ""), Element(DTT_STATICSTACKARRAY, 2)}, 0, 0, pdtINDEX,
       &m_rtFirst.rt_aiValues[2]},
      {"one past the used elements", {Member("CDpRoot", RT_VALUES, "", ""), Element(DTT_STATICSTACKARRAY, 3)}, 0, 0,
       nullptr, nullptr},
      {"an element step of the wrong kind", {Member("CDpRoot", RT_VALUES, "", ""), Element(DTT_STATICARRAY, 0)}, 0, 0,
       nullptr, nullptr},
      {"a fixed array", {Member("CDpRoot", RT_FIXED, "", ""), Element(DTT_ARRAY, 2)}, 0, 0, pdtINDEX,
       &m_rtFirst.rt_aiFixed[2]},
      {"past a fixed array", {Member("CDpRoot", RT_FIXED, "", ""), Element(DTT_ARRAY, 3)}, 0, 0, nullptr, nullptr},
      {"a base member of a derived object in a container",
       {Member("CDpRoot", RT_LEAVES, "", ""), Element(DTT_DYNAMICCONTAINER, 1), Member("CDpLeaf", LF_VALUE, "", "")},
       0, 0, pdtINDEX, &m_pLeafDerived->lf_iValue},
      {"a container element is its object's most derived class",
       {Member("CDpRoot", RT_LEAVES, "", ""), Element(DTT_DYNAMICCONTAINER, 1)}, 0, 0,
       CDpDerivedLeaf::mdGetStaticType(), m_pLeafDerived},
      {"through a pointer", {Member("CDpRoot", RT_LEAF, "", ""), Reference(DTT_POINTER), Member("CDpLeaf", LF_NAME, "", "")},
       0, 0, mdtFindTypeByName("CString"), &m_pLeafDerived->lf_strName},
      {"the pointer's target when the last step is skipped",
       {Member("CDpRoot", RT_LEAF, "", ""), Reference(DTT_POINTER), Member("CDpLeaf", LF_NAME, "", "")}, 0, 1,
       CDpDerivedLeaf::mdGetStaticType(), m_pLeafDerived},
      {"a null pointer", {Member("CDpRoot", RT_LEAF, "", ""), Reference(DTT_POINTER), Member("CDpLeaf", LF_NAME, "", "")},
       1, 0, nullptr, nullptr},
      {"through a handle", {Member("CDpRoot", RT_HANDLE, "", ""), Reference(DTT_HANDLE), Member("CDpLeaf", LF_VALUE, "", "")},
       0, 0, pdtINDEX, &m_pLeafPlain->lf_iValue},
      {"through a smart pointer",
       {Member("CDpRoot", RT_SHARED, "", ""), Reference(DTT_SMARTPOINTER), Member("CDpShared", 0, "", "")}, 0, 0,
       pdtINDEX, &m_rtFirst.rt_pShared->sh_iShared},
      {"a skip past the elements", {Member("CDpRoot", RT_COUNT, "", "")}, 0, 2, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    const CMetaPointer mp = PathOf(&m_ds, c.adpe).Resolve(c.iObject, c.iSkip);
    // Checked for the empty rows too, where the expected address is null.
    EXPECT_EQ(mp.mp_pObject, c.pExpected);
    if (c.pdtExpected != nullptr) {
      EXPECT_EQ(mp.mp_pdtDataType, c.pdtExpected);
    }
    EXPECT_EQ(mp.IsValid(), c.pdtExpected != nullptr);
  }
  // Without a source nothing resolves.
  EXPECT_FALSE(PathOf(nullptr, {}).Resolve(0, 0).IsValid());
}

// Deleting the target must make the handle read as empty, so that a path kept across the deletion
// ends there and does not lead to freed memory.
TEST_F(DataPathTest, AHandleToAFreedObjectResolvesToNothing) {
  CDpLeaf *pLeaf = memNew<CDpLeaf>();
  m_rtSecond.rt_hLeaf = pLeaf;
  // A path stores steps and not addresses, so this one object can be resolved before and after the
  // deletion and give different results.
  const CDataPath dp =
      PathOf(&m_ds, {Member("CDpRoot", RT_HANDLE, "", ""), Reference(DTT_HANDLE), Member("CDpLeaf", LF_VALUE, "", "")});
  // Object 1 is m_rtSecond, whose handle was set just above.
  EXPECT_EQ(dp.Resolve(1, 0).mp_pObject, &pLeaf->lf_iValue);
  memDeleteObject(pLeaf);
  EXPECT_FALSE(dp.Resolve(1, 0).IsValid());
  EXPECT_EQ(dp.GetChildCount(), 0);
}

// Each row lists the children of one path in the exact order expected, either all of them or the
// visible ones, and the count method must agree with the list.
TEST_F(DataPathTest, ChildrenNameMembersElementsAndTheTargetsOfReferences) {
  struct Case {
    const char *strWhat;
    std::vector<CDataPathElement> adpe;
    BOOL bVisibleOnly;
    std::vector<std::string> astrChildren;
  };
  const Case cases[] = {
      {"all members of the root",
       {},
       FALSE,
       {"rt_iCount ", "rt_iHidden ", "rt_aiValues ", "rt_cLeaves ", "rt_pLeaf ", "rt_pNext ", "rt_aiFixed ",
        "rt_hLeaf ", "rt_pShared "}},
      {"members with a label",
       {},
       TRUE,
       {"rt_iCount ", "rt_aiValues ", "rt_cLeaves ", "rt_pLeaf ", "rt_pNext ", "rt_aiFixed ", "rt_hLeaf ",
        "rt_pShared "}},
      {"a container of two", {Member("CDpRoot", RT_LEAVES, "Leaves", "rt_cLeaves")}, FALSE,
       {"rt_cLeaves [0] ", "rt_cLeaves [1] "}},
      // The derived class's own members come first, then its base's.
      {"a pointer is transparent",
       {Member("CDpRoot", RT_LEAF, "Leaf", "rt_pLeaf")},
       FALSE,
       {"rt_pLeaf -> dl_fExtra ", "rt_pLeaf -> lf_iValue ", "rt_pLeaf -> lf_strName "}},
      {"a null pointer has none", {Member("CDpRoot", RT_NEXT, "Next", "rt_pNext")}, FALSE, {}},
      {"a fixed array", {Member("CDpRoot", RT_FIXED, "Fixed", "rt_aiFixed")}, FALSE,
       {"rt_aiFixed [0] ", "rt_aiFixed [1] ", "rt_aiFixed [2] "}},
      {"a plain value has none", {Member("CDpRoot", RT_COUNT, "Count", "rt_iCount")}, FALSE, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    const CDataPath dp = PathOf(&m_ds, c.adpe);
    CStaticStackArray<CDataPath *> apdp;
    if (c.bVisibleOnly) {
      dp.GetVisibleChildren(apdp);
      EXPECT_EQ(dp.GetVisibleChildCount(), INDEX(c.astrChildren.size()));
    } else {
      dp.GetChildren(apdp);
      EXPECT_EQ(dp.GetChildCount(), INDEX(c.astrChildren.size()));
    }
    EXPECT_EQ(Describe(apdp), c.astrChildren);
    // A child is usually one step longer than its parent. Below a reference it is two longer,
    // because the reference step is put in as well: "rt_pLeaf" has one step and "rt_pLeaf ->
    // dl_fExtra" three.
    for (const CDataPath *pdp : apdp) EXPECT_TRUE(guiIsChildDataPath(dp, *pdp) || pdp->GetElementCount() == dp.GetElementCount() + 2);
    // The child listing hands over paths that the caller must free, once per row.
    guiDeleteDataPathArray(apdp);
  }
  // The code-name preference makes every member visible.
  guiSetDataPathCodeNamesQuery([]() -> BOOL { return TRUE; });
  // Eight members have a label, so nine shows that rt_iHidden is now counted. TearDown removes the
  // query again.
  EXPECT_EQ(PathOf(&m_ds, {}).GetVisibleChildCount(), 9);
}

TEST_F(DataPathTest, AChildUnderAContainerElementStillResolvesWhenTheObjectThereIsDerived) {
  CStaticStackArray<CDataPath *> apdp;
  PathOf(&m_ds, {Member("CDpRoot", RT_LEAVES, "Leaves", "rt_cLeaves"), Element(DTT_DYNAMICCONTAINER, 1)})
      .GetChildren(apdp);
  // An ASSERT and not an EXPECT, because the next line indexes the array and must not run if it is
  // shorter.
  ASSERT_EQ(apdp.Count(), 3);
  // Index 1 is lf_iValue, since dl_fExtra of the derived class is listed first. The reference
  // points into a path owned by apdp, so it is valid just until the array is deleted.
  const CDataPath &dpValue = *apdp[1];
  // The step names the class that declares the member, not the class of the object found. Member
  // number 0 means dl_fExtra in CDpDerivedLeaf but lf_iValue in CDpLeaf.
  EXPECT_EQ(dpValue.dp_adpeElements[2].dpe_strClassName, CString("CDpLeaf"));
  EXPECT_EQ(dpValue.Resolve(0, 0).mp_pObject, &m_pLeafDerived->lf_iValue);
  guiDeleteDataPathArray(apdp);
}

// Two paths are equal when source, step numbers, flags and texts agree, with the case of the texts
// ignored. The rows change one of these at a time.
TEST_F(DataPathTest, EqualityFlagsAndParents) {
  const CDataPath dpCount = PathOf(&m_ds, {Member("CDpRoot", RT_COUNT, "Count", "rt_iCount", SMF_BROWSE)});
  struct Case {
    const char *strWhat;
    CDataPath dpOther;
    bool bEqual;
  };
  const Case cases[] = {
      {"the same", PathOf(&m_ds, {Member("CDpRoot", RT_COUNT, "Count", "rt_iCount", SMF_BROWSE)}), true},
      {"texts in another case", PathOf(&m_ds, {Member("CDPROOT", RT_COUNT, "count", "RT_ICOUNT", SMF_BROWSE)}), true},
      {"another source", PathOf(nullptr, {Member("CDpRoot", RT_COUNT, "Count", "rt_iCount", SMF_BROWSE)}), false},
      {"other flags", PathOf(&m_ds, {Member("CDpRoot", RT_COUNT, "Count", "rt_iCount", 0)}), false},
      {"another index", PathOf(&m_ds, {Member("CDpRoot", RT_HIDDEN, "Count", "rt_iCount", SMF_BROWSE)}), false},
      {"the parent", PathOf(&m_ds, {}), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    EXPECT_EQ(dpCount == c.dpOther, c.bEqual);
  }
  // Flags come from the last step if there is one. A path without steps gives the tag of the
  // chosen object, and without a source there is no tag to give, hence 0.
  EXPECT_EQ(dpCount.GetFlags(0), ULONG(SMF_BROWSE));
  EXPECT_EQ(PathOf(&m_ds, {}).GetFlags(1), 0x101UL);
  EXPECT_EQ(PathOf(nullptr, {}).GetFlags(0), 0UL);
  EXPECT_TRUE(guiIsChildDataPath(PathOf(nullptr, {}), dpCount)); // sources are not compared
  EXPECT_FALSE(guiIsChildDataPath(dpCount, dpCount));
  // ToParent shortens the path in place, so it works on a copy. It answers FALSE once no step is
  // left to remove.
  CDataPath dp = dpCount;
  EXPECT_TRUE(dp.ToParent());
  EXPECT_TRUE(dp == PathOf(&m_ds, {}));
  EXPECT_FALSE(dp.ToParent());
  // By now dp has no steps; neither CDpRoot nor CDpSource supplies a resource, so there is no file
  // to name.
  EXPECT_EQ(dp.GetResourceFile(0), nullptr);
}

// The search must remember where it has been, or the rows with cycles would not end. Names match
// without regard to case, as "RT_ICOUNT" finding rt_iCount shows.
TEST_F(DataPathTest, FindByCodeNameSearchesDepthFirstAndEndsOnGraphsThatLeadBackToThemselves) {
  CDpLeaf *pLeafFar = memNew<CDpDerivedLeaf>();
  struct Case {
    const char *strWhat;
    CDpRoot *pNextOfFirst;
    CDpRoot *pNextOfSecond;
    CDpLeaf *pLeafOfSecond;
    const char *strCodeName;
    const char *strFound; // null: not found
  };
  const Case cases[] = {
      {"a member of the root", nullptr, nullptr, nullptr, "RT_ICOUNT", "rt_iCount "},
      // Depth first: the first leaf of the container is met before the root's own pointer.
      {"a member of a container element", nullptr, nullptr, nullptr, "lf_strName", "rt_cLeaves [0] lf_strName "},
      {"an element by its index name", nullptr, nullptr, nullptr, "[2]", "rt_aiValues [2] "},
      {"nothing of that name", nullptr, nullptr, nullptr, "no_such_member", nullptr},
      {"a root pointing at itself", &m_rtFirst, nullptr, nullptr, "no_such_member", nullptr},
      {"two roots pointing at each other", &m_rtSecond, &m_rtFirst, nullptr, "no_such_member", nullptr},
      {"a smart pointer's target past a cycle", &m_rtSecond, &m_rtFirst, pLeafFar, "sh_iShared",
       "rt_pShared -> sh_iShared "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    // All three links are set for every row, so nothing of the previous row's graph remains.
    m_rtFirst.rt_pNext = c.pNextOfFirst;
    m_rtSecond.rt_pNext = c.pNextOfSecond;
    m_rtSecond.rt_pLeaf = c.pLeafOfSecond;
    CDataPath dpFound;
    const BOOL bFound = PathOf(&m_ds, {}).FindByCodeName(dpFound, c.strCodeName);
    EXPECT_EQ(bFound, c.strFound != nullptr);
    if (c.strFound != nullptr) {
      EXPECT_EQ(Describe(dpFound), c.strFound);
      EXPECT_TRUE(dpFound.Resolve(0, 0).IsValid());
    }
  }
  // Reached only through the cycle: the second root's extra leaf.
  m_rtFirst.rt_pLeaf = nullptr;
  // Without this, the derived leaf in the first root's container would supply dl_fExtra sooner
  // than the route under test. The leaves themselves stay alive for TearDown.
  m_rtFirst.rt_cLeaves.Clear();
  m_rtFirst.rt_pNext = &m_rtSecond;
  m_rtSecond.rt_pNext = &m_rtFirst;
  m_rtSecond.rt_pLeaf = pLeafFar;
  CDataPath dpFound;
  EXPECT_TRUE(PathOf(&m_ds, {}).FindByCodeName(dpFound, "dl_fExtra"));
  // The search goes from the first root to the second and finds the leaf there, before the link
  // back to the first root could matter.
  EXPECT_EQ(Describe(dpFound), "rt_pNext -> rt_pLeaf -> dl_fExtra ");
  EXPECT_EQ(dpFound.Resolve(0, 0).mp_pObject, &static_cast<CDpDerivedLeaf *>(pLeafFar)->dl_fExtra);
  // Takes the cycle apart and drops the pointer to pLeafFar before that leaf is deleted.
  m_rtFirst.rt_pNext = nullptr;
  m_rtSecond.rt_pNext = nullptr;
  m_rtSecond.rt_pLeaf = nullptr;
  memDeleteObject(pLeafFar);
}

// AppendMember looks the name up in the class of the object that the path resolves to, following a
// reference and adding its step when needed. So it needs a source and a live target, and a plain
// value has nothing to append.
TEST_F(DataPathTest, AppendMemberExtendsAPathByAMemberOfTheClassItNames) {
  const CDataPathElement dpeLeaf = Member("CDpRoot", RT_LEAF, "Leaf", "rt_pLeaf");
  const CDataPathElement dpeCount = Member("CDpRoot", RT_COUNT, "Count", "rt_iCount", SMF_BROWSE);
  CDpLeaf *pLeafDerived = m_pLeafDerived;
  struct Case {
    const char *strWhat;
    CDataSource *pds;
    std::vector<CDataPathElement> adpe;
    const char *strMember;
    const char *strPath; // null: no such member
    void *pValue;        // what the longer path resolves to
  };
  const Case cases[] = {
      {"a member of the root", &m_ds, {}, "rt_iCount", "rt_iCount ", &m_rtFirst.rt_iCount},
      {"a member without a label", &m_ds, {}, "rt_iHidden", "rt_iHidden ", &m_rtFirst.rt_iHidden},
      {"a base member of a pointer's target", &m_ds, {dpeLeaf}, "lf_iValue", "rt_pLeaf -> lf_iValue ",
       &pLeafDerived->lf_iValue},
      {"the derived class's own member", &m_ds, {dpeLeaf}, "dl_fExtra", "rt_pLeaf -> dl_fExtra ",
       &static_cast<CDpDerivedLeaf *>(pLeafDerived)->dl_fExtra},
      {"a member of a container element", &m_ds, {Member("CDpRoot", RT_LEAVES, "Leaves", "rt_cLeaves"),
       Element(DTT_DYNAMICCONTAINER, 0)}, "lf_strName", "rt_cLeaves [0] lf_strName ", &m_pLeafPlain->lf_strName},
      {"no member of that name", &m_ds, {}, "no_such_member", nullptr, nullptr},
      {"a plain value has no members", &m_ds, {dpeCount}, "rt_iCount", nullptr, nullptr},
      {"a path without a source resolves to nothing", nullptr, {}, "rt_iCount", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    CDataPath dpOut(&m_ds);
    // Gives the out path a known content first, so that a failed call can be seen to leave it
    // alone and a successful one to replace it.
    dpOut = CDataPath(dpOut, dpeCount);
    const BOOL bFound = PathOf(c.pds, c.adpe).AppendMember(dpOut, c.strMember);
    EXPECT_EQ(bFound, c.strPath != nullptr);
    if (c.strPath == nullptr) {
      // The out path is left as it was.
      EXPECT_EQ(Describe(dpOut), "rt_iCount ");
      continue;
    }
    EXPECT_EQ(Describe(dpOut), c.strPath);
    // The result takes its source from the path being extended, not from what the out path held
    // before.
    EXPECT_EQ(dpOut.GetRoot(), c.pds);
    EXPECT_EQ(dpOut.Resolve(0, 0).mp_pObject, c.pValue);
  }
  // Must exist before the call it watches. A null name is a caller's error, expected to be
  // reported exactly once, unlike an unknown name, which is just answered with FALSE.
  CCodeGuardWatch cgw;
  CDataPath dpOut;
  EXPECT_FALSE(PathOf(&m_ds, {}).AppendMember(dpOut, nullptr));
  EXPECT_EQ(cgw.Count(), 1);
}

// Edits one object that lives in a resource of its own file.
class CDpUserSource : public CDataSource {
public:
  // Both pointers are borrowed; the test that fills them in keeps the objects alive.
  CDpUser *us_pUser = nullptr;
  CResource *us_prsHome = nullptr;
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX i) override {
    return i == 0 ? CMetaPointer(CDpUser::mdGetStaticType(), us_pUser) : CMetaPointer();
  }
  // The fallback used when the path itself passes through no resource that lies in a file.
  CResource *GetResource(INDEX i) override { return i == 0 ? us_prsHome : nullptr; }
};

// The same path is asked three times while the smart pointer it crosses is given different
// targets, so the answer has to depend on the graph at the time of the call.
TEST_F(DataPathTest, TheResourceFileIsTheDeepestResourceInAFileOnThePathElseTheSources) {
  CResourceFile *prfHome = memNew<CResourceFile>();
  CResourceFile *prfUsed = memNew<CResourceFile>();
  CDpResource *prsHome = memNew<CDpResource>();
  CDpResource *prsUsed = memNew<CDpResource>();
  prfHome->AddResource(prsHome);
  prfUsed->AddResource(prsUsed);
  // Belongs to no file, and is held by the smart pointer just while its own row runs.
  CDpResource *prsLoose = memNew<CDpResource>();
  CDpUser usr;
  CDpUserSource ds;
  ds.us_pUser = &usr;
  ds.us_prsHome = prsHome;
  const CDataPath dpValue = PathOf(&ds, {Member("CDpUser", 0, "", "us_pResource"), Reference(DTT_SMARTPOINTER),
                                         Member("CDpResource", 0, "", "res_iValue")});
  struct Case {
    const char *strWhat;
    CDpResource *prsReferred;
    const CResourceFile *prfExpected;
  };
  const Case cases[] = {
      {"a resource in a file on the path", prsUsed, prfUsed},
      {"a resource in no file: the source's", prsLoose, prfHome},
      {"nothing referred to: the source's", nullptr, prfHome},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    usr.us_pResource = c.prsReferred;
    EXPECT_EQ(dpValue.GetResourceFile(0), c.prfExpected);
  }
  EXPECT_EQ(PathOf(&ds, {}).GetResourceFile(0), prfHome);
  // The smart pointer must let go before the files are deleted, whatever the last row of the table
  // was. The resources put into the files are not deleted separately.
  usr.us_pResource = nullptr;
  memDeleteObject(prfUsed);
  memDeleteObject(prfHome);
}

// A change announced through a path walks from the value up to the edited object; each level's listeners
// hear the holder and the held value.
class DataChangeTest : public DataPathTest {
protected:
  void SetUp() override {
    DataPathTest::SetUp();
    // The journal and the hook's answer outlive a single test, so both are reset before each one.
    ChangeJournal().clear();
    g_iResourcePreChangeAnswer = 0;
    m_prsHome = memNew<CDpResource>();
    m_prsUsed = memNew<CDpResource>();
    m_dsUser.us_pUser = &m_usr;
    m_dsUser.us_prsHome = m_prsHome;
    // The user's smart pointer is what holds this resource. TearDown releases it by clearing the
    // pointer, while m_prsHome has no such holder and is deleted by hand.
    m_usr.us_pResource = m_prsUsed;
    // One function listens to both phases; the text passed as its argument becomes the first word
    // of the journal line and tells them apart.
    guiAddDataPreChangeListener(&Listen, (void *)"pre");
    guiAddDataPostChangeListener(&Listen, (void *)"post");
  }
  void TearDown() override {
    guiRemoveDataPreChangeListener(&Listen, (void *)"pre");
    guiRemoveDataPostChangeListener(&Listen, (void *)"post");
    m_usr.us_pResource = nullptr;
    memDeleteObject(m_prsHome);
    DataPathTest::TearDown();
  }

  // Names the objects the walk can meet.
  static std::string Name(void *p) {
    // Listeners are plain functions without an object, so the running test is reached through
    // s_pTest. Each test must set it before announcing a change, as it is used here unchecked.
    DataChangeTest *pt = s_pTest;
    if (p == pt->m_prsUsed) return "used";
    if (p == &pt->m_prsUsed->res_iValue) return "value";
    if (p == &pt->m_usr.us_pResource) return "pointer";
    if (p == &pt->m_usr) return "user";
    return "?";
  }
  static void Listen(void *pArgument, CDataType *, void *pParent, CDataType *, void *pMember) {
    // Writes the phase, the holder and the held value, as in "pre used<-value".
    ChangeJournal().push_back(std::string(static_cast<const char *>(pArgument)) + " " + Name(pParent) + "<-" +
                              Name(pMember));
  }
  CDataPath ValuePath() {
    return PathOf(&m_dsUser, {Member("CDpUser", 0, "", "us_pResource"), Reference(DTT_SMARTPOINTER),
                              Member("CDpResource", 0, "", "res_iValue")});
  }

  static DataChangeTest *s_pTest;
  CDpUser m_usr;
  CDpUserSource m_dsUser;
  CDpResource *m_prsHome = nullptr;
  CDpResource *m_prsUsed = nullptr; // held by the user's smart pointer
};
DataChangeTest *DataChangeTest::s_pTest = nullptr;

// The value lies in the resource, the resource behind the pointer and the pointer in the user,
// which makes three levels from the inside out. Before a change, a level's listeners run ahead of
// its class hook.
TEST_F(DataChangeTest, PreChangeWalksUpUntilAHolderTakesTheChange) {
  s_pTest = this;
  struct Case {
    const char *strWhat;
    INDEX iHookAnswer;
    std::vector<std::string> astrExpected;
  };
  const Case cases[] = {
      {"every level hears it",
       0,
       {"pre used<-value", "resource pre hook", "pre pointer<-used", "pre user<-pointer"}},
      {"the resource takes it: the levels above hear nothing", 7, {"pre used<-value", "resource pre hook"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    ChangeJournal().clear();
    g_iResourcePreChangeAnswer = c.iHookAnswer;
    // The hook's 7 ends the walk at the resource but is not passed on; the caller gets 0 in both
    // rows.
    EXPECT_EQ(CDataPath::PreChange(ValuePath(), 0), 0);
    EXPECT_EQ(ChangeJournal(), c.astrExpected);
  }
  // Nothing is modified before the change.
  EXPECT_EQ(m_prsUsed->GetModification(), 0);
  EXPECT_EQ(m_prsHome->GetModification(), 0);
}

// The order within a level is reversed after a change: the user's hook runs before the listeners.
// The walk reaches the top, yet just one resource is marked as modified, the innermost one holding
// the value.
TEST_F(DataChangeTest, PostChangeModifiesOnlyTheNearestResource) {
  s_pTest = this;
  CDataPath::PostChange(ValuePath(), 0);
  const std::vector<std::string> astrExpected = {"post used<-value", "post pointer<-used", "user post hook",
                                                 "post user<-pointer"};
  EXPECT_EQ(ChangeJournal(), astrExpected);
  EXPECT_EQ(m_prsUsed->GetModification(), 1);
  // The source's resource holds the user, not the changed value.
  EXPECT_EQ(m_prsHome->GetModification(), 0);
}

TEST_F(DataChangeTest, WithoutAResourceOnThePathTheSourcesResourceIsModified) {
  s_pTest = this;
  // Ends at the pointer member itself, so what changes is the reference and not its target. That
  // leaves one level to announce, and the resource referred to stays unmodified.
  const CDataPath dpPointer = PathOf(&m_dsUser, {Member("CDpUser", 0, "", "us_pResource")});
  CDataPath::PostChange(dpPointer, 0);
  const std::vector<std::string> astrExpected = {"user post hook", "post user<-pointer"};
  EXPECT_EQ(ChangeJournal(), astrExpected);
  EXPECT_EQ(m_prsHome->GetModification(), 1);
  EXPECT_EQ(m_prsUsed->GetModification(), 0);
  // An object the source does not have: no level resolves and no resource is named.
  ChangeJournal().clear();
  // For index 5 the source returns an empty pair and no resource, so the count of 1 checked below
  // is still the one from the first announcement.
  CDataPath::PostChange(dpPointer, 5);
  EXPECT_TRUE(ChangeJournal().empty());
  EXPECT_EQ(m_prsHome->GetModification(), 1);
}

} // namespace
