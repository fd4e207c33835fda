#pragma once
// The part of a collision hull that bodies rely on: a hull is an aspect below a body, and it knows the body
// whose motion it belongs to. The collision subsystem builds hulls out; a body only hands itself to its
// hulls or takes itself back.

#include "engine/world/PlacementNode.h"

class CBody;

class CHull : public CAspect {
  MD_DECLARE_CLASS(CHull)
public:
  // Gives the hull and every hull below it a body (null for none).
  virtual void SetBody(CBody *pbo);

  CBody *hu_pboBody = nullptr; // "1"; null for a hull of static geometry
};

// Whether an aspect is a hull by its most-derived data type.
BOOL phyIsHull(const CAspect *pas);
// How many children an aspect has, each once: a sibling list that loops is counted once round and reported.
INDEX phyCountChildren(const CAspect *pas);
