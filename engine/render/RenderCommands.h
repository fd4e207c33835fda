#pragma once
// Render commands. A world view is drawn in two passes: in the collection pass the view asks every
// renderable of the current world's rendering domain to prepare itself, and each visible one creates render
// commands that register with the view current at their construction; in the execution pass the view loads
// its camera into the graphics state, sorts its commands and executes them. A view is itself a command, so
// views nest: a nested view is sorted and executed inside its enclosing view's list.
//
// Commands are allocated from the render-command allocator (a stack: only the command made last can be
// given back) and never from the heap; destroying a command does not give its memory back. A frame's
// commands and command lists stay valid until the outermost view has executed and been destroyed, and are
// then reclaimed together (renRenderView does all of that):
//
//   renRenderView(pdp, mView, mProjection, ulOwner);
//
// Main thread only; the module state is unguarded.

#include "core/base/Matrix.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"

class CDrawPort;
class CViewRenCmd;

// Sort classes (bits 0-23 of a command's key).
inline constexpr ULONG RCK_EFFECT = 0x20000;
inline constexpr ULONG RCK_OPAQUE = 0x30000;
inline constexpr ULONG RCK_SHADOWCASTER = 0x40000;
inline constexpr ULONG RCK_GROUP_OCCLUDED = 0x50000;
inline constexpr ULONG RCK_VIEW = 0x60000;
inline constexpr ULONG RCK_TRANSLUCENT = 0x80000;
inline constexpr ULONG RCK_FLARE = 0x90000;
inline constexpr ULONG RCK_GROUP_VISIBLE = 0xA0000;
inline constexpr ULONG RCK_CLASS_MASK = 0xFFFFFF;
// Key flags (bits 24-31); they take no part in sorting.
inline constexpr ULONG RCF_MEMBER_COLLECTED = 0x1000000; // a command was created inside this visibility group
inline constexpr ULONG RCF_MEMBER_DRAWN = 0x2000000;     // a command inside this visibility group was drawn
inline constexpr ULONG RCF_OCCLUSION_TEST = 0x4000000;   // the command is drawn with an occlusion test

class CRenCmd {
public:
  // Memory from the render-command allocator; the deleting destructor gives none back.
  static void *operator new(size_t size);
  static void operator delete(void *p) { (void)p; }

  // Registers with the current view, if any: appended to its command list.
  CRenCmd();
  CRenCmd(const CRenCmd &) = delete;
  CRenCmd &operator=(const CRenCmd &) = delete;
  virtual ~CRenCmd() = default;
  virtual void Execute() = 0;

  CViewRenCmd *rc_pvwView = nullptr; // the view current at construction; null when there was none
  ULONG rc_ulKey = 0;                // sort class and flags
  FLOAT rc_fDepth = 0.0f;            // second sort key, ascending
};

// A view's commands.
using CRenCmdList = CStaticStackArray<CRenCmd *>;

// One haze effect that reached a view.
struct CHazeLayer {
  INDEX hl_iRed = 0;   // channels 0-255
  INDEX hl_iGreen = 0;
  INDEX hl_iBlue = 0;
  INDEX hl_iAlpha = 0;
  FLOAT hl_fNear = 0.0f;    // fog start distance
  FLOAT hl_fFar = 0.0f;     // fog end distance
  FLOAT hl_fFarClip = 0.0f; // nothing need be drawn beyond it; 0 or less for none
  FLOAT hl_fStrength = 0.0f; // 0 to 1
  FLOAT hl_fSize = 0.0f;     // the diagonal of the effect's influence box
};

class CViewRenCmd : public CRenCmd {
public:
  CViewRenCmd();
  // Destroys the commands of its list and empties the list.
  ~CViewRenCmd() override;

  // Prepares a constructed view for collection: camera, depth range, the view's key (from the owner and the
  // enclosing view's key) and an empty command list from the pool. Clears all buffers unless told otherwise.
  void Setup(const Matrix34f &mView, const Matrix44f &mProjection, FLOAT fDepthMin, FLOAT fDepthMax,
             ULONG ulOwnerId);
  // The collection pass: prepares the current world's renderables into this view.
  void Collect();
  // The execution pass.
  void Execute() override;
  // Makes this the current view: its view matrix, viewer position and frustum.
  void MakeCurrent();
  // Loads the view into the graphics state: fog from the haze layers, projection, view matrix, depth range.
  void Apply();

  CRenCmdList *vw_pacmdCommands = nullptr; // from the pool; never moves while the view lives
  Matrix34f vw_mView = Matrix34f::Identity();
  Matrix44f vw_mProjection = Matrix44f::Identity();
  FLOAT vw_fTanHalfFOV = 1.0f;
  FLOAT vw_fInvTanHalfFOV = 1.0f;
  ULONG vw_ulClearBuffers = 0; // GfxTarget bits cleared before the commands run
  FLOAT vw_fDepthMin = 0.0f;
  FLOAT vw_fDepthMax = 1.0f;
  ULONG vw_ulViewKey = 0; // stable from frame to frame
  CStaticStackArray<CHazeLayer> vw_ahlHazeLayers;
  COLOR vw_colFog = 0; // from the haze layers at the last Apply; 0 when there were none
};

// Memory for a command of that size from the render-command allocator.
void *renAllocateCommand(size_t size);
// Takes back the command created last (culling rejected it): out of its view's list, destroyed, its memory
// back to the allocator. A command that was not made last is still taken out of its list and destroyed, but
// its memory stays allocated (reported once).
void renDiscardCommand(CRenCmd *pcmd);
// The sort order: by class (the key's low 24 bits), then by depth as floats with NaN last; negative when a
// runs first. Equal commands keep their creation order (the sort is stable).
INDEX renCompareCommands(CRenCmd *const *ppcmdA, CRenCmd *const *ppcmdB);
// Depth range 0 to 1 and fog off: between views, and around drawing with another view's camera.
void renResetViewState();

// The module state.
extern CViewRenCmd *renCurrentView;   // null outside collection
extern Matrix34f renCurrentViewMatrix; // the current view's
extern Vector3f renViewerPosition;    // the camera's position in world space: -(Rt · t)

// How deep views may nest (a view prepared while another collects); a deeper one collects nothing and says
// so in the log.
inline constexpr INDEX REN_MAX_VIEW_NESTING = 16;

// Draws the current world into a draw port (null: the current one) with a camera: collects and executes the
// outermost view, destroys it, and reclaims the frame's commands and command lists. ulOwnerId gives the
// view's key. Nothing is drawn when another view is being collected (a frame is not drawn inside another).
void renRenderView(CDrawPort *pdp, const Matrix34f &mView, const Matrix44f &mProjection, ULONG ulOwnerId);

// The standard CRC-32 of a key followed by another, each as four bytes, the most significant first; the
// identity of a view in its enclosing view and of a renderable in its view.
ULONG renChainKey(ULONG ulCrc, ULONG ulValue);
inline constexpr ULONG REN_CRC_START = 0xFFFFFFFF;
inline ULONG renFinishKey(ULONG ulCrc) { return ~ulCrc; }
