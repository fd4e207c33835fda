#pragma once
// Posing a flattened model tree (ModelEntryList.h): every model's bones from its animation queue, turned into
// skinning matrices in the instance's bone-matrix cache (reused when nothing changed since the last call at the
// same animation clock), and every model placed in world space.
//
//   PrecacheModelData(pmi, mPlacement, fDistance);   // flatten, pose, place
//   mdlFillBonePalette();                            // one skinning matrix per weight map
//   ... use the state ...
//   mdlEmptyRenderState();
//
// A skinning matrix maps a vertex of the rest pose to the current pose; matrix 0 (the root bone) is the
// identity. PrecacheModelDataForBone poses only the bones between the root and the bone asked for.

#include "core/base/Ident.h"
#include "core/base/Matrix.h"
#include "core/base/Types.h"

class CModelInstance;

void PrecacheModelData(CModelInstance *pmi, const Matrix34f &mPlacement, FLOAT fDistance);
void PrecacheModelDataForBone(CModelInstance *pmi, IDENT idBone, const Matrix34f &mPlacement, FLOAT fDistance);
// Poses one model entry's bones and evaluates its morph factors; all entries from 1 in order.
void mdlAnimateModel(INDEX iEntry);
void mdlAnimateAllModels();
// The skinning matrices of the cache in use, from the bone entries.
void mdlComputeBoneMatrices();
// Every model entry's placement (stretch included) from its parent's.
void mdlComputeModelPlacements();
// The bone's absolute matrix in its model's space; the identity (reported) for a bone the state lacks.
void mdlGetBoneAbsMatrix(INDEX iBone, Matrix34f &m);
// Reduces the bone list to the chain from the root bone to the bone.
void mdlReduceToBoneChain(INDEX iBone);
// One skinning matrix per weight-map entry; the identity for a weight map without a bone.
void mdlFillBonePalette();
