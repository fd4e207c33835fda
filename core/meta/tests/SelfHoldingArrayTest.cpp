// A type may hold an array of itself, as trees stored by value do: its elements live in a block of their
// own, so the file's type check takes it, while a type that holds itself directly stays refused (the reader
// tests).

#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/meta/tests/MetaFileFixture.h"

#include <gtest/gtest.h>

struct CSaTree {
  MD_DECLARE_STRUCT(CSaTree)
public:
  INDEX tr_iValue = 0;
  CStaticArray<CSaTree> tr_atrChildren;
  CStaticStackArray<CSaTree> tr_atrMore;
};

MD_MODULE("MetaSelfArrayTest");

MD_BEGIN_CLASS(CSaTree, void, 1, MDO_CREATABLE)
  MD_MEMBER(tr_iValue, "1")
  MD_MEMBER(tr_atrChildren, "2")
  MD_MEMBER(tr_atrMore, "3")
MD_END_CLASS();

TEST(SelfHoldingArrayTest, ATreeOfItsOwnTypeComesBackInBothForms) {
  fxSetUpTypes();
  static const bool s_bRegistered = [] {
    mdRunRegistrations("MetaSelfArrayTest");
    mdtUpdateType(CTypePtr("CSaTree"), "test");
    return true;
  }();
  (void)s_bRegistered;
  for (const BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    CSaTree tr;
    tr.tr_iValue = 1;
    tr.tr_atrChildren.New(1);
    tr.tr_atrChildren[0].tr_iValue = 2;
    tr.tr_atrChildren[0].tr_atrChildren.New(1);
    tr.tr_atrChildren[0].tr_atrChildren[0].tr_iValue = 3;
    CSaTree trMore;
    trMore.tr_iValue = 4;
    tr.tr_atrMore.Push(trMore);

    const BOOL bOldText = md_bSaveAsText;
    md_bSaveAsText = bText;
    CStream strm;
    strm.OpenMemory();
    mdWriteMetaFile(strm, CSaTree::md_pdtClassType, &tr);
    md_bSaveAsText = bOldText;
    strm.SetPos(0);
    CMetaPointer mp;
    try {
      mp = mdReadMetaStream(strm);
    } catch (const CException &ex) {
      FAIL() << ex.GetMessage();
    }
    ASSERT_EQ(mp.mp_pdtDataType, CSaTree::md_pdtClassType);
    const CSaTree &trRead = *static_cast<const CSaTree *>(mp.mp_pObject);
    EXPECT_EQ(trRead.tr_iValue, 1);
    ASSERT_EQ(trRead.tr_atrChildren.Count(), 1);
    EXPECT_EQ(trRead.tr_atrChildren[0].tr_iValue, 2);
    ASSERT_EQ(trRead.tr_atrChildren[0].tr_atrChildren.Count(), 1);
    EXPECT_EQ(trRead.tr_atrChildren[0].tr_atrChildren[0].tr_iValue, 3);
    EXPECT_EQ(trRead.tr_atrChildren[0].tr_atrChildren[0].tr_atrChildren.Count(), 0);
    ASSERT_EQ(trRead.tr_atrMore.Count(), 1);
    EXPECT_EQ(trRead.tr_atrMore[0].tr_iValue, 4);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}
