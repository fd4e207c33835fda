#pragma once
// The rendering domain of a world (CWorld::wo_prdRendering): the register of everything that can be drawn
// in it. Here it keeps the list of all its renderables and the two lists that a view prepares, the
// high-priority renderables and the root renderables; the grids and the visibility-group assignment build
// on these lists. The world makes its domain through the maker that this file installs. Main thread only.

#include "core/base/DynamicContainer.h"
#include "core/base/Quaternion.h"
#include "core/base/Types.h"

class CRenderable;

class CRenderingDomain {
public:
  CRenderingDomain() = default;
  // The renderables still listed are told that they are in no domain any more (they are not deleted).
  ~CRenderingDomain();
  CRenderingDomain(const CRenderingDomain &) = delete;
  CRenderingDomain &operator=(const CRenderingDomain &) = delete;

  // Enters a renderable: the high-priority list for ASF_HIGHPRIORITY, else the root list. Nothing happens
  // for one that is in a domain already.
  void AddRenderable(CRenderable *pre);
  // Takes a renderable out of every list (the last element takes its place). Nothing happens for one that
  // is in no domain.
  void RemoveRenderable(CRenderable *pre);
  // Called after a renderable's absolute placement changed; the placements passed are not consulted.
  void MoveRenderable(CRenderable *pre, const QuatVect *pqvNew, const QuatVect *pqvOld);

  CDynamicContainer<CRenderable> rd_creRenderables;     // every renderable in the domain
  CDynamicContainer<CRenderable> rd_creHiPriRenderables; // prepared first, every frame
  CDynamicContainer<CRenderable> rd_creRootRenderables;  // those in no visibility group
};

// The current world's domain; null without a current world or when it has none.
CRenderingDomain *renGetCurrentDomain();
