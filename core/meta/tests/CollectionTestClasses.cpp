/*
 * Describes the test classes to the metadata and gives some of them collect, copy and post-clone
 * functions of their own. Those functions mostly append a line to the list behind mcCalls(), so a
 * test can compare which ones ran and in what order. The macro blocks decide what collection and
 * cloning see: a field without an MD_MEMBER line, such as cu_pHidden or cp_pValue, is reached only
 * through its class's own operation. Lifetime rests on the set of live objects in CMcTracked,
 * which DeleteAll empties and the destructor of CMcOwner consults.
 */
#include "core/meta/tests/CollectionTestClasses.h"

#include "core/base/Exception.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/Registration.h"
#include "core/meta/tests/MetaTestSupport.h"

MD_MODULE(MT_MODULE);

namespace {

void CollectCustom(CMetaFrame &mf) {
  CMcCustom *pcu = static_cast<CMcCustom *>(mf.mf_pData);
  mcCalls().push_back(strPrintF("collect %1", pcu->cu_iValue).ConstData());
  // The hidden node is handed over before mdCollectData goes on to the described members, so it
  // comes ahead of anything they refer to.
  mdCollectObject(CMcNode::md_pdtClassType, pcu->cu_pHidden, SMF_OWNED);
  mdCollectData(mf);
}

void CopyCopying(CDataType *, void *pDest, CDataType *, const void *pSource) {
  CMcCopying *pcpDest = static_cast<CMcCopying *>(pDest);
  const CMcCopying *pcpSource = static_cast<const CMcCopying *>(pSource);
  mcCalls().push_back("copy");
  if (pcpSource->cp_pValue != nullptr) {
    CMetaPointer mpValue;
    // Starts a clone of its own from inside a copy operation. With a null source value, the
    // destination's pointer is left as it was.
    objCloneObject(mpValue, CMcNode::md_pdtClassType, pcpSource->cp_pValue);
    pcpDest->cp_pValue = static_cast<CMcNode *>(mpValue.mp_pObject);
  }
  // Both sides are named as CMcNode, which limits this copy to the node part; cp_iValue is set
  // separately below.
  mdCopyData(CMcNode::md_pdtClassType, pDest, CMcNode::md_pdtClassType, pSource, MCM_OBJECTFRAME);
  // The factor shows that this operation ran and not a plain member copy: 4 becomes 40.
  pcpDest->cp_iValue = pcpSource->cp_iValue * 10;
}

void CopyBomb(CDataType *, void *pDest, CDataType *, const void *pSource) {
  const CMcBomb *pbmSource = static_cast<const CMcBomb *>(pSource);
  // Throws before anything is written, so the destination record keeps its old contents.
  if (pbmSource->bm_bArmed) errThrowF("The bomb went off.");
  *static_cast<CMcBomb *>(pDest) = *pbmSource;
}

void CollectRawPoint(CMetaFrame &mf) {
  // The count is static and shared by all points, and the fixture's SetUp does not reset it.
  CMcRawPoint::s_ctCollected++;
  mdCollectData(mf);
}

} // namespace

MD_BEGIN_CLASS(CMcTracked, CObject, 1, 0)
MD_END_CLASS();

MD_BEGIN_CLASS(CMcShared, CMcTracked, 1, MDO_CREATABLE)
  MD_MEMBER(sh_iValue, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CMcResource, CMcShared, 1, MDO_CREATABLE)
  MD_MEMBER(rs_rTexture, "1")
  MD_MEMBER(rs_rDetail, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CMcProxy, CMcResource, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CMcPart, void, 1, MDO_CREATABLE)
  MD_MEMBER(pt_iId, "1")
  MD_HOOK(DTFN_POSTCLONE, OnPostClone)
MD_END_CLASS();

// The quoted strings start again at "1" in each class, so a derived class may reuse those of its
// base. Members of the same type differ only by flags here: nd_cChildren owns its nodes, while
// nd_cSeen, without SMF_OWNED, merely refers to them.
MD_BEGIN_CLASS(CMcNode, CMcTracked, 1, MDO_CREATABLE)
  MD_MEMBER(nd_pLink, "1")
  MD_MEMBER(nd_pFirst, "2").Flags(SMF_OWNED)
  MD_MEMBER(nd_pSecond, "3").Flags(SMF_OWNED)
  MD_MEMBER(nd_iValue, "4")
  MD_MEMBER(nd_strName, "5")
  MD_MEMBER(nd_afPair, "6")
  MD_MEMBER(nd_aiNumbers, "7")
  MD_MEMBER(nd_cChildren, "8").Flags(SMF_OWNED)
  MD_MEMBER(nd_cSeen, "9")
  MD_MEMBER(nd_rShared, "10")
  MD_MEMBER(nd_wNode, "11")
  MD_MEMBER(nd_pEdit, "12").Flags(SMF_OWNED | SMF_EDIT)
  MD_MEMBER(nd_pTemporary, "13").Flags(SMF_OWNED | SMF_TEMPORARY)
  MD_MEMBER(nd_pNoCopy, "14").Flags(SMF_OWNED | SMF_DONTCOPY)
  MD_MEMBER(nd_iNoCopy, "15").Flags(SMF_DONTCOPY)
  MD_MEMBER(nd_pNoClip, "16").Flags(SMF_OWNED | SMF_NOCLIPBOARD)
