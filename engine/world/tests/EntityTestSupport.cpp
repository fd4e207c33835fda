/*
 * Gives the world tests an entity and a record whose overrides write a line to a shared journal,
 * so a test can compare the order of the world's calls. Records come from wtNewRecord through the
 * single class of wtGetClass; the types must be registered by wtRegisterMetadata first. Journal
 * and noted clock live as long as the process, so a test resets them itself.
 */
#include "engine/world/tests/EntityTestSupport.h"

#include "core/base/Exception.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/model/AnimClock.h"

MD_MODULE("EntityTest");

MD_BEGIN_CLASS(CWtEntity, CEntity, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CWtProperties, CEntityProperties, 1, MDO_CREATABLE)
MD_MEMBER(wp_pepTarget, "100")
MD_END_CLASS();

Time &wtClockAtCreate() {
  static Time s_tm;
  return s_tm;
}

std::vector<std::string> &wtJournal() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

void CWtEntity::OnCreate(CEntityProperties *pep) {
  wtJournal().push_back(std::string("create ") + pep->ep_strName.ConstData());
  wtClockAtCreate() = mdlAnimationTime;
  // Thrown last, so the journal line and the clock are already noted.
  if (pep->ep_strName == "failing") errThrowF("The entity \"%1\" cannot be made.", pep->ep_strName);
}
void CWtEntity::ApplyProperties(CEntityProperties *pep) {
  wtJournal().push_back(std::string("apply ") + pep->ep_strName.ConstData());
}
// OnDelete is handed no record, so the line carries no name.
void CWtEntity::OnDelete() { wtJournal().push_back("delete"); }
void CWtProperties::FinalizeForPlatforms(ULONG) {
  wtJournal().push_back(std::string("finalize ") + ep_strName.ConstData());
}

void wtRegisterMetadata() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    // Base classes are registered before the test classes derived from them.
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    mdRunRegistrations("EntityTest");
    return true;
  }();
  (void)s_bDone;
}

CEntityClass *wtGetClass() {
  static CEntityClass *s_pec = [] {
    CEntityClass *pec = memNew<CEntityClass>();
    CSmartObject::AddRef(pec); // kept for the process
    pec->ec_pdtEntity = CWtEntity::mdGetStaticType();
    pec->ec_pdtProperties = CWtProperties::mdGetStaticType();
    // Lets a record that lost its class find it again by type.
    entSetClassOfType(pec->ec_pdtEntity, pec);
    entSetClassOfType(pec->ec_pdtProperties, pec);
    return pec;
  }();
  return s_pec;
}

CWtProperties *wtNewRecord(const char *strName, FLOAT fX) {
  CWtProperties *pep = static_cast<CWtProperties *>(wtGetClass()->CreateProperties());
  pep->ep_strName = strName;
  pep->ep_qvPlacement.v.x = fX;
  return pep;
}
