#pragma once
// How 3D views move their cameras. Outside fly mode the camera orbits its target: with Space held, mouse drags
// pan, dolly and turn around the target, and Ctrl+Space clicks move the target and zoom. Fly mode (perspective
// only) steers a free camera with the keys and the mouse; leaving it puts the orbit target in front of where
// the camera ended. The operations themselves belong to the view (editor/View3DControl.h); here are the fly
// camera, the one preference and the state all 3D views share. Main thread only.

#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/core/BasePreferences.h"

// Movement bits of the fly camera.
inline constexpr ULONG VFD_FORWARD = 0x01;
inline constexpr ULONG VFD_BACKWARD = 0x02;
inline constexpr ULONG VFD_LEFT = 0x04;
inline constexpr ULONG VFD_RIGHT = 0x08;
inline constexpr ULONG VFD_DOWN = 0x10;
inline constexpr ULONG VFD_UP = 0x20;

class View3DFlyPlacement {
  MD_DECLARE_STRUCT(View3DFlyPlacement)
public:
  Vector3f vfp_vPosition;  // world space
  Vector3f vfp_vViewOrient; // heading, pitch, banking in radians, not normalised
  ULONG vfp_ulDirection = 0;
  Time vfp_tmLastStep; // not declared
};

class CView3DPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CView3DPreferences)
public:
  BOOL vp_bInvertedMouseY = FALSE;
};

// The page "Gui/Controls/View3d" of "EngineGUI": a new object, the current one (null before the page is
// installed), and the setter that deletes the one it held.
CBasePreferences *viewCreateView3DPreferences();
CView3DPreferences *viewGetView3DPreferences();
void viewSetView3DPreferences(CBasePreferences *pbp);

// The values of the view being navigated at its last step; every component is VIEW_NO_VALUE at first.
struct CNavigationSnapshot {
  Vector3f ns_vTarget;
  Vector3f ns_vOrientation;
  FLOAT ns_fDistance;
};
CNavigationSnapshot &viewGetNavigationSnapshot();

// The fly speed factor of every 3D view, kept within [VIEW_MIN_FLY_SPEED, VIEW_MAX_FLY_SPEED]; 1 at first.
inline constexpr FLOAT VIEW_MIN_FLY_SPEED = 1.0f / 1024.0f;
inline constexpr FLOAT VIEW_MAX_FLY_SPEED = 1024.0f;
FLOAT viewGetFlySpeedFactor();
void viewSetFlySpeedFactor(FLOAT fFactor);
// A movement step never spans more than this many seconds, so that a stall does not throw the camera away.
inline constexpr DOUBLE VIEW_MAX_STEP_SECONDS = 0.1;
// The world units a step covers: factor x dt x 10.
FLOAT viewGetFlyStep(FLOAT fFactor, DOUBLE dSeconds);
