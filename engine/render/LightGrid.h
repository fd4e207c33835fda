#pragma once
// The grid of a rendering domain's lights over the world's ground plane (X and Z): each light in it has an
// entry whose rectangle is the X and Z extent of its reach placed in the world, and ls_iEntry names that
// entry. The grid does not own the lights. Main thread only.

#include "core/base/Box.h"
#include "core/base/DynamicContainer.h"
#include "core/base/StaticStackArray.h"
#include "core/meta/ClassDeclaration.h"
#include "engine/model/GenericGrid2D.h"

class CLightSource;

// The light's reach (its GetBoundingBox) placed by its absolute placement, as an axis-aligned world box.
Box3f renGetLightWorldBox(CLightSource *pls);

class CLightGrid : public CGenericGrid2D {
  MD_DECLARE_CLASS_COMMON_(CLightGrid)
public:
  // An empty grid of the default levels over the default square.
  CLightGrid();
  // Forgets the lights (they are not deleted).
  ~CLightGrid() override;
  CDataType *mdGetDataType() const override { return md_pdtClassType; }

  // Enters the light with the rectangle of its world box and stores the new entry index in ls_iEntry
  // (whatever a file left there).
  void AddLight(CLightSource *pls);
  // Moves its entry to its current rectangle; enters it when it has none.
  void MoveLight(CLightSource *pls);
  // Takes its entry out and sets ls_iEntry to -1; nothing when it has none.
  void RemoveLight(CLightSource *pls);
  // Appends the light of every entry that the grid finds for the box's X and Z extent, in the grid's order,
  // and answers how many were appended.
  INDEX GetLightsInBox(CDynamicContainer<CLightSource> &cliOut, const Box3f &box);
  // Makes the grid anew with that many levels over a square of that side and enters its lights again.
  void Rebuild(INDEX ctLevels, FLOAT fWorldSize);

  // Slot i holds the light of entry i, null for a free entry.
  CDynamicContainer<CLightSource> lg_clsLights;

private:
  CStaticStackArray<INDEX> lg_aiFound; // query results, kept between calls
};
