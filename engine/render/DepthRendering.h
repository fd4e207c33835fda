#pragma once
// The two shaders that feed the software rasteriser instead of the screen, and the depth buffer they share
// with their callers. Callers force one of them (shaSetForcedShader) and let models draw as usual:
//
// - the inverse-rendering shader draws a model's triangles in the space of one of its UV maps (texture
//   coordinates as positions; normals and positions interpolated across them), so that the span routine the
//   caller set on the rasteriser lights the texels of a light map;
// - the depth-rendering shader draws a model's triangles into the depth buffer, cut out by the material's
//   alpha where the material asks for it: the shadow-caster pass uses it.
//
// Both draw with the off-screen pass matrices renPassViewMatrix and renPassProjectionMatrix
// (RenderGlobals.h). Main thread only: the shaders, the buffer and the matrices are unguarded globals.

#include "core/base/Matrix.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderArgs.h"

class CTexture;

class CInverseShaderArgsSWR : public CShaderArgs {
  MD_DECLARE_CLASS(CInverseShaderArgsSWR)
public:
  CShaderArgValUVMap sp_idUVMap; // the UV map drawn in; the empty identifier by default

  void Copy(const CShaderArgs &sa) override;
  CShaderArgs *Clone() const override;
};

// The arguments that callers of the inverse-rendering shader set their UV map in; null while the service
// is stopped.
extern CInverseShaderArgsSWR *renInverseShaderArgs;

// The depth buffer: width × height × views FLOATs (view after view), and the element count the block holds
// (at least that product).
extern FLOAT *ren_pfDepthBuffer;
extern INDEX ren_pixDepthBufferWidth;
extern INDEX ren_pixDepthBufferHeight;
extern INDEX ren_ctDepthBufferViews;
extern INDEX ren_ctDepthBufferElements;

// The most elements the depth buffer may hold (a 4096 × 4096 buffer of six views).
inline constexpr SQUAD REN_MAX_DEPTH_BUFFER_ELEMENTS = SQUAD(4096) * 4096 * 6;

// Sizes the buffer: a block that holds enough elements is kept (only the dimensions and the count change),
// otherwise it is reallocated. Callers clear it before use. A size that is not positive or holds more than
// the limit is refused with an error in the log: the buffer is then freed and the answer is FALSE.
BOOL renSetDepthBufferSize(INDEX pixWidth, INDEX pixHeight, INDEX ctViews);
// Every element becomes 1.0.
void renClearDepthBuffer();
// Frees the block and zeroes the dimensions and the count.
void renFreeDepthBuffer();

// Draws indexed triangles into the rasteriser's current depth target with the pass matrices and the given
// model matrix: depth-biased for the material's sidedness, cut out by the alpha texture sampled at the UVs
// when both are given. Triangles with an index beyond the vertex count are skipped.
void renRasteriseDepth(const Matrix34f &mModel, INDEX ctTriangles, INDEX ctVertices, const void *pIndices,
                       BOOL b16BitIndices, BOOL bSingleSided, const Vector3f *pvPositions, CTexture *ptexAlpha,
                       const FLOAT *pfUVs);

// Puts back, however a light-map pass ends, what the pass changes to draw a model through the inverse
// shader: the UV map of its arguments, the forced shader and the culling (back faces again).
class CLightMapPassRestore {
public:
  CLightMapPassRestore() = default;
  CLightMapPassRestore(const CLightMapPassRestore &) = delete;
  CLightMapPassRestore &operator=(const CLightMapPassRestore &) = delete;
  ~CLightMapPassRestore();
};

// The services "InverseRendering" and "DepthRendering" of the graphics group.
void renStartInverseRendering();
void renStopInverseRendering();
void renStartDepthRendering();
void renStopDepthRendering();

// The shaders' functions (Shader.h).
void renInverseShaderSetup(CShader *psh);
void renInverseShaderInit(CShader *psh);
void renInverseShaderGetState(CShaderArgs *psa, CShaderState &ss);
INDEX renInverseShaderRender(CShaderArgs *psa);
void renDepthShaderSetup(CShader *psh);
void renDepthShaderInit(CShader *psh);
void renDepthShaderGetState(CShaderArgs *psa, CShaderState &ss);
INDEX renDepthShaderRender(CShaderArgs *psa);
