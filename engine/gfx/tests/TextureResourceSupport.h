#pragma once
// What the texture-resource tests share: the metadata of the core and the engine registered once, the
// software renderer started for each test (textures in system memory, read back from the texture table), the
// texture settings put back afterwards, and pixel patterns.

#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureSettings.h"
#include "engine/gfx/swr/SoftwareRenderer.h"
#include "engine/gfx/tests/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// The core's types and the "Core" and "Engine" modules' registrations, as the core and engine mains make
// them (once per process).
inline void txtRegisterMetadata() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    return true;
  }();
  (void)s_bDone;
}

// The texture settings as a test found them.
class CTextureSettingsGuard {
public:
  CTextureSettingsGuard()
      : sg_aiSaved{tex_iFiltering, tex_iAnisotropy, tex_iQuality, lmp_iQuality, tex_iMaxSize,
                   lmp_iMaxSize,   tex_iBaseMip,    lmp_iBaseMip, lmp_bAllowAnisotropy, tex_bColorizeMipmaps},
        sg_fLODBias(tex_fLODBias), sg_eFilter(tex_eCurrentFilter) {}
  ~CTextureSettingsGuard() {
    INDEX *apiVariables[] = {&tex_iFiltering, &tex_iAnisotropy, &tex_iQuality, &lmp_iQuality,
                             &tex_iMaxSize,   &lmp_iMaxSize,    &tex_iBaseMip, &lmp_iBaseMip,
                             &lmp_bAllowAnisotropy, &tex_bColorizeMipmaps};
    for (size_t i = 0; i < sg_aiSaved.size(); i++) *apiVariables[i] = sg_aiSaved[i];
    tex_fLODBias = sg_fLODBias;
    tex_eCurrentFilter = sg_eFilter;
  }
  CTextureSettingsGuard(const CTextureSettingsGuard &) = delete;
  CTextureSettingsGuard &operator=(const CTextureSettingsGuard &) = delete;

private:
  std::vector<INDEX> sg_aiSaved;
  FLOAT sg_fLODBias;
  GfxTexFilter sg_eFilter;
};

// The software renderer runs for the test (no window: its textures need none). Textures a test makes must
// be gone before the renderer stops, so tests hold them in Ptrs inside the test body.
class CSoftwareRendererFixture : public ::testing::Test {
protected:
  void SetUp() override {
    txtRegisterMetadata();
    sfwFillFunctionTable();
    gfxResetState();
    PIX pixWidth = 0, pixHeight = 0;
    gfxInitialize(&pixWidth, &pixHeight, 32, 0, 0);
  }
  void TearDown() override {
    gfxFinalize();
    delete gfx_pgsMainSurface;
    gfx_pgsMainSurface = nullptr;
    gfxFreeTables();
  }

  // The record of a texture handle, or null.
  static const GfxTextureObject *Record(ULONG ulHandle) {
    const INDEX iRecord = gfxGetTextureRecord(ulHandle);
    if (iRecord < 0) return nullptr;
    const GfxTextureObject &to = gfx_atoTextures[iRecord];
    return to.to_pPixels != nullptr ? &to : nullptr;
  }
  // The records in use (a table keeps its first record when it is emptied).
  static INDEX UsedTextures() {
    INDEX ct = 0;
    for (INDEX i = 0; i < gfx_atoTextures.Count(); i++) ct += gfx_atoTextures[i].to_pPixels != nullptr;
    return ct;
  }
  static INDEX UsedBuffers() {
    INDEX ct = 0;
    for (INDEX i = 0; i < gfx_abrBuffers.Count(); i++) ct += gfx_abrBuffers[i].br_slSize != 0;
    return ct;
  }
  // The pixel (x, y) of an API texture's top level.
  static COLOR TexturePixel(ULONG ulHandle, PIX x, PIX y) {
    const GfxTextureObject *pto = Record(ulHandle);
    if (pto == nullptr) return 0xDEADBEEF;
    return static_cast<const COLOR *>(pto->to_pPixels)[y * pto->to_uwWidth + x];
  }

  CGfxStateGuard sr_sg;
  CTextureSettingsGuard sr_tsg;
};

// A picture whose every pixel tells its place: red the column, green the row, blue the face, opaque.
inline std::vector<COLOR> txtPattern(PIX pixWidth, PIX pixHeight, INDEX ctFaces = 1) {
  std::vector<COLOR> acol;
  for (INDEX iFace = 0; iFace < ctFaces; iFace++) {
    for (PIX y = 0; y < pixHeight; y++) {
      for (PIX x = 0; x < pixWidth; x++) {
        acol.push_back(0xFF000000UL | COLOR(x & 0xFF) << 16 | COLOR(y & 0xFF) << 8 | COLOR(iFace));
      }
    }
  }
  return acol;
}

// A new texture of that size and format with the pattern, held by a Ptr.
inline Ptr<CStaticTexture> txtMakeTexture(PIX pixWidth, PIX pixHeight, TexFormat txf, ULONG ulFlags) {
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  ptx->Create(pixWidth, pixHeight, txf, ulFlags);
  const std::vector<COLOR> acol = txtPattern(pixWidth, pixHeight, (ulFlags & TXF_CUBEMAP) ? 6 : 1);
  ptx->SetPixels(acol.data());
  return ptx;
}
