// Vibration channels, feelers and sync lists, the vibration source aspect, the vibration effect and the
// "VibroFX" service.

#include "engine/sound/Vibration.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceTypes.h"
#include "engine/model/Graph.h"
#include "engine/world/World.h"

// Gives a world its list of vibration channels and feelers, keeps an entity's vibration channel at
// the entity's position, and registers the vibration effect as a resource type. Static set-up
// hands the world the functions that create and delete the list. A vibration source owns its
// channel from construction to destruction; Initialize ties it to the current world's list and
// places it, and later moves arrive through OnPlacementChanged.
MD_MODULE("Engine");

// vf_ulReserved has no entry, so the described data of a feeler is its volume and position only.
MD_BEGIN_CLASS(CVibroFeeler, void, 2, MDO_CREATABLE)
  MD_MEMBER(vf_fVolume, "1")
  MD_MEMBER(vf_vPlacement, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CVibroSyncList, void, 1, MDO_CREATABLE)
  MD_MEMBER(vsl_tmListTime, "1")
  MD_MEMBER(vsl_cvcChannels, "3")
  MD_MEMBER(vsl_avfFeelers, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(CVibroChannel, void, 3, MDO_CREATABLE)
  MD_MEMBER(vc_hvslList, "1").Flags(SMF_DONTCOPY)
  MD_MEMBER(vc_fVolume, "2")
  MD_MEMBER(vc_fHotSpot, "3")
  MD_MEMBER(vc_fFallOff, "4")
  MD_MEMBER(vc_vPlacement, "5")
  MD_MEMBER(vc_idEffect, "7")
  MD_MEMBER(vc_bLooping, "8").Type("BOOL")
  MD_MEMBER(vc_bDeployed, "9").Type("BOOL")
MD_END_CLASS();

MD_BEGIN_CLASS(CVibroSource, CAspect, 1, MDO_CREATABLE)
  MD_MEMBER(vs_pvcChannel, "1").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CXboxVibroFX, CResource, 3, MDO_CREATABLE)
  MD_DISPLAY_NAME("Xbox vibration effect")
  MD_MEMBER(xvfx_pgMotorLow, "4").Label("Low Freq Motor").Flags(SMF_NEW | SMF_DELETE | SMF_OWNED)
  MD_MEMBER(xvfx_pgMotorHigh, "5").Label("High Freq Motor").Flags(SMF_NEW | SMF_DELETE | SMF_OWNED)
  MD_MEMBER(xvfx_fDuration, "6").Label("Duration [s]")
MD_END_CLASS();

SVC_DECLARE_SERVICE(VibroFX, Application, 11, 100, SST_AUTOMATIC, vfxRegisterVibroFXType, vfxUnregisterVibroFXType);

namespace {

constexpr const char *VIBROFX_TYPE_CLASS = "CXboxVibroFX";
constexpr const char *VIBROFX_TYPE_GROUP = "Xbox vibration FX";
constexpr const char *VIBROFX_TYPE_MASK = "*.vfx";
constexpr const char *VIBROFX_TYPE_CLASSES = "CXboxVibroFX";
constexpr const char *VIBROFX_TYPE_NAME = "CXboxVibroFX";

CVibroSyncList *CreateVibroSyncList() { return memNew<CVibroSyncList>(); }
void DeleteVibroSyncList(CVibroSyncList *pvsl) { memDelete(pvsl); }

// The constant exists only so that the lambda runs during static initialisation and fills the
// makers without a call from elsewhere.
const bool g_bVibroListMaker = [] {
  CWorldDomainMakers &wdm = wldGetDomainMakers();
  wdm.wdm_VibroList.dm_pfCreate = &CreateVibroSyncList;
  wdm.wdm_VibroList.dm_pfDelete = &DeleteVibroSyncList;
  return true;
}();

// Takes the pointer by reference so that the owner's member ends up null; a motor without a curve
// is accepted.
void DeleteGraph(CGraph *&pg) {
  if (pg != nullptr) memDeleteObject(pg);
  pg = nullptr;
}

} // namespace

CVibroSource::CVibroSource() : vs_pvcChannel(memNew<CVibroChannel>()) {}

CVibroSource::~CVibroSource() {
  if (vs_pvcChannel != nullptr) memDeleteObject(vs_pvcChannel);
  vs_pvcChannel = nullptr;
}

void CVibroSource::Initialize() {
  // A source read from a file may come without its channel.
  if (vs_pvcChannel == nullptr) vs_pvcChannel = memNew<CVibroChannel>();
  // This only stores the handle. The channel is not added to vsl_cvcChannels, in contrast to a
  // looping sound source, which registers itself.
  vs_pvcChannel->SetList(wldGetVibroSyncList());
  // The cached absolute placement is brought up to date only by the base's initialisation, which comes
  // after: the chain gives the place the aspect is about to have, not the one it had before it was placed.
  vs_pvcChannel->SetPlacement(GetAbsolutePlacementFromChain().v);
  CAspect::Initialize();
}

void CVibroSource::OnPlacementChanged(const QuatVect *pqvOld, const QuatVect *pqvNew) {
  // Only the position part is passed on, as a vibration channel has no orientation.
  if (vs_pvcChannel != nullptr) vs_pvcChannel->SetPlacement(as_qvAbsPlacement.v);
  CAspect::OnPlacementChanged(pqvOld, pqvNew);
}

CXboxVibroFX::~CXboxVibroFX() {
  DeleteGraph(xvfx_pgMotorLow);
  DeleteGraph(xvfx_pgMotorHigh);
}

void vfxRegisterVibroFXType() {
  resRegisterResourceType(VIBROFX_TYPE_CLASS, VIBROFX_TYPE_GROUP, VIBROFX_TYPE_MASK, VIBROFX_TYPE_CLASSES,
                          VIBROFX_TYPE_NAME);
}

void vfxUnregisterVibroFXType() {
  // The five values must match those of the registration, which is why both calls share the same
  // constants.
  resUnregisterResourceType(VIBROFX_TYPE_CLASS, VIBROFX_TYPE_GROUP, VIBROFX_TYPE_MASK, VIBROFX_TYPE_CLASSES,
                            VIBROFX_TYPE_NAME);
}
