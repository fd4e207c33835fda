#pragma once
// Renderables: the aspects that are drawn in a world view. A renderable enters the rendering domain of the
// current world when it is initialised and leaves it when it is destroyed; a view then asks it, once per
// view, to prepare itself, and it queues render commands (RenderCommands.h) that draw it when the view
// executes them. The kinds of renderables override the operations below; what CRenderable itself does is
// the default of each.
//
// The virtual operations continue those of CAspect in this order: GetBoundingBox, Prepare, Render,
// RenderEffect, TestRay, RenderShadowCaster, Bake, QueryFlag, GetDescription, AddMember, RemoveMember,
// ReleaseMembers. Visibility groups append TestVisibility.

#include "core/base/Box.h"
#include "core/base/DynamicContainer.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "engine/world/PlacementNode.h"

class CEffectRenCmd;
class CRenderableRenCmd;
class CRenderingDomain;
class CVisGroupRenCmd;

// Flags kept in as_ulFlags beside the aspect's own.
enum RenderableAspectFlags : ULONG {
  ASF_INVISIBLE = 0x10000,              // never prepared (skipped with all its members)
  ASF_INEDITMODE = 0x20000,             // never culled by distance or frustum
  ASF_DYNAMICSHADOW = 0x40000,          // a model that casts a dynamic shadow
  ASF_VISGROUP = 0x80000,               // a visibility group
  ASF_HIGHPRIORITY = 0x100000,          // prepared every frame, never in a grid or a group
  ASF_FROZENVISIBLE = 0x200000,         // drawn while the visible set was recorded
  ASF_CONDITIONAL_VISIBILITY = 0x400000, // the owner entity decides each frame whether it is drawn
  ASF_STATICSHADOW = 0x800000,          // a model drawn into the static depth pass
};
MD_DECLARE_ENUM(RenderableAspectFlags);

class CRenderable : public CAspect {
  MD_DECLARE_CLASS_COMMON_(CRenderable)
public:
  CRenderable();
  // Leaves the domain it is in.
  ~CRenderable() override;

  // Forgets its grid entry and group and enters the domain anew. A renderable that is in a domain leaves it
  // first, so that re-entering never lists it twice.
  void Activate(CDataType *pdt, void *pObject) override;
  // Initialises the aspect, then enters the current world's domain (none without a current world).
  void Initialize() override;
  // Tells the domain that it moved, then carries the children along.
  void OnPlacementChanged(const QuatVect *pqvOld, const QuatVect *pqvNew) override;

  // The extent in its own space.
  virtual Box3f &GetBoundingBox(Box3f &boxOut) = 0;
  // Queues the renderable's render commands into the current view; nothing by default.
  virtual void Prepare() {}
  // Draws the renderable for one of its commands.
  virtual void Render(CRenderableRenCmd *pcmd) { (void)pcmd; }
  // Draws a rendering effect for its effect command; answers 0 when nothing was drawn.
  virtual INDEX RenderEffect(CEffectRenCmd *pcmd) {
    (void)pcmd;
    return 0;
  }
  // Tests the current ray query of the collision module; TRUE when this renderable became the best hit.
  virtual BOOL TestRay() = 0;
  // Draws the renderable into the depth pass.
  virtual void RenderShadowCaster() {}
  // Static preparation; nothing by default.
  virtual void Bake() {}
  virtual INDEX QueryFlag() { return 0; }
  // Names the renderable for messages.
  virtual CString &GetDescription(CString &strOut) {
    strOut = "None";
    return strOut;
  }
  // Membership; only visibility groups keep members.
  virtual void AddMember(CRenderable *pre) { (void)pre; }
  virtual void RemoveMember(CRenderable *pre) { (void)pre; }
  virtual void ReleaseMembers() {}

  // Allocates an ordinary render command in the current view and culls it against the view (ObjectCulling
  // with the cull distance and the kind of distance: TRUE from the viewer to the box, FALSE to the origin).
  // Null when the renderable was culled: the command is taken back at once. Otherwise the command, whose
  // key class the caller sets.
  CRenderableRenCmd *QueueRenderCommand(FLOAT fCullDistance, BOOL bBoxDistance);
  // The same with an effect command, which passes only while the viewer is inside the bounding box.
  CEffectRenCmd *QueueEffectCommand();

  INDEX re_iEntry = -1;                  // "1"; its entry in a domain grid, -1 for none
  CRenderable *re_preVisGroup = nullptr; // "2"; the visibility group it is a member of
  FLOAT re_fFrozenDistance = 0.0f;       // "3"; the view distance recorded while the visible set was frozen

  // A number of its own, given at construction and never reused in the process: the identity by which a
  // view finds its occlusion results again from frame to frame (an address may be reused by a later
  // renderable, which would then inherit another's result).
  const ULONG re_ulSerial;
  // The domain whose lists hold it; null while it is in none.
  CRenderingDomain *re_prdDomain = nullptr;
};

// How deep the preparation of groups inside groups may go; the domain never nests them deeper, and a
// deeper chain (a broken file) prepares nothing more and says so in the log.
inline constexpr INDEX REN_MAX_PREPARE_DEPTH = 64;

// A renderable that keeps member renderables and decides their visibility as a whole; it tests its own
// visibility when its group command executes. The domain chooses the members (RenderingDomain.h).
class CVisGroupRenderable : public CRenderable {
  MD_DECLARE_CLASS_COMMON_(CVisGroupRenderable)
public:
  CVisGroupRenderable() { as_ulFlags |= ASF_VISGROUP; }
  // Leaves the domain first, so that the members go back to the root list or the next enclosing group
  // while this is still a group.
  ~CVisGroupRenderable() override;

  // Gives the members back to the domain (as ReleaseMembers) before it enters the domain anew; members
  // left pointing at a group that no longer lists them would never be prepared again.
  void Activate(CDataType *pdt, void *pObject) override;
  void AddMember(CRenderable *pre) override;
  // The last member takes its place.
  void RemoveMember(CRenderable *pre) override;
  // Every member goes back to the root list of the group's domain and gets its group chosen anew; then the
  // member list is empty.
  void ReleaseMembers() override;
  // Prepares the members in list order, each unless it is invisible or its owner hides it.
  void PrepareMembers();
  virtual void TestVisibility(CVisGroupRenCmd *pcmd) = 0;

  CDynamicContainer<CRenderable> re_creMembers; // "1"
};

// The aspect class of rendering effects (haze).
class CRenderingEffect : public CAspect {
  MD_DECLARE_CLASS(CRenderingEffect)
public:
};

enum RenderingEffectFamily : INDEX {
  REF_DUMMY = 1,
};
MD_DECLARE_ENUM(RenderingEffectFamily);

// Tests the running ray query against a box in the renderable's own space (through its absolute
// placement); TRUE when the box became the best hit. FALSE when no query runs.
BOOL renTestRayAgainstBox(CRenderable *pre, const Box3f &boxLocal);

// Whether the owner entity lets the renderable be drawn now (TRUE without an owner).
BOOL renIsShownByOwner(CRenderable *pre);
// Prepares the renderable unless it is invisible, or its owner hides it (ASF_CONDITIONAL_VISIBILITY).
void renPrepareRenderable(CRenderable *pre);
inline void renPrepareIfShown(CRenderable *pre) { renPrepareRenderable(pre); }
