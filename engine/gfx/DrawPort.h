#pragma once
// Draw ports: rectangles of a canvas that drawing goes to. Every canvas owns one draw port over its whole
// area; painting derives a draw port for a smaller box from its parent's, begins it (push, select, pixel
// projection), draws in coordinates relative to its top-left corner, and pops:
//
//   CDrawPort dpChild = dpParent.GetSubDrawPort(boxChild);
//   gfuBeginDrawPort(&dpChild, TRUE);
//   ... draw ...
//   gfuPopDrawPort();
//
// A draw port is a plain value: copies are separate draw ports (the test whether a draw port is the current
// one compares addresses). The current draw port, its key and the stack belong to the main thread.

#include "core/base/Box.h"
#include "core/base/Matrix.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "engine/gfx/GfxFunctionTable.h"

class CDrawPort {
  MD_DECLARE_STRUCT(CDrawPort)
public:
  // No canvas, empty boxes.
  CDrawPort() = default;
  // The whole canvas: rectangle and clip box both (0, 0, width, height).
  explicit CDrawPort(CCanvas *pCanvas);
  CDrawPort(const CDrawPort &dp) = default;
  CDrawPort &operator=(const CDrawPort &dp) = default;
  // A current draw port stops being current (nothing is sent to the API).
  ~CDrawPort();

  // The CRC-32 of the fields, from which the front end tells whether the viewport must change.
  ULONG GetKey() const;
  // Intersects the clip box with a box in canvas pixels; a box wholly outside leaves a clip box of zero width
  // or height on the nearest edge.
  void ClipToBox(const Box2l &box);
  // The rectangle becomes the box grown to hold the clip box.
  void EncloseBox(const Box2l &box);
  // EncloseBox of a box given relative to the rectangle's top-left corner.
  void SetRelativeBox(const Box2l &box);
  // A draw port for a box relative to this one's origin (corners in any order), clipped to this clip box.
  CDrawPort GetSubDrawPort(const Box2l &box) const;

  PIX GetWidth() const { return dp_boxRect.GetWidth(); }
  PIX GetHeight() const { return dp_boxRect.GetHeight(); }

  CCanvas *dp_pCanvas = nullptr; // not owned; null in an empty draw port
  Box2l dp_boxRect;              // the full area in canvas pixels; may reach beyond the canvas
  Box2l dp_boxClip;              // the part that may be drawn; never inverted
};

// Ends a draw port that a script began: destroying it pops the draw-port stack once.
struct CScriptCurrentDrawPort {
  MD_DECLARE_STRUCT(CScriptCurrentDrawPort)
public:
  CScriptCurrentDrawPort() = default;
  CScriptCurrentDrawPort(const CScriptCurrentDrawPort &) = default;
  CScriptCurrentDrawPort &operator=(const CScriptCurrentDrawPort &) = default;
  ~CScriptCurrentDrawPort();
};

// Saves the current draw port with the model, view and projection matrices.
void gfuPushDrawPort();
// Restores the last saved draw port and its matrices; with nothing saved, selects no draw port.
void gfuPopDrawPort();
// Push, select the draw port, and with bOrtho the pixel projection.
void gfuBeginDrawPort(CDrawPort *pdp, BOOL bOrtho);
// A projection in pixels of the current draw port: (0, 0) its top-left corner, y growing downwards. Model and
// view become the identity. Nothing without a current draw port.
void gfuSetOrthoProjection();
// Entries on the draw-port stack (expected to be 0 between frames).
INDEX gfuGetDrawPortStackDepth();