MD_END_CLASS();

MD_BEGIN_CLASS(CMcHookedNode, CMcNode, 1, MDO_CREATABLE)
  MD_MEMBER(hn_ptPart, "1")
  MD_HOOK(DTFN_POSTCLONE, OnPostClone)
MD_END_CLASS();

MD_BEGIN_CLASS(CMcHookedLeaf, CMcHookedNode, 1, MDO_CREATABLE)
  MD_MEMBER(hl_iExtra, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CMcEditOnly, CMcNode, 1, MDO_CREATABLE)
  MD_MEMBER(eo_iValue, "1")
  MD_FLAGS(DTF_EDITONLY)
MD_END_CLASS();

MD_BEGIN_CLASS(CMcCustom, CMcTracked, 1, MDO_CREATABLE)
  MD_MEMBER(cu_iValue, "1")
  MD_OPERATION(DTFN_COLLECT, &CollectCustom)
MD_END_CLASS();

MD_BEGIN_CLASS(CMcCopying, CMcNode, 1, MDO_CREATABLE)
  MD_MEMBER(cp_iValue, "1")
  MD_OPERATION(DTFN_COPY, &CopyCopying)
MD_END_CLASS();

MD_BEGIN_CLASS(CMcWithDefault, CMcTracked, 1, MDO_CREATABLE)
  MD_MEMBER(wd_pChild, "1").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CMcFixed, CMcTracked, 1, 0)
  MD_MEMBER(fx_pChild, "1").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CMcRawPoint, void, 1, MDO_CREATABLE)
  MD_MEMBER(rp_fX, "1")
  MD_MEMBER(rp_fY, "2")
  MD_OPERATION(DTFN_COLLECT, &CollectRawPoint)
MD_END_CLASS();

MD_BEGIN_CLASS(CMcSized, CMcTracked, 1, MDO_CREATABLE)
  MD_MEMBER(sz_aPoints, "1")
  MD_MEMBER(sz_iCount, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CMcPlain, void, 1, 0)
  MD_MEMBER(pl_iValue, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CMcPlainArray, CMcTracked, 1, MDO_CREATABLE)
  MD_MEMBER(pa_aPlain, "1")
  MD_MEMBER(pa_iValue, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CMcBomb, void, 1, MDO_CREATABLE)
  MD_MEMBER(bm_bArmed, "1")
  MD_OPERATION(DTFN_COPY, &CopyBomb)
MD_END_CLASS();

// The bomb stands between the two owned pointers, so a copy that follows this order fails with the
// first child handled and the second not yet reached.
MD_BEGIN_CLASS(CMcOwner, CMcTracked, 1, MDO_CREATABLE)
  MD_MEMBER(ow_pFirst, "1").Flags(SMF_OWNED)
  MD_MEMBER(ow_bmBomb, "2")
  MD_MEMBER(ow_pSecond, "3").Flags(SMF_OWNED)
MD_END_CLASS();

std::vector<std::string> &mcCalls() {
  static std::vector<std::string> s_astrCalls;
  return s_astrCalls;
}

// Takes the first element afresh each time, because a destructor removes its object from the set
// and that of CMcOwner can remove its children too; an iterator kept across the deletion could be
// left dangling.
void CMcTracked::DeleteAll() {
  while (!Live().empty()) memDeleteObject(*Live().begin());
}

void CMcPart::OnPostClone() { mcCalls().push_back(strPrintF("part %1", pt_iId).ConstData()); }

// Logs the node's name with that of its first child, as in "a first=b", or "a first=-" when there
// is none. This shows whether the child was already linked when the hook ran.
void CMcHookedNode::OnPostClone() {
  Hooked().push_back(this);
  const char *strFirst = nd_pFirst != nullptr ? nd_pFirst->nd_strName.ConstData() : "-";
  mcCalls().push_back(strPrintF("%1 first=%2", nd_strName, strFirst).ConstData());
}

// The child exists as soon as the object does, before any member is copied into it. No destructor
// here deletes it, so it lives until DeleteAll or a test frees it.
CMcWithDefault::CMcWithDefault() : wd_pChild(memNew<CMcNode>()) { wd_pChild->nd_strName = "default"; }

// DeleteAll works in the order of the set, so a child may be gone before its owner. IsLive
// compares only the address, which makes the check possible on a deleted child, and it also
// prevents a second deletion when both fields name the same object.
CMcOwner::~CMcOwner() {
  for (CMcTracked *pt : {ow_pFirst, ow_pSecond}) {
    if (pt != nullptr && IsLive(pt)) memDeleteObject(pt);
  }
}
