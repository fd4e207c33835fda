/*
 * Registers the metadata of mechanism templates and holds the code that moves, checks and destroys
 * them. Ownership runs downwards: a holder owns its templates, a template holds its root part by
 * value and a part holds its children by value, so the end of a holder takes whole trees with it.
 * Once a template has been loaded, its post-load hook measures the depth of its tree. Starting the
 * service makes the holder known as a resource type, and stopping it withdraws the same
 * registration.
 */
#include "engine/physics/MechanismTemplate.h"

#include "core/base/Memory.h"
#include "core/meta/DataType.h"
#include "core/meta/MetaReader.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceTypes.h"
#include "engine/physics/BodyTemplate.h"
#include "engine/physics/Hull.h"
#include "engine/physics/JointTemplate.h"

#include <utility>
#include <vector>

MD_MODULE("Engine");

// The hull carries the ownership flags to match the destructor, which deletes it. The material has
// none, because its Ptr only gives up a reference.
MD_BEGIN_CLASS(CMechanismShapeTemplate, void, 8, MDO_CREATABLE)
  MD_MEMBER(mst_bCollision, "1").Label("Collision").Type("BOOL")
  MD_MEMBER(mst_bVirtual, "7").Label("Virtual").Type("BOOL")
  MD_MEMBER(mst_fRelativeDesity, "2").Label("Rel. density")
  MD_MEMBER(mst_phtHull, "4").Label("Hull").Flags(SMF_OWNED | SMF_NEW | SMF_DELETE)
  MD_MEMBER(mst_pmaMaterial, "6").Label("Material")
MD_END_CLASS();

// Abstract because mdGetDataType is pure virtual, so a part's parameters are either null or an
// object of a derived set such as the wheel's.
MD_BEGIN_CLASS(CMechanismPartParameters, void, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CMechanismPartParametersWheel, CMechanismPartParameters, 1, MDO_CREATABLE)
  MD_MEMBER(mppw_bDriving, "1").Label("Driving").Type("BOOL")
  MD_MEMBER(mppw_bSteering, "2").Label("Steering").Type("BOOL")
  MD_MEMBER(mppw_bInvertSteering, "3").Label("Invert steering").Type("BOOL")
MD_END_CLASS();

MD_BEGIN_CLASS(CMechanismPartTemplate, void, 6, MDO_CREATABLE)
  MD_MEMBER(mpt_idPartName, "1").Label("Name")
  MD_MEMBER(mpt_qvRelPlacement, "2").Label("Placement")
  MD_MEMBER(mpt_pbtBody, "3").Label("Body").Flags(SMF_OWNED | SMF_NEW | SMF_DELETE)
  MD_MEMBER(mpt_pjtJoint, "4").Label("Joint").Flags(SMF_OWNED | SMF_NEW | SMF_DELETE)
  MD_MEMBER(mpt_astShapes, "5").Label("Shapes").Flags(SMF_RESIZE | SMF_REARRANGE)
  MD_MEMBER(mpt_aptChildren, "6").Label("Children").Flags(SMF_RESIZE | SMF_REARRANGE)
  MD_MEMBER(mpt_bCenterOfMassInPartPosition, "7").Label("Balance center of mass").Type("BOOL")
  MD_MEMBER(mpt_vMassCenterOffset, "8").Label("COM offset")
  MD_MEMBER(mpt_fRelativeMass, "9").Label("Relative mass factor")
  MD_MEMBER(mpt_pmaMaterial, "10").Label("Material")
  MD_MEMBER(mpt_bDisableMotionHandler, "12").Label("Disable motion handler").Type("BOOL")
  MD_MEMBER(mpt_pmppParameters, "11").Label("Parameters").Flags(SMF_OWNED | SMF_NEW | SMF_DELETE)
MD_END_CLASS();

MD_BEGIN_CLASS(CMechanismTemplate, void, 7, MDO_CREATABLE)
  MD_MEMBER(mt_idTemplateName, "1").Label("Name")
  MD_MEMBER(mt_fTotalMass, "2").Label("Mass")
  MD_MEMBER(mt_mptRoot, "3").Label("Root")
  MD_MEMBER(mt_bQuickSleep, "7").Label("Quick sleep").Type("BOOL")
  MD_MEMBER(mt_bDamping, "8").Label("Damping").Type("BOOL")
  MD_MEMBER(mt_bForceSphereInertia, "9").Label("Force sphere inertia").Type("BOOL")
  MD_MEMBER(mt_pmaMaterial, "4").Label("Material")
  MD_MEMBER(mt_aubIntercollisionTable, "5")
  MD_HOOK(DTFN_POSTLOAD, CheckPartDepth)
MD_END_CLASS();

