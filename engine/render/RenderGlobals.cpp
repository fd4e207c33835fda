/*
 * Defines the command memory, the pool of command lists and the off-screen pass state that
 * rendering shares.
 */
#include "engine/render/RenderGlobals.h"

#include "engine/render/Shader.h"

CStackAllocator renCommandAllocator;
CRenCmdListPool renCommandListPool;
Matrix34f renPassViewMatrix = Matrix34f::Identity();
Matrix44f renPassProjectionMatrix = Matrix44f::Identity();
Ptr<CShader> renInverseShader;
Ptr<CShader> renDepthShader;

CRenCmdListPool::~CRenCmdListPool() {
  CStaticStackArray<CRenCmdList *> &apacmd = clp_apacmdLists;
  // Walks the allocated slots, not the used ones, because Reclaim sets the used count to 0 while
  // the lists live on.
  for (INDEX i = 0; i < apacmd.ssa_ctAllocated; i++) {
    if (apacmd.ssa_pElements[i] != nullptr) memDelete(apacmd.ssa_pElements[i]);
  }
  apacmd.Clear();
}

CRenCmdList *CRenCmdListPool::Take() {
  CStaticStackArray<CRenCmdList *> &apacmd = clp_apacmdLists;
  if (apacmd.ssa_ctUsed == apacmd.ssa_ctAllocated) {
    const INDEX ctOld = apacmd.ssa_ctAllocated;
    apacmd.Resize(ctOld + apacmd.ssa_ctGrowStep);
    // Null marks a slot whose list is not made yet; Take creates it on first use and reuses it
    // afterwards.
    for (INDEX i = ctOld; i < apacmd.ssa_ctAllocated; i++) apacmd.ssa_pElements[i] = nullptr;
  }
  CRenCmdList *&pacmd = apacmd.ssa_pElements[apacmd.ssa_ctUsed++];
  if (pacmd == nullptr) pacmd = memNew<CRenCmdList>();
  pacmd->ssa_ctUsed = 0;
  return pacmd;
}
