#pragma once
// The rendering domain of a world (CWorld::wo_prdRendering): the register of everything that can be drawn
// in it. It keeps every renderable, the high-priority renderables that a view prepares every frame, the root
// renderables that lie in no visibility group, and two grids over the ground plane: one of visibility
// groups and one of the other renderables. It also decides which visibility group holds each renderable
// (the smallest one whose box contains it) and keeps that current as renderables and groups move.
//
// The domain never deletes a renderable or a light: their owners do, and each one leaves the domain it
// entered when it is destroyed; a domain destroyed first tells its renderables and lights that they are in
// none. The world makes its
// domain through the maker that RenderingDomain.cpp installs. Main thread only.

#include "core/base/Box.h"
#include "core/base/DynamicContainer.h"
#include "core/base/Quaternion.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "engine/render/RenderableGrid.h"
#include "engine/render/ViewFrustum.h"

class CLightGrid;
class CLightSource;
class CRenderable;

// How far a renderable may stick out of a group's box and still count as inside it.
inline constexpr FLOAT REN_GROUP_TOLERANCE = 0.01f;
// How deep visibility groups may lie inside one another; a renderable is never put deeper, so that no walk
// down the groups runs away.
inline constexpr INDEX REN_MAX_GROUP_DEPTH = 64;

class CRenderingDomain {
  MD_DECLARE_STRUCT(CRenderingDomain)
public:
  // Empty lists and two empty grids over the default square.
  CRenderingDomain();
  // Deletes the grids; the renderables still listed are told that they are in no domain (not deleted).
  ~CRenderingDomain();
  CRenderingDomain(const CRenderingDomain &) = delete;
  CRenderingDomain &operator=(const CRenderingDomain &) = delete;

  // Enters a renderable: the high-priority list for ASF_HIGHPRIORITY, else a grid and the root list or a
  // group. A group entering takes in the renderables that lie inside it. Nothing happens for one that is in
  // a domain already.
  void AddRenderable(CRenderable *pre);
  // Takes a renderable out of every list, grid and group (the last element takes its place); a group gives
  // its members back to the root list or the next enclosing group. Nothing for one that is in no domain.
  void RemoveRenderable(CRenderable *pre);
  // Called after a renderable's absolute placement changed; brings its grid entry and group up to date from
  // its current placement (the placements passed are not consulted).
  void MoveRenderable(CRenderable *pre, const QuatVect *pqvNew, const QuatVect *pqvOld);

  // Chooses the group of a renderable: it stays in its group while the group contains it; otherwise the
  // group of the shortest box diagonal that contains it (of equal ones the first the grid finds), or none.
  void UpdateVisGroup(CRenderable *pre);
  // Chooses anew the group of every renderable around a group (and of the group's own members).
  void UpdateVisGroupsAround(CRenderable *pvg);
  // Into the group, or the root list without one.
  void AttachToGroup(CRenderable *pre, CRenderable *pvg);
  // Out of its group, or out of the root list.
  void DetachFromGroup(CRenderable *pre);

  // Enters a light: listed and in the light grid. Nothing for one that is in a domain already.
  void AddLight(CLightSource *pls);
  // Takes a light out of the list (the last element takes its place) and the grid. Nothing for one that is
  // in no domain.
  void RemoveLight(CLightSource *pls);
  // Called after a light's absolute placement changed; brings its grid entry up to date (the placements
  // passed are not consulted). A light the grid has dropped is entered again.
  void MoveLight(CLightSource *pls, const QuatVect *pqvNew, const QuatVect *pqvOld);
  // Appends every light whose grid rectangle the grid finds for the box; answers how many.
  INDEX GetLightsInBox(CDynamicContainer<CLightSource> &cliOut, const Box3f &box);

  // Sets the grids to that many levels over a square of that side (the world's grid settings).
  void ApplyGrid(INDEX ctLevels, FLOAT fWorldSize);

  CDynamicContainer<CRenderable> rd_creRenderables;      // every renderable in the domain
  CRenderableGrid *rd_prgVisGroups = nullptr;            // owned; the visibility groups
  CRenderableGrid *rd_prgRenderables = nullptr;          // owned; the others except high-priority ones
  CDynamicContainer<CRenderable> rd_creHiPriRenderables; // prepared first, every frame
  CDynamicContainer<CRenderable> rd_creRootRenderables;  // those in no visibility group
  CDynamicContainer<CLightSource> rd_cliLights;          // every light in the domain
  CLightGrid *rd_plgLightGrid = nullptr;                 // owned; the lights

private:
  // Query results, kept between calls and only emptied.
  CDynamicContainer<CRenderable> rd_creCandidates;
  CDynamicContainer<CRenderable> rd_creAround;
};

// The current world's domain; null without a current world or when it has none.
CRenderingDomain *renGetCurrentDomain();

// A renderable's local bounding box placed by its absolute placement.
COrientedBox renGetOrientedBox(CRenderable *pre);
// Whether box A holds box B, B sticking out along A's axes by no more than the tolerance.
BOOL renBoxContainsBox(const COrientedBox &obA, const COrientedBox &obB, FLOAT fTolerance);

// Draws every renderable of the current world whose box meets the frustum of the off-screen pass
// (renPassViewMatrix, renPassProjectionMatrix) into the bound depth target, with the depth shader forced.
void renRenderShadowCasters();
