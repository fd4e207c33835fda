#pragma once
// A grid of renderables over the world's ground plane (X and Z): each renderable in it has an entry whose
// rectangle is the X and Z extent of its world box, and re_iEntry names that entry. The domain keeps one for
// visibility groups and one for the other renderables. Main thread only.

#include "core/base/Box.h"
#include "core/base/DynamicContainer.h"
#include "core/meta/ClassDeclaration.h"
#include "engine/model/GenericGrid2D.h"

class CRenderable;

// The axis-aligned box around the renderable's local bounding box placed by its absolute placement.
Box3f renGetWorldBox(CRenderable *pre);
// Its grid rectangle: minimum X, minimum Z, maximum X, maximum Z.
Box2f renGetGridRectangle(const Box3f &boxWorld);

class CRenderableGrid : public CGenericGrid2D {
  MD_DECLARE_CLASS_COMMON_(CRenderableGrid)
public:
  CDataType *mdGetDataType() const override { return md_pdtClassType; }

  // Enters the renderable with the rectangle of its world box.
  void Add(CRenderable *pre);
  // Moves its entry to its current rectangle; enters it when it has none.
  void Move(CRenderable *pre);
  // Takes its entry out (nothing when it has none) and sets re_iEntry to -1.
  void Remove(CRenderable *pre);
  // Appends the renderable of every entry that the grid finds for the box's X and Z extent, in the grid's
  // order; free slots are passed over.
  void CollectInBox(CDynamicContainer<CRenderable> &creOut, const Box3f &box);
  // Makes the grid anew with that many levels over a square of that side and enters its renderables again.
  void Rebuild(INDEX ctLevels, FLOAT fWorldSize);

  // Slot i holds the renderable of entry i, null for a free entry.
  CDynamicContainer<CRenderable> rg_creRenderables;

private:
  CStaticStackArray<INDEX> rg_aiFound; // query results, kept between calls
};