MD_BEGIN_CLASS(CEditMechanismTemplateHolder, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CMechanismTemplateHolder, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(mts_cmtMechanisms, "1").Flags(SMF_OWNED)
  MD_MEMBER(mts_pemthEdit, "2").Flags(SMF_OWNED | SMF_EDIT)
MD_END_CLASS();

SVC_DECLARE_SERVICE(MechanismTemplate, Application, 11, 100, SST_AUTOMATIC, phyRegisterMechanismTemplateType,
                    phyUnregisterMechanismTemplateType);

// Shared by all holders and read at the moment one is destroyed, so a function set here must stay
// callable for as long as a holder with editing state can still go.
FReleaseMechanismEditData phy_pfReleaseMechanismEditData = nullptr;

CMechanismShapeTemplate::~CMechanismShapeTemplate() {
  memDeleteObject(mst_phtHull);
  mst_phtHull = nullptr;
  mst_pmaMaterial = nullptr;
}

// Both move operations rest on this, so a new member must be added here too. One left out would
// stay with the source, and an owned pointer would then be deleted along with it.
void CMechanismShapeTemplate::Swap(CMechanismShapeTemplate &other) noexcept {
  std::swap(mst_bCollision, other.mst_bCollision);
  std::swap(mst_bVirtual, other.mst_bVirtual);
  std::swap(mst_fRelativeDesity, other.mst_fRelativeDesity);
  std::swap(mst_phtHull, other.mst_phtHull);
  std::swap(mst_pmaMaterial, other.mst_pmaMaterial);
}

// The caller has only a base pointer, while the memory must be given back by the address of the
// whole object. The cast to void * yields that address, and both the cast and the type query need
// the object alive, so they come before the destructor.
void memDeleteObject(CMechanismPartParameters *pmpp) {
  if (pmpp == nullptr) return;
  void *pBlock = dynamic_cast<void *>(pmpp);
  memReportFree(pBlock, mdtGetStats(pmpp->mdGetDataType()));
  // A virtual call: it runs the most-derived destructor but frees no memory, which is left to the
  // next step.
  pmpp->~CMechanismPartParameters();
  memFree(pBlock);
}

CMechanismPartTemplate::CMechanismPartTemplate() = default;

// Trades all twelve members. After A = std::move(B), the body A used to own hangs on B and is
// deleted when B is destroyed, not at the assignment.
void CMechanismPartTemplate::Swap(CMechanismPartTemplate &other) noexcept {
  std::swap(mpt_idPartName, other.mpt_idPartName);
  std::swap(mpt_qvRelPlacement, other.mpt_qvRelPlacement);
  std::swap(mpt_pbtBody, other.mpt_pbtBody);
  std::swap(mpt_pjtJoint, other.mpt_pjtJoint);
  std::swap(mpt_astShapes, other.mpt_astShapes);
  std::swap(mpt_aptChildren, other.mpt_aptChildren);
  std::swap(mpt_bCenterOfMassInPartPosition, other.mpt_bCenterOfMassInPartPosition);
  std::swap(mpt_vMassCenterOffset, other.mpt_vMassCenterOffset);
  std::swap(mpt_fRelativeMass, other.mpt_fRelativeMass);
  std::swap(mpt_pmaMaterial, other.mpt_pmaMaterial);
  std::swap(mpt_bDisableMotionHandler, other.mpt_bDisableMotionHandler);
  std::swap(mpt_pmppParameters, other.mpt_pmppParameters);
}

// Clearing the children runs this destructor again for each of them, so a part's own body, joint
// and parameters go before those of its descendants.
CMechanismPartTemplate::~CMechanismPartTemplate() {
  memDeleteObject(mpt_pbtBody);
  mpt_pbtBody = nullptr;
  memDeleteObject(mpt_pjtJoint);
  mpt_pjtJoint = nullptr;
  memDeleteObject(mpt_pmppParameters);
  mpt_pmppParameters = nullptr;
  mpt_pmaMaterial = nullptr;
  // The order of the file format's own teardown, which editors' undo records rely on: children first.
  mpt_aptChildren.Clear();
  mpt_astShapes.Clear();
}

CMechanismTemplate::CMechanismTemplate() : mt_idTemplateName("Unnamed") {
  mt_aubIntercollisionTable.ssa_ctGrowStep = 16;
}

// The part tree is a member, so it is destroyed after this body has run, when the table and the
// material reference are already gone.
CMechanismTemplate::~CMechanismTemplate() {
  mt_aubIntercollisionTable.Clear();
  mt_pmaMaterial = nullptr;
}

// Keeps the parts still to visit on a heap stack, each with its depth: the root has 0 and a child
// one more than its parent. The visiting order does not matter, since each part carries its own
// depth.
void CMechanismTemplate::CheckPartDepth() {
  // Walked without recursion: the depth is what is being checked.
  std::vector<std::pair<const CMechanismPartTemplate *, INDEX>> aStack{{&mt_mptRoot, 0}};
  while (!aStack.empty()) {
    // Copied, not referenced: the entry is popped at once, and later pushes may move the vector's
    // storage.
    const auto [pmpt, iDepth] = aStack.back();
    aStack.pop_back();
    // A part at depth 64 still passes; one at 65 raises the read error.
    if (iDepth > PHY_MAX_PART_DEPTH) {
      mdReadErrorF("Mechanism template '%1' has parts nested deeper than %2 levels.", mt_idTemplateName.ConstData(),
                   PHY_MAX_PART_DEPTH);
    }
    for (const CMechanismPartTemplate &mptChild : pmpt->mpt_aptChildren) aStack.push_back({&mptChild, iDepth + 1});
  }
}

CMechanismTemplateHolder::~CMechanismTemplateHolder() {
  // The editing state goes first, while the templates still exist. With a hook set, the state
  // becomes the hook's to dispose of and is not deleted here.
  if (mts_pemthEdit != nullptr) {
    if (phy_pfReleaseMechanismEditData != nullptr) {
      phy_pfReleaseMechanismEditData(mts_pemthEdit);
    } else {
      // Owned all the same: without an editor to take it back it goes with the holder.
      memDeleteObject(mts_pemthEdit);
    }
    mts_pemthEdit = nullptr;
  }
  mts_cmtMechanisms.DeleteAll();
}

void phyRegisterMechanismTemplateType() {
  resRegisterResourceType("CMechanismTemplateHolder", "MechanismHolders", "*.mch", "CMechanismTemplateHolder",
                          "MechanismHolder");
}

// Passes the same five strings as the registration, so a change to one call belongs in both.
void phyUnregisterMechanismTemplateType() {
  resUnregisterResourceType("CMechanismTemplateHolder", "MechanismHolders", "*.mch", "CMechanismTemplateHolder",
                            "MechanismHolder");
}
