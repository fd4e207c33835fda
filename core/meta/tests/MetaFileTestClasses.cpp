/*
 * Registers the test enums and classes with the metadata system under one module and defines the
 * destructors that free owned objects. Each member is bound to a quoted tag and, where needed,
 * flags. The SMF_OWNED flags match what the destructors delete, so a change to one needs the same
 * change to the other.
 */
#include "core/meta/tests/MetaFileTestClasses.h"

#include "core/meta/Registration.h"

MD_MODULE(MF_MODULE);

// Deleting a node deletes its whole nd_pndChild chain recursively, so the chain must not loop. An
// item may be owned through nd_pitItem or nd_citItems, not both, or it would be deleted twice.
// nd_pitLink is left alone.
CMfNode::~CMfNode() {
  s_ctLive--;
  s_setLive.erase(this);
  memDeleteObject(nd_pndChild);
  memDeleteObject(nd_pitItem);
  nd_citItems.DeleteAll();
}

// cv_psoHeld is a plain void pointer, so destruction does not drop its reference.
CMfConvert::~CMfConvert() { memDeleteObject(cv_pitItem); }

CMfList::~CMfList() { li_citOwned.DeleteAll(); }

MD_BEGIN_ENUM(EMfMode)
  MD_VALUE(MFM_OFF)
  MD_VALUE(MFM_ON)
  MD_VALUE(MFM_AUTO)
MD_END_ENUM();

// Values jump from 0 to 3, so a value is not its position in this list.
MD_BEGIN_ENUM(EMfShort)
  MD_VALUE(MFS_NONE)
  MD_VALUE(MFS_SOME)
MD_END_ENUM();

MD_BEGIN_CLASS(CMfPoint, void, 1, MDO_CREATABLE)
  MD_MEMBER(pt_fX, "1")
  MD_MEMBER(pt_fY, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CMfItem, CObject, 3, MDO_CREATABLE)
  MD_MEMBER(it_iCount, "1")
  MD_MEMBER(it_fWeight, "2")
  MD_MEMBER(it_strName, "3")
  MD_MEMBER(it_eMode, "4")
  MD_MEMBER(it_iAdded, "5")
  MD_MEMBER(it_ptSpot, "6")
  MD_MEMBER(it_aiFour, "7")
  MD_MEMBER(it_aiValues, "8")
  MD_MEMBER(it_aptPoints, "9")
  MD_MEMBER(it_afStack, "10")
  MD_MEMBER(it_iScratch, "11").Flags(SMF_TEMPORARY)
  MD_MEMBER(it_iEditOnly, "12").Flags(SMF_EDIT)
MD_END_CLASS();

MD_BEGIN_CLASS(CMfNode, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(nd_iValue, "1")
  MD_MEMBER(nd_pndChild, "2").Flags(SMF_OWNED)
  MD_MEMBER(nd_pitItem, "3").Flags(SMF_OWNED)
  MD_MEMBER(nd_pitLink, "4")
  MD_MEMBER(nd_citItems, "5").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CMfList, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(li_citLinks, "1")
  MD_MEMBER(li_citSlots, "2").Flags(SMF_NONE)
  MD_MEMBER(li_citOwned, "3").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CMfBase, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(ba_iBase, "1")
MD_END_CLASS();

// Tags restart in each class: "1" here is mi_iMiddle, while the base's "1" is ba_iBase.
MD_BEGIN_CLASS(CMfMiddle, CMfBase, 1, MDO_CREATABLE)
  MD_MEMBER(mi_iMiddle, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CMfLeaf, CMfMiddle, 1, MDO_CREATABLE)
  MD_MEMBER(le_iLeaf, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CMfConvert, CObject, 2, MDO_CREATABLE)
  MD_MEMBER(cv_eFromBool, "1")
  MD_MEMBER(cv_eWide, "2")
  MD_MEMBER(cv_eNarrow, "3")
  // CTransString is named by its registration, which the core's type set makes.
  ; md_mcb.Member(CTypePtr("CTransString"), "cv_tsText", offsetof(md_Class, cv_tsText), "4")
  MD_MEMBER(cv_iFromFloat, "5")
  MD_MEMBER(cv_aiSix, "6")
  MD_MEMBER(cv_aiTwo, "7")
  MD_MEMBER(cv_pitItem, "8").Flags(SMF_OWNED)
  // A counted reference, held as the one pointer that every Ptr<> is.
  MD_MEMBER(cv_psoHeld, "9").Type("Ptr<CMfItem>")
MD_END_CLASS();
