#pragma once
// Controller vibration, a small mirror of the sound system: per world a sync list of vibration channels
// (emitters placed in the world) and feelers (one per controller); the vibration source aspect gives an entity
// one channel that follows the aspect's position; and the vibration effect ("*.vfx", resource type
// "CXboxVibroFX") describes one effect as two motor curves over a duration. Main thread only.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"
#include "core/resources/Handle.h"
#include "core/resources/Resource.h"
#include "engine/world/PlacementNode.h"

class CGraph;

// A receiver of vibration: one per controller.
struct CVibroFeeler {
  MD_DECLARE_STRUCT(CVibroFeeler)
public:
  FLOAT vf_fVolume = 0.0f;
  Vector3f vf_vPlacement = Vector3f{0.0f, 0.0f, 0.0f};
  ULONG vf_ulReserved = 0; // its meaning is the player's
};

class CVibroChannel;

// Per world: the channels registered for playing (not owned) and the feelers.
class CVibroSyncList : public CObject {
  MD_DECLARE_CLASS(CVibroSyncList)
public:
  Time vsl_tmListTime = {0};
  CDynamicContainer<CVibroChannel> vsl_cvcChannels;
  CStaticStackArray<CVibroFeeler> vsl_avfFeelers;

  CVibroSyncList() = default;
  CVibroSyncList(const CVibroSyncList &) = delete;
  CVibroSyncList &operator=(const CVibroSyncList &) = delete;
};

// An emitter of vibration placed in the world.
class CVibroChannel : public CObject {
  MD_DECLARE_CLASS(CVibroChannel)
public:
  Handle<CVibroSyncList> vc_hvslList;
  FLOAT vc_fVolume = 1.0f;
  FLOAT vc_fHotSpot = 1.0f;
  FLOAT vc_fFallOff = 1.0f;
  Vector3f vc_vPlacement = Vector3f{0.0f, 0.0f, 0.0f};
  IDENT vc_idEffect;          // the effect to play
  BOOL vc_bLooping = FALSE;
  BOOL vc_bDeployed = FALSE;

  void SetList(CVibroSyncList *pvsl) { vc_hvslList = pvsl; }
  void SetPlacement(const Vector3f &vPlacement) { vc_vPlacement = vPlacement; }
};

// An entity's vibration emitter: owns one channel that follows the aspect's position.
class CVibroSource : public CAspect {
  MD_DECLARE_CLASS(CVibroSource)
public:
  CVibroChannel *vs_pvcChannel = nullptr; // owned

  CVibroSource();
  ~CVibroSource() override;

  // Names the current world's list in the channel (without joining it) and places the channel.
  void Initialize() override;
  void OnPlacementChanged(const QuatVect *pqvOld, const QuatVect *pqvNew) override;
};

// A vibration effect: the intensity curves of the low- and high-frequency motors over its duration.
class CXboxVibroFX : public CResource {
  MD_DECLARE_CLASS(CXboxVibroFX)
public:
  CGraph *xvfx_pgMotorLow = nullptr;  // owned
  CGraph *xvfx_pgMotorHigh = nullptr; // owned
  FLOAT xvfx_fDuration = 1.0f;        // seconds

  CXboxVibroFX() = default;
  CXboxVibroFX(const CXboxVibroFX &) = delete;
  CXboxVibroFX &operator=(const CXboxVibroFX &) = delete;
  ~CXboxVibroFX() override;
};

// The "VibroFX" service's start and stop: the resource type.
void vfxRegisterVibroFXType();
void vfxUnregisterVibroFXType();
