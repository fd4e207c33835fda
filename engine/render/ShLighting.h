#pragma once
// The lighting coefficient accumulator: nine coefficients per colour channel (bands 0 to 2, as irradiance)
// summarise the light arriving at a point from every direction. One set, the current set, is built at a
// time: clear it, add lights, ambient colours, other sets or whole environment cube maps, then copy it out.
//
// A set is nine Vector4f; x, y, z of each are red, green, blue; w is carried along but never computed. The
// basis of a unit direction (x, y, z) is 1, x, y, z, zx, zy, yx, 3z²−1, x²−y², and the weight constants are
// folded into the coefficients, so the irradiance for a normal n is just the sum of coefficient_i · Y_i(n).
//
// Colours enter as COLOR words (red bits 16-23, green 8-15, blue 0-7, each /255; alpha ignored). No
// operation allocates, fails or returns a value; the state is a single global used from one thread.

#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "engine/gfx/GfxFunctionTable.h"

class CTexture;

// The weight constants of the bands, with 16/17 folded in so that a white light seen head-on gives 1.
inline constexpr FLOAT SHC_K0 = 0.23529445f;
inline constexpr FLOAT SHC_K1 = 0.47058919f;
inline constexpr FLOAT SHC_K2 = 0.88235235f;
inline constexpr FLOAT SHC_K3 = 0.073529609f;
inline constexpr FLOAT SHC_K4 = 0.22058809f;

void shcClear();
void shcGet(Vector4f avSHC[9]);
// Adds the colour to coefficient 0, or for a dark light multiplies coefficient 0 by it.
void shcAddAmbient(COLOR col, BOOL bDarkLight);
void shcAddSet(const Vector4f avSHC[9]);
// Light from the direction vDir (pointing towards the light, taken as given). A dark light multiplies every
// coefficient by its colour whatever the direction. The zero direction adds nothing.
void shcAddDirectional(COLOR col, const Vector3f &vDir, BOOL bDarkLight);
void shcSubtractDirectional(COLOR col, const Vector3f &vDir);
// Projects a cube texture (six faces of its resident 32-bit copy) into the current set. A texture that is
// not a cube map is reported once per run and leaves the set unchanged.
void shcAddCubeMap(CTexture *ptex, FLOAT fScale);
// The projection on raw pixels: six faces one after another, each pixWidth x pixHeight texels followed,
// when bMipChains, by its lower levels. Content shorter than six faces (or an unusable size) is reported
// once per run and leaves the set unchanged; nothing past ctPixels is read.
void shcAddCubePixels(const COLOR *pcolPixels, SQUAD ctPixels, PIX pixWidth, PIX pixHeight, BOOL bMipChains,
                      FLOAT fScale);

// The irradiance of a set for a unit normal, per channel in x, y, z.
Vector3f shcEvaluate(const Vector4f avSHC[9], const Vector3f &vNormal);
