/*
 * Describes the destruction classes to the metadata and frees what they own, from the holder down
 * to each effect's distribution. Editing data take a separate path: while an editor is installed
 * in dtn_pdeEditor, it gets them back and answers whether they are in use. The resource type is
 * registered and unregistered by the two functions that the service names.
 */
#include "engine/physics/Destruction.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceTypes.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CDestructionData, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CBaseDFX, CObject, 5, MDO_ABSTRACT)
  MD_MEMBER(bde_idName, "1")
  MD_MEMBER(bde_pdepDistribution, "2").Flags(SMF_OWNED)
  MD_MEMBER(bde_bTransferVelocity, "").Label("Transfer velocity from parent").Type("BOOL")
MD_END_CLASS();

// SMF_OWNED marks the two members that the destructor deletes; the model is a counted reference
// and only let go.
MD_BEGIN_CLASS(CDestructionConfig, void, 8, MDO_CREATABLE)
  MD_MEMBER(dc_idName, "1")
  MD_MEMBER(dc_bKeepOriginalModel, "7").Type("BOOL")
  MD_MEMBER(dc_pmcModel, "2")
  MD_MEMBER(dc_bIgnoreCollisionWithOwner, "10").Type("BOOL")
  MD_MEMBER(dc_idShakeAnimation, "5")
  MD_MEMBER(dc_idLifeAnimation, "8")
  MD_MEMBER(dc_plaPlatform, "9")
  MD_MEMBER(dc_pdcCustomData, "4").Flags(SMF_OWNED)
  MD_MEMBER(dc_cdeEffects, "3").Flags(SMF_OWNED)
MD_END_CLASS();

// Only an editor makes editing data, of its own class.
MD_BEGIN_CLASS(CEdtDestructionHolder, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CDestructionHolder, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(dh_cdcConfigs, "1").Flags(SMF_OWNED)
  MD_MEMBER(dh_pedhEditData, "2").Flags(SMF_OWNED | SMF_EDIT)
  MD_DESCRIBE(DescribeConfigs)
MD_END_CLASS();

SVC_DECLARE_SERVICE(Destruction, Application, 11, 100, SST_AUTOMATIC, dtnRegisterDestructionType,
                    dtnUnregisterDestructionType);

IDestructionEditor *dtn_pdeEditor = nullptr;

CBaseDFX::~CBaseDFX() {
  if (bde_pdepDistribution != nullptr) memDeleteObject(bde_pdepDistribution);
}

CDestructionConfig::~CDestructionConfig() {
  for (INDEX i = 0; i < dc_cdeEffects.Count(); i++) {
    if (dc_cdeEffects[i] != nullptr) memDeleteObject(dc_cdeEffects[i]);
  }
  if (dc_pdcCustomData != nullptr) memDeleteObject(dc_pdcCustomData);
  dc_cdeEffects.Clear();
  dc_pmcModel = nullptr;
}

CDestructionHolder::~CDestructionHolder() {
  if (dh_pedhEditData != nullptr) {
    if (dtn_pdeEditor != nullptr) {
      // From here the editor decides what becomes of the data; the holder must not delete them as
      // well.
      dtn_pdeEditor->ReleaseEditData(dh_pedhEditData);
    } else {
      // The holder owns its editing data: with no editor to hand them to they go with it.
      memDeleteObject(dh_pedhEditData);
    }
    dh_pedhEditData = nullptr;
  }
  dh_cdcConfigs.DeleteAll();
}

// Runs from the end, so that a removal does not disturb the indices still to be visited. A
// configuration for platform bit 1 goes when the mask is 2 (1 & 2 is 0); the default of -1 has
// every bit and stays for any mask but 0. Null entries are left in place.
void CDestructionHolder::Finalize(EPlatform ePlatformMask, BOOL) {
  for (INDEX i = dh_cdcConfigs.Count() - 1; i >= 0; i--) {
    CDestructionConfig *pdc = dh_cdcConfigs[i];
    if (pdc == nullptr || (ULONG(pdc->dc_plaPlatform) & ULONG(ePlatformMask)) != 0) continue;
    // The slot goes first, so the container does not keep a pointer to a deleted configuration.
    dh_cdcConfigs.Delete(i);
    memDelete(pdc);
  }
}

CString CDestructionHolder::DescribeConfigs() const {
  return strPrintF("%1 configs", dh_cdcConfigs.Count());
}

BOOL dtnQueryEditData(CDestructionHolder *pdh) {
  if (pdh == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // Having no editing data or no editor is an ordinary case, answered without a report.
  if (pdh->dh_pedhEditData == nullptr || dtn_pdeEditor == nullptr) return FALSE;
  return dtn_pdeEditor->IsEditDataActive(pdh->dh_pedhEditData) ? TRUE : FALSE;
}

void dtnRegisterDestructionType() {
  resRegisterResourceType("CDestructionHolder", "Destruction", "*.dtn", "CDestructionHolder", "Destruction");
}

void dtnUnregisterDestructionType() {
  // Repeats the strings of the registration; change both together.
  resUnregisterResourceType("CDestructionHolder", "Destruction", "*.dtn", "CDestructionHolder", "Destruction");
}
