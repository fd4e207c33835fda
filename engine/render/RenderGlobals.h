#pragma once
// The rendering module's globals that exist before the entry point: the memory of render commands, and the
// matrices and shaders of the off-screen passes. Each is built by a static initialiser and destroyed at exit
// in reverse order of construction. Main thread only.

#include "core/base/Matrix.h"
#include "core/base/Memory.h"
#include "core/base/StaticStackArray.h"
#include "core/resources/SmartObject.h"
#include "engine/render/RenderCommands.h"

class CShader;

// Command lists that views take during a frame. The pool holds the lists by pointer, so a list never moves
// while a view refers to it, however far the pool grows; the lists keep their storage across frames.
class CRenCmdListPool {
public:
  CRenCmdListPool() = default;
  CRenCmdListPool(const CRenCmdListPool &) = delete;
  CRenCmdListPool &operator=(const CRenCmdListPool &) = delete;
  ~CRenCmdListPool();

  // The next list, emptied: one taken in an earlier frame may still hold that frame's pointers.
  CRenCmdList *Take();
  // Every list is free again (the frame's views are gone).
  void Reclaim() { clp_apacmdLists.ssa_ctUsed = 0; }
  INDEX CountUsed() const { return clp_apacmdLists.ssa_ctUsed; }
  INDEX CountAllocated() const { return clp_apacmdLists.ssa_ctAllocated; }

  // The used count is that of the lists in use; the allocated entries beyond it are lists made before.
  CStaticStackArray<CRenCmdList *> clp_apacmdLists;
};

// Where every render command's memory comes from.
extern CStackAllocator renCommandAllocator;
extern CRenCmdListPool renCommandListPool;

// The view and projection of an off-screen pass (identity at start), set before the pass by whoever runs it.
extern Matrix34f renPassViewMatrix;
extern Matrix44f renPassProjectionMatrix;
// The shaders of inverse and depth rendering; null until their services make them.
extern Ptr<CShader> renInverseShader;
extern Ptr<CShader> renDepthShader;
