/*
 * Describes the test hierarchy, plain records and colour enumeration to the metadata system, and
 * defines the two post-load hooks. The descriptions are grouped under MT_MODULE, which
 * mtSetUpTypes runs once per process after the core's types and the "Core" module. Both hooks
 * append to the list behind mtHookCalls, which outlives a single test, so earlier entries remain
 * until something clears them.
 */
#include "core/meta/tests/MetaTestClasses.h"

#include "core/meta/Registration.h"
#include "core/meta/tests/MetaTestSupport.h"
#include "core/meta/tests/MetaTestHooks.h"

MD_MODULE(MT_MODULE);

MD_BEGIN_CLASS(CMtShape, CObject, 1, MDO_ABSTRACT)
  MD_MEMBER(sh_iLayer, "1")
  MD_MEMBER(sh_strName, "2").Label("Name")
MD_END_CLASS();

// Member numbers restart in each class: "1" here is ci_fRadius, while "1" in the base CMtShape is
// sh_iLayer, so a number identifies a member only together with its class.
MD_BEGIN_CLASS(CMtCircle, CMtShape, 2, MDO_CREATABLE)
  MD_MEMBER(ci_fRadius, "1").Label("Radius")
  MD_MEMBER(ci_bFilled, "2").Type("BOOL")
  MD_MEMBER(ci_eColor, "3")
  MD_MEMBER(ci_pNext, "4").Flags(SMF_DONTCOPY)
  MD_MEMBER(ci_afCenter, "5")
  MD_MEMBER(ci_aiTags, "6")
  MD_MEMBER(ci_cNeighbours, "7").Flags(SMF_TEMPORARY)
  MD_MEMBER(ci_idSecret, "8")
  MD_DISPLAY_NAME("Circle")
MD_END_CLASS();

MD_BEGIN_CLASS(CMtRing, CMtCircle, 1, MDO_CREATABLE)
  MD_MEMBER(ri_fInner, "1")
  MD_DESCRIBE(GetDescription)
  MD_PERSISTENT_ALIAS("MTRING")
MD_END_CLASS();

MD_BEGIN_CLASS(CMtTag, CObject, 1, 0)
  MD_MEMBER(tg_iValue, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CMtRawPair, void, 1, MDO_CREATABLE)
  MD_MEMBER(rp_fX, "1")
  MD_MEMBER(rp_fY, "2")
MD_END_CLASS();

// Counterpart to CMtRawPair: one byte, three of padding, then a four-byte INDEX, so the members
// fill 5 of 8 bytes.
MD_BEGIN_CLASS(CMtPadded, void, 1, MDO_CREATABLE)
  MD_MEMBER(pd_ubSmall, "1")
  MD_MEMBER(pd_iLarge, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CMtNamed, void, 1, MDO_CREATABLE)
  MD_MEMBER(nm_fValue, "1")
  MD_MEMBER(nm_strName, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CMtTemporary, void, 1, MDO_CREATABLE)
  MD_MEMBER(tm_fKept, "1")
  MD_MEMBER(tm_fScratch, "2").Flags(SMF_TEMPORARY)
MD_END_CLASS();

// The values 1, 2 and 4 leave a gap at 3, so a value cannot serve as a position in this list.
MD_BEGIN_ENUM(EMtColor)
  MD_VALUE(MTC_RED, "Red")
  MD_VALUE(MTC_GREEN)
  MD_VALUE(MTC_BLUE, "Blue")
MD_END_ENUM();

MD_BEGIN_CLASS(CMtPart, void, 1, MDO_CREATABLE)
  MD_MEMBER(pa_iId, "1")
  MD_HOOK(DTFN_POSTLOAD, OnPostLoad)
MD_END_CLASS();

MD_BEGIN_CLASS(CMtHolderBase, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(hb_paBase, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CMtHolder, CMtHolderBase, 1, MDO_CREATABLE)
  MD_MEMBER(ho_paFirst, "1")
  MD_MEMBER(ho_apaPair, "2")
  MD_MEMBER(ho_apaMore, "3")
  MD_MEMBER(ho_ppaOutside, "4")
  MD_HOOK(DTFN_POSTLOAD, OnPostLoad)
MD_END_CLASS();

// A part with pa_iId 3 records "part 3". The formatted temporary lives until the call ends, which
// is enough because mtRecordHook stores its own std::string copy.
void CMtPart::OnPostLoad() { mtRecordHook(strPrintF("part %1", pa_iId).ConstData()); }
void CMtHolder::OnPostLoad() { mtRecordHook("holder"); }
