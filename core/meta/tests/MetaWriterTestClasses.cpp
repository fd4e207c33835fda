/*
 * Registers the classes the metadata writer tests save, so that the metadata knows a class by its
 * base, its format number, its flags and the quoted IDs of its members. Nearly all of it is
 * tables; only the hooked class at the end has function bodies, which append to one call list that
 * a test can read back after a save.
 */
#include "core/meta/tests/MetaWriterTestClasses.h"

#include "core/meta/MetaFileFormat.h"
#include "core/meta/Registration.h"

MD_MODULE(MW_MODULE);

MD_BEGIN_ENUM(EMwMode)
  MD_VALUE(MWM_OFF)
  MD_VALUE(MWM_ON)
  MD_VALUE(MWM_AUTO)
MD_END_ENUM();

MD_BEGIN_CLASS(CMwPoint, void, 1, MDO_CREATABLE)
  MD_MEMBER(pt_fX, "1")
  MD_MEMBER(pt_fY, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CMwItem, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(it_iValue, "1")
  MD_MEMBER(it_pitNext, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CMwBase, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(ba_iCount, "1")
MD_END_CLASS();

// Member IDs are unique within one class only: the base class has a "1" of its own, and this table
// starts again at "1".
MD_BEGIN_CLASS(CMwScene, CMwBase, 2, MDO_CREATABLE)
  MD_MEMBER(sc_fScale, "1")
  MD_MEMBER(sc_strTitle, "2")
  MD_MEMBER(sc_idKind, "3")
  MD_MEMBER(sc_eMode, "4")
  MD_MEMBER(sc_ptOrigin, "5")
  MD_MEMBER(sc_aiFixed, "6")
  MD_MEMBER(sc_aptPath, "7")
  MD_MEMBER(sc_aiStack, "8")
  // Owned, so that a read keeps the items; the scenes of the tests hold them by value, and a scene that a
  // read made leaves them to the test that read it.
  MD_MEMBER(sc_pitFirst, "9").Flags(SMF_OWNED)
  MD_MEMBER(sc_pitShared, "10").Flags(SMF_OWNED)
  MD_MEMBER(sc_citItems, "11")
  MD_MEMBER(sc_fScratch, "12").Flags(SMF_TEMPORARY)
MD_END_CLASS();

MD_BEGIN_CLASS(CMwFloats, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(fl_afValues, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CMwNote, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(no_iLine, "1")
  MD_FLAGS(DTF_EDITONLY)
MD_END_CLASS();

MD_BEGIN_CLASS(CMwAnnotated, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(an_iValue, "1")
  MD_MEMBER(an_pnoNote, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CMwResource, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(rs_iID, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CMwUser, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(us_prsFirst, "1")
  MD_MEMBER(us_prsSecond, "2").Flags(MDR_PROXY)
  MD_MEMBER(us_prsThird, "3").Flags(MDR_PROXY)
MD_END_CLASS();

MD_BEGIN_CLASS(CMwEntry, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(en_strName, "1")
  MD_MEMBER(en_strNote, "2")
  MD_MEMBER(en_pitFolder, "3")
  MD_MEMBER(en_iSize, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(CMwList, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(li_cenEntries, "1").Flags(SMF_OWNED)
  MD_MEMBER(li_strTitle, "2")
  MD_MEMBER(li_aiMarks, "3")
MD_END_CLASS();

MD_BEGIN_CLASS(CMwHooked, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(ho_iValue, "1")
  MD_HOOK(DTFN_PRESAVE, OnPreSave)
  MD_HOOK(DTFN_POSTSAVE, OnPostSave)
MD_END_CLASS();

// The list is a function-local static, built at the first call and shared by all objects of the
// class; entries pile up until a caller clears it through the returned reference.
std::vector<std::string> &CMwHooked::Calls() {
  static std::vector<std::string> s_astr;
  return s_astr;
}
// The value is turned to text at the moment of the call: with ho_iValue 5 this adds "pre 5", so a
// value changed before the later hook shows in that hook's entry.
void CMwHooked::OnPreSave() { Calls().push_back("pre " + std::to_string(ho_iValue)); }
void CMwHooked::OnPostSave() { Calls().push_back("post " + std::to_string(ho_iValue)); }
