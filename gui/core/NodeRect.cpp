/*
 * Gives a node's rectangle value semantics over four coordinate objects on the heap: what comes in
 * is cloned, and each rectangle deletes its own clones. Assignment and the setters clone first and
 * delete afterwards, since the source may belong to the very rectangle being changed. The four
 * shared rectangles at the end are built on their first call and handed out by const reference.
 */
#include "gui/core/NodeRect.h"

#include "core/meta/Registration.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CGNodeRect, void, 1, MDO_CREATABLE)
  MD_MEMBER(px0, "1").Flags(SMF_OWNED)
  MD_MEMBER(py0, "2").Flags(SMF_OWNED)
  MD_MEMBER(px1, "3").Flags(SMF_OWNED)
  MD_MEMBER(py1, "4").Flags(SMF_OWNED)
MD_END_CLASS();

namespace {

// A null side stays null in the copy, so an incomplete rectangle can be copied too.
CGNodeCoord *CloneOrNull(const CGNodeCoord *pgnc) {
  return pgnc != nullptr ? pgnc->Clone() : nullptr;
}

// Takes the member by reference, so that it is null after the deletion and no later DeleteSides
// deletes the same coordinate twice.
void DeleteCoord(CGNodeCoord *&pgnc) {
  // Through the object's own class, so that its size leaves the statistics it was charged to.
  memDeleteObject(pgnc);
  pgnc = nullptr;
}

} // namespace

CGNodeRect::CGNodeRect(const CGNodeCoord &gncLeft, const CGNodeCoord &gncTop, const CGNodeCoord &gncRight,
                       const CGNodeCoord &gncBottom)
    : px0(gncLeft.Clone()), py0(gncTop.Clone()), px1(gncRight.Clone()), py1(gncBottom.Clone()) {}

CGNodeRect::CGNodeRect(SLONG slLeft, SLONG slTop, SLONG slRight, SLONG slBottom)
    : px0(memNew<CGNCFixed>(slLeft)), py0(memNew<CGNCFixed>(slTop)), px1(memNew<CGNCFixed>(slRight)),
      py1(memNew<CGNCFixed>(slBottom)) {}

CGNodeRect::CGNodeRect(const Box2l &box) : CGNodeRect(box.x0, box.y0, box.x1, box.y1) {}

CGNodeRect::CGNodeRect(const CGNodeRect &rc)
    : px0(CloneOrNull(rc.px0)), py0(CloneOrNull(rc.py0)), px1(CloneOrNull(rc.px1)), py1(CloneOrNull(rc.py1)) {}

CGNodeRect &CGNodeRect::operator=(const CGNodeRect &rc) {
  if (&rc == this) return *this;
  // Clones first: the other rectangle's sides may be linked to ours.
  CGNodeCoord *apgnc[4] = {CloneOrNull(rc.px0), CloneOrNull(rc.py0), CloneOrNull(rc.px1), CloneOrNull(rc.py1)};
  DeleteSides();
  px0 = apgnc[0];
  py0 = apgnc[1];
  px1 = apgnc[2];
  py1 = apgnc[3];
  return *this;
}

CGNodeRect::~CGNodeRect() {
  DeleteSides();
}

void CGNodeRect::DeleteSides() {
  DeleteCoord(px0);
  DeleteCoord(py0);
  DeleteCoord(px1);
  DeleteCoord(py1);
}

void CGNodeRect::SetLeft(const CGNodeCoord &gnc) {
  // Cloned before the deletion because the argument may be the current left side itself, as in
  // rc.SetLeft(*rc.px0); the other setters keep the same order.
  CGNodeCoord *pgnc = gnc.Clone();
  DeleteCoord(px0);
  px0 = pgnc;
}

void CGNodeRect::SetTop(const CGNodeCoord &gnc) {
  CGNodeCoord *pgnc = gnc.Clone();
  DeleteCoord(py0);
  py0 = pgnc;
}

void CGNodeRect::SetRight(const CGNodeCoord &gnc) {
  CGNodeCoord *pgnc = gnc.Clone();
  DeleteCoord(px1);
  px1 = pgnc;
}

void CGNodeRect::SetBottom(const CGNodeCoord &gnc) {
  CGNodeCoord *pgnc = gnc.Clone();
  DeleteCoord(py1);
  py1 = pgnc;
}

// Returns the owned coordinate, not a clone, so the pointer dies when that side is set or the
// rectangle is assigned to. Null may also mean a valid side that was never filled.
CGNodeCoord *CGNodeRect::GetSide(INDEX iSide) const {
  switch (iSide) {
  case GNS_LEFT: return px0;
  case GNS_TOP: return py0;
  case GNS_RIGHT: return px1;
  case GNS_BOTTOM: return py1;
  default: return nullptr;
  }
}

// Function-local statics, so that no start-up order matters; they live for the whole run.
const CGNodeRect &gnrFull() {
  // The temporaries may die at the end of this statement because the constructor keeps clones of
  // them.
  static const CGNodeRect rc(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0));
  return rc;
}
const CGNodeRect &gnrComposed() {
  static const CGNodeRect rc(CGNCComposed(0), CGNCComposed(0), CGNCComposed(0), CGNCComposed(0));
  return rc;
}
const CGNodeRect &gnrComposedCell() {
  static const CGNodeRect rc(CGNCComposed(1), CGNCFixed(0), CGNCComposed(1), CGNCGlued(0));
  return rc;
}
const CGNodeRect &gnrZero() {
  static const CGNodeRect rc(0, 0, 0, 0);
  return rc;
}
