#pragma once
// The editor's drawing of the templates of two-axis joints (wheel, turret): a small sphere at the joint, two
// crossed bars in the zero direction, the first range (about the frame's Y axis) as a green sector, the
// second (about its X axis) as a red one, and the yellow outline of the patch of directions that both allow,
// all on a sphere of radius 0.075, seen through everything.

#include "core/base/Quaternion.h"
#include "core/base/Types.h"

// Draws at a template's frame (the mechanism part's placement composed with the template's own) the two
// ranges given in degrees; only the sphere takes the colour. A range whose ends are not finite numbers leaves
// out what depends on it.
void phyRenderTwoLimitTemplate(const QuatVect &qvFrame, COLOR col, FLOAT fLo1, FLOAT fHi1, FLOAT fLo2, FLOAT fHi2);
