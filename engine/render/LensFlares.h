#pragma once
// Lens flares: the chain of glows a bright light throws across the view while it is not hidden. A flare
// configuration (a resource, "*.lfx") lists the parts, textured sprites placed on the line from the light
// through the centre of the view; a flare renderable at the light refers to a configuration and gives the
// colour, the distance fade and the size of the square whose visibility an occlusion query measures.
//
// Visibility runs one frame behind: the query issued while frame N is drawn is read while frame N + 1 is
// drawn, so a flare that comes into view draws from its second frame. Without occlusion queries no flare is
// ever drawn. Main thread only.

#include "core/base/StaticArray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"
#include "engine/gfx/Texture.h"
#include "engine/render/Culling.h"
#include "engine/render/Renderable.h"

enum FlareFlags : ULONG {
  FLF_FADEBYSIZE = 1,      // the part shrinks as it fades
  FLF_FADEBYINTENSITY = 2, // the part darkens as it fades
  FLF_FADEOFFCENTER = 4,   // the part fades as the light leaves the centre of the view
};
MD_DECLARE_ENUM(FlareFlags);

class CFlarePart {
  MD_DECLARE_STRUCT(CFlarePart)
public:
  Ptr<CTexture> fp_ptxTexture;
  COLOR fp_colColor = 0xFFFFFFFF;
  FLOAT fp_fOffset = 1.0f;             // 0 the centre of the view, 1 the light, below 0 beyond the centre
  FLOAT fp_fSizeOverScreen = 0.1f;     // half width as a share of the viewport's width
  FLOAT fp_fSizeXOverSizeY = 1.0f;     // divides the half width into the half height
  FLOAT fp_fLightAmplification = 1.0f; // multiplies the brightness of the light's colour
  FLOAT fp_fLightDesaturation = 0.5f;  // takes saturation away from it
  FLOAT fp_fFallOffFactor = 1.0f;      // scales the renderable's hot spot and fall-off
  FLOAT fp_fRotationFactor = 90.0f;    // degrees per unit of the light's horizontal place on the screen
  FlareFlags fp_ulFlags = FLF_FADEBYINTENSITY;

  // After loading: every value into its range (values that are no number to the range's low end), and a
  // part that fades in no way fades by intensity.
  void OnLoaded();
};

class CFlareConfiguration : public CResource {
  MD_DECLARE_CLASS(CFlareConfiguration)
public:
  CFlareConfiguration() = default;
  CFlareConfiguration(const CFlareConfiguration &) = delete;
  CFlareConfiguration &operator=(const CFlareConfiguration &) = delete;
  ~CFlareConfiguration() override = default;

  CStaticArray<CFlarePart> fc_afpParts; // in drawing order
};

class CFlareRenderable : public CRenderable {
  MD_DECLARE_CLASS(CFlareRenderable)
public:
  CFlareRenderable() = default;
  ~CFlareRenderable() override;

  Box3f &GetBoundingBox(Box3f &boxOut) override;
  void Prepare() override;
  void Render(CRenderableRenCmd *pcmd) override;
  // Flares are never picked.
  BOOL TestRay() override { return FALSE; }

  Ptr<CFlareConfiguration> re_pfcConfig;
  COLOR re_colColor = 0xFFFFFFFF; // the light's colour; its alpha scales the glare
  FLOAT re_fHotSpot = 100.0f;     // view distance of full strength
  FLOAT re_fFallOff = 160.0f;     // view distance where it has faded out; also the cull distance
  FLOAT re_fCoverage = 0.5f;      // half size of the measured square, in world units
  FLOAT re_fGlaring = 0.0f;       // full-screen glare, 0 to 1
};

// A flare's command: it remembers the view it was collected in, since flares of sub-views move to the
// outermost view and are drawn after its other commands.
class CFlareRenCmd : public CRenderableRenCmd {
public:
  void Execute() override;

  CViewRenCmd *frc_pvwCollected = nullptr;
};

void RenderLensFlares(CFlareRenCmd *pcmd);

// The glare the frame's flares add up, channel by channel, saturating; nothing here reads or clears it.
extern COLOR renFrameGlareColor;

void renRegisterFlareType();
void renUnregisterFlareType();
