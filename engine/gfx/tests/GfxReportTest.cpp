/*
 * Captures the lines that gfxInfo and texInfo print to the console and compares them with the
 * expected text, spaces included. A test sets capability and settings variables directly, starts a
 * CInfoLines to listen, runs the report and then looks at the collected lines. The fixture
 * supplies a known baseline and puts the changed variables back, while the function table stays
 * the dummy one with recorders. The tests at the end need no fixture: they check the names of
 * qualities and filters, and how settings and functions are declared to the console.
 */
#include "engine/gfx/GfxReport.h"

#include "core/base/Translate.h"
#include "core/meta/Registration.h"
#include "engine/gfx/GfxSettings.h"
#include "engine/gfx/TextureSettings.h"
#include "engine/gfx/tests/GfxLibraryFixture.h"
#include "engine/gfx/tests/GfxRecorder.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The models' skinning settings, which the report looks up by name.
INDEX mdl_bHardwareSkinning = 0;
INDEX mdl_iMaxWeightsPerVertex = 4;

} // namespace

// The two variables are registered under this module name, which the skinning test passes to
// mdRunRegistrations before it prints a report.
MD_MODULE("GfxReportTest");
MD_VARIABLE(mdl_bHardwareSkinning, 6);
MD_VARIABLE(mdl_iMaxWeightsPerVertex, 6);

namespace {

// The information lines printed while it lives, without their line ends.
class CInfoLines {
public:
  // The store is static and outlives the object, so it is emptied before listening starts. One
  // collector should live at a time: a second one would clear the lines of the first.
  CInfoLines() {
    Lines().clear();
    conAddListener(&OnLine, 0);
  }
  ~CInfoLines() { conRemoveListener(&OnLine, 0); }
  CInfoLines(const CInfoLines &) = delete;
  CInfoLines &operator=(const CInfoLines &) = delete;

  // Static because the console calls OnLine as a plain function, without an object to hold the
  // lines.
  static std::vector<std::string> &Lines() {
    static std::vector<std::string> s_astr;
    return s_astr;
  }
  // The whole line must match, leading spaces included, so a change of column width in the report
  // fails the test.
  static bool Has(const std::string &strLine) {
    for (const std::string &str : Lines()) {
      if (str == strLine) return true;
    }
    return false;
  }

private:
  // Runs for each printed line and fetches the line just added, as number 0. Lines of other levels
  // are dropped, so warnings or errors don't disturb the comparison.
  static void OnLine(ULONG) {
    ULONG ulLevel = CMT_NONE;
    CString strLine;
    conGetLine(0, &ulLevel, &strLine);
    if (ulLevel != CMT_INFO) return;
    std::string str = strLine.ConstData();
    // Takes off one line end at most. A blank line arrives as "\n" and is kept as an empty string,
    // which the expected lists count as a line of its own.
    if (!str.empty() && str.back() == '\n') str.pop_back();
    Lines().push_back(str);
  }
};

// Gives the test textures a pixel pointer that isn't null, which tells them from the free records
// the reports skip.
int g_iDummyPixels = 0;

// A texture of the texture table, as an API fills it.
GfxTextureObject Texture(PIX pixWidth, PIX pixHeight, GfxColorFormat eFormat, UBYTE ubFlags = 0) {
  GfxTextureObject to;
  to.to_pPixels = &g_iDummyPixels;
  to.to_uwWidth = UWORD(pixWidth);
  to.to_uwHeight = UWORD(pixHeight);
  to.to_uwDepth = 1;
  to.to_ubFormat = UBYTE(eFormat);
  to.to_ubFlags = ubFlags;
  return to;
}

// Each test starts from a software renderer's capabilities and default settings in an 800 x 600 window.
class GfxReportTest : public GfxRecorderFixture {
protected:
  // The base SetUp comes first, since it selects the dummy API and clears the flags, and Baseline
  // then overrides the API number. Just the variables say "software renderer"; the function table
  // is still the dummy's.
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    // Owned by the fixture and deleted in TearDown. It supplies the 800 x 600 of the window line.
    gfx_pwcMainCanvas = new CWindowCanvas(nullptr, nullptr, 800, 600);
    Baseline();
  }

  // The capabilities and settings every test starts from; empty tables.
  static void Baseline() {
    // The case loop calls Baseline again before each case, so records pushed by one case must go
    // here. Otherwise the pixel program of the "programs" case would still be there for "pixel
    // programs", which expects 1.
    gfxFreeTables();
    gfx_iCurrentAPI = GFX_API_SWR;
    gfx_iCurrentDevice = 0;
    gfx_ulAPIFlags = 0;
    // Filled for all three APIs because cases switch gfx_iCurrentAPI after this, and the report
    // then reads the device of the API chosen.
    for (GfxAPI eAPI : {GFX_API_OGL, GFX_API_D3D, GFX_API_SWR}) {
      GfxDeviceInfo &di = gfx_aaiAPIs[eAPI].ai_adiDevices[0];
      di.di_strVendor = "Vostrel";
      di.di_strRenderer = "Software";
      di.di_strVersion = "0.21";
    }
    gfx_ctTextureUnits = 4;
    gfx_iMaxAnisotropy = 1;
    gfx_fLODBiasRange = 0.0f;
    gfx_iMaxTextureSize = 4096;
    gfx_iMaxVolumeTextureSize = 1;
    gfx_fMaxPointSize = 63.0f;
    gfx_fMaxLineWidth = 63.0f;
    gfx_ctAntiAliasingSamples = 1;
    // Versions are held as major times ten plus minor: 11 is printed as 1.1 and 30 as 3.0.
    gfx_iVertexProgramVersion = 11;
    gfx_iPixelProgramVersion = 11;
    gfx_iPixelProgramVersionInUse = 11;
    // Sizes are powers of two: 11 stands for 2048. Textures and lightmaps get the same values,
    // because the report adds a "for lightmaps" part when the two sizes differ.
    tex_iMaxSize = lmp_iMaxSize = 11;
    tex_iBaseMip = lmp_iBaseMip = 0;
    tex_iQuality = lmp_iQuality = 0;
    tex_iFiltering = 22;
    tex_iAnisotropy = 1;
    tex_fLODBias = 0.0f;
    gfx_iWaitVSyncs = 0;
    gfx_iFinish = 0;
    gfx_fSubPixelPrecision = 1.0f;
    d3d_bForcePixelProgramPartialPrecision = FALSE;
    ogl_bForcePixelProgramPartialPrecision = FALSE;
    gfx_bNoStaticGeometry = FALSE;
    mdl_bHardwareSkinning = 0;
  }

  // The buffers must be deleted before the base TearDown, which frees the tables and puts the real
  // function table back. The saved values return later still, when the fixture's members are
  // destroyed.
  void TearDown() override {
    delete gfx_pwcMainCanvas;
    for (ULONG ulBuffer : grt_aulBuffers)
      gfxDeleteVertexBuffer(ulBuffer);
    GfxRecorderFixture::TearDown();
  }

  // Both kinds go into one list, as TearDown deletes them with the same call.
  void Buffer(SLONG slSize, BOOL bIndices) {
    grt_aulBuffers.push_back(bIndices ? gfxCreateIndexBuffer(slSize, GFX_SYSTEM, GFX_UWORD, nullptr)
                                      : gfxCreateVertexBuffer(slSize, GFX_SYSTEM, nullptr));
  }

  // The values the test changes are put back afterwards.
  CSavedValue<GfxAPI> grt_svAPI{gfx_iCurrentAPI};
  // These members are built with the fixture, before SetUp runs, so they hold the values from
  // before Baseline. A variable that a new test changes needs an entry here, unless the base
  // fixture or Baseline already takes care of it.
  CSavedValue<INDEX> grt_sv1{gfx_ctTextureUnits}, grt_sv2{gfx_iMaxAnisotropy}, grt_sv3{gfx_iMaxTextureSize},
      grt_sv4{gfx_iMaxVolumeTextureSize}, grt_sv5{gfx_ctAntiAliasingSamples},
      grt_sv6{gfx_iVertexProgramVersion}, grt_sv7{gfx_iPixelProgramVersion},
      grt_sv8{gfx_iPixelProgramVersionInUse}, grt_sv9{tex_iMaxSize}, grt_sv10{lmp_iMaxSize},
      grt_sv11{tex_iBaseMip}, grt_sv12{lmp_iBaseMip}, grt_sv13{tex_iQuality}, grt_sv14{lmp_iQuality},
      grt_sv15{tex_iFiltering}, grt_sv16{tex_iAnisotropy}, grt_sv17{gfx_iWaitVSyncs}, grt_sv18{gfx_iFinish},
      grt_sv19{d3d_bForcePixelProgramPartialPrecision}, grt_sv20{ogl_bForcePixelProgramPartialPrecision},
      grt_sv21{gfx_bNoStaticGeometry};
  CSavedValue<FLOAT> grt_svf1{gfx_fLODBiasRange}, grt_svf2{gfx_fMaxPointSize}, grt_svf3{gfx_fMaxLineWidth},
      grt_svf4{tex_fLODBias}, grt_svf5{gfx_fSubPixelPrecision};
  CSavedValue<GfxTexFilter> grt_svFilter{tex_eCurrentFilter};
  CSavedValue<CWindowCanvas *> grt_svMain{gfx_pwcMainCanvas};
  std::vector<ULONG> grt_aulBuffers;
};

// The complete list is compared, so a line added, lost, moved or padded differently fails. A new
// line in the report has to be entered here as well.
TEST_F(GfxReportTest, TheWholeReportOfASoftwareRenderer) {
  CInfoLines il;
  gfxInfo();
  const std::vector<std::string> astrExpected = {
      "",
      "      Window: 800 x 600",
      "Graphics API: Software Renderer",
      "      Vendor: Vostrel",
      "    Renderer: Software",
      "     Version: 0.21",
      "",
      "Textures...",
      "  Texture mapping units: 4",
      "  Anisotropic filtering: not supported",
      "         LOD bias range: not supported",
      "    Non-power-of-2 size: conditionally supported",
      "    Texture compression: not supported",
      "         Max dimensions:",
      "          2D & cube-map: 4096x4096",
      "            volume maps:    1x   1x   1",
      "",
      "Texture settings...",
      "      Max size: 2048 x 2048",
      "       Quality: Optimal",
      "     Filtering: Trilinear (22)",
      "    Anisotropy: none",
      "      LOD bias: none",
      "",
      "Texture objects... ",
      "    Compressed:    0 (    0 MB in     0 Mpix)",
      "  Uncompressed:    0 (    0 MB in     0 Mpix)",
      "",
      "Misc...",
      "  Max point size: 63",
      "  Max line width: 63",
      "  Wait for VSync: no",
      "    Wait for GPU: disabled",
      " Occlusion query: not supported",
      "     Event query: not supported",
      "   Anti-aliasing: disabled",
      "      Sub-pixels: 1.0",
      "Shaders...",
      "  Vertex program version: 1.1",
      "   Pixel program version: 1.1",
      " Pixel program precision: low",
      " Vertex programs created: 0",
      "  Pixel programs created: 0",
      "",
      "Geometry...",
      "   GPU video memory usage: not supported",
      "  GPU (hardware) skinning: disabled",
      "   Vertex buffers created:   0 (   0 MB)",
      "    Index buffers created:   0 (   0 MB)",
      "",
  };
  EXPECT_EQ(CInfoLines::Lines(), astrExpected);
}

// Each case changes a few variables on top of the baseline and looks for one line; the rest of
// that report is ignored.
TEST_F(GfxReportTest, LinesFollowTheCapabilitiesAndSettings) {
  struct Case {
    const char *strName;
    std::function<void()> pfSetup;
    const char *strLine;
  };
  const Case cases[] = {
      {"full screen", [] { gfx_ulAPIFlags = GFX_FULLSCREEN; }, "  Resolution: 800 x 600"},
      {"OpenGL", [] { gfx_iCurrentAPI = GFX_API_OGL; }, "Graphics API: OpenGL"},
      {"Direct3D", [] { gfx_iCurrentAPI = GFX_API_D3D; }, "Graphics API: Direct3D"},
      {"anisotropy", [] { gfx_iMaxAnisotropy = 16; }, "  Anisotropic filtering: 16 degrees supported"},
      {"LOD bias range", [] { gfx_fLODBiasRange = 4.0f; }, "         LOD bias range: +/-4.0 mips"},
      {"any size", [] { gfx_ulAPIFlags = 1UL << 3; }, "    Non-power-of-2 size: fully supported"},
      {"compression", [] { gfx_ulAPIFlags = 1UL << 4; }, "    Texture compression: supported"},
      {"compression, Direct3D",
       [] {
         // The same flag as in the case before, but under Direct3D the line also names the format.
         gfx_iCurrentAPI = GFX_API_D3D;
         gfx_ulAPIFlags = 1UL << 4;
       },
       "    Texture compression: supported (DXTC)"},
      {"compression, OpenGL with S3TC",
       [] {
         gfx_iCurrentAPI = GFX_API_OGL;
         gfx_ulAPIFlags = (1UL << 4) | (1UL << 22);
       },
       "    Texture compression: supported (S3TC)"},
      {"volume maps", [] { gfx_iMaxVolumeTextureSize = 256; }, "            volume maps:  256x 256x 256"},
      {"max size beyond the range", [] { tex_iMaxSize = 20; },
       "      Max size: 32768 x 32768 (2048 x 2048 for lightmaps)"},
      {"base mip", [] { tex_iBaseMip = 1; }, "      Max size: 1024 x 1024 (2048 x 2048 for lightmaps)"},
      {"quality", [] { tex_iQuality = 1; }, "       Quality: 16-bits"},
      {"quality beyond the range", [] { tex_iQuality = 9; }, "       Quality: Compressed"},
      {"filtering", [] { tex_iFiltering = 121; }, "     Filtering: nearest-bilinear-nearest (121)"},
      {"no filtering", [] { tex_iFiltering = 0; }, "     Filtering: Point-sampling (10)"},
      {"anisotropy setting",
       [] {
         // The limit is raised along with the setting, since the baseline's limit of 1 is below
         // the 8 degrees asked for.
         gfx_iMaxAnisotropy = 16;
         tex_iAnisotropy = 8;
       },
       "    Anisotropy: 8 degrees"},
      {"LOD bias setting",
       [] {
         // The baseline has no bias range at all, so the range must be opened before a bias of 0.5
         // fits in it.
         gfx_fLODBiasRange = 4.0f;
         tex_fLODBias = 0.5f;
       },
       "      LOD bias: 0.50"},
      {"texture objects",
       [] {
         // Of these three records one counts as uncompressed. This one is compressed and belongs
         // to the other line, and the last is free. That leaves 1024 x 1024 pixels of 4 bytes: 4.0
         // MB and 1.0 Mpix.
         gfx_atoTextures.Push(Texture(2048, 2048, GFX_RGBc));
         gfx_atoTextures.Push(Texture(1024, 1024, GFX_RGBA8));
         gfx_atoTextures.Push(GfxTextureObject());
       },
       "  Uncompressed:    1 (  4.0 MB in   1.0 Mpix)"},
      {"compressed texture objects", [] { gfx_atoTextures.Push(Texture(2048, 2048, GFX_RGBc)); },
       "    Compressed:    1 (  2.0 MB in   4.0 Mpix)"},
      {"vsync", [] { gfx_iWaitVSyncs = 1; }, "  Wait for VSync: yes"},
      {"finish 1", [] { gfx_iFinish = 1; }, "    Wait for GPU: before rendering"},
      {"finish 2", [] { gfx_iFinish = 2; }, "    Wait for GPU: after swap"},
      {"finish 3", [] { gfx_iFinish = 3; }, "    Wait for GPU: before swap"},
      {"occlusion queries", [] { gfx_ulAPIFlags = GFX_OCCLUSION_QUERIES; }, " Occlusion query: supported"},
      {"event queries", [] { gfx_ulAPIFlags = GFX_EVENT_QUERIES; }, "     Event query: supported"},
      {"anti-aliasing", [] { gfx_ctAntiAliasingSamples = 4; }, "   Anti-aliasing: enabled (4 samples)"},
      {"sub-pixels", [] { gfx_fSubPixelPrecision = 0.5f; }, "      Sub-pixels: 0.5"},
      {"software vertex programs",
       [] {
         // Direct3D without the hardware flag gets the "(software)" suffix. The software renderer
         // of the baseline lacks the flag too, yet prints its version without a suffix.
         gfx_iCurrentAPI = GFX_API_D3D;
         gfx_iVertexProgramVersion = 30;
       },
       "  Vertex program version: 3.0 (software)"},
      {"hardware vertex programs",
       [] {
         gfx_iCurrentAPI = GFX_API_D3D;
         gfx_ulAPIFlags = GFX_HW_VERTEX_PROCESSING;
         gfx_iVertexProgramVersion = 30;
       },
       "  Vertex program version: 3.0"},
      {"pixel programs in use",
       [] {
         // The suffix appears when the version in use differs from the one supported: 20 and 14
         // print as 2.0 and 1.4.
         gfx_iCurrentAPI = GFX_API_D3D;
         gfx_iPixelProgramVersion = 20;
         gfx_iPixelProgramVersionInUse = 14;
       },
       "   Pixel program version: 2.0 (using 1.4)"},
      {"pixel programs, Direct3D 1.4",
       [] {
         // Under Direct3D the version decides: 14 gives "fixed", while 20 gives "optimal" unless
         // partial precision is forced.
         gfx_iCurrentAPI = GFX_API_D3D;
         gfx_iPixelProgramVersion = 14;
       },
       " Pixel program precision: fixed"},
      {"pixel programs, Direct3D forced partial",
       [] {
         gfx_iCurrentAPI = GFX_API_D3D;
         gfx_iPixelProgramVersion = 20;
         d3d_bForcePixelProgramPartialPrecision = TRUE;
       },
       " Pixel program precision: partial"},
      {"pixel programs, Direct3D 2.0",
       [] {
         gfx_iCurrentAPI = GFX_API_D3D;
         gfx_iPixelProgramVersion = 20;
       },
       " Pixel program precision: optimal"},
      {"pixel programs, OpenGL forced partial",
       [] {
         // OpenGL needs both the capability flag and the setting for "partial"; the next case
         // leaves out the flag and gets "optimal".
         gfx_iCurrentAPI = GFX_API_OGL;
         gfx_ulAPIFlags = GFX_PARTIAL_PRECISION;
         ogl_bForcePixelProgramPartialPrecision = TRUE;
       },
       " Pixel program precision: partial"},
      {"pixel programs, OpenGL forced without support",
       [] {
         gfx_iCurrentAPI = GFX_API_OGL;
         ogl_bForcePixelProgramPartialPrecision = TRUE;
       },
       " Pixel program precision: optimal"},
      {"programs",
       [] {
         // The record that starts with 0 is free and isn't counted, and the one with the pixel
         // flag belongs to the other line. Objects 1 and 2 remain, so the count is 2.
         gfx_aprPrograms.Push({1, 0, 0});
         gfx_aprPrograms.Push({0, 0, 0});
         gfx_aprPrograms.Push({2, 0, 0});
         gfx_aprPrograms.Push({3, 0, GFX_PROGRAM_PIXEL});
       },
       " Vertex programs created: 2"},
      {"pixel programs",
       [] {
         gfx_aprPrograms.Push({3, 0, GFX_PROGRAM_PIXEL});
       },
       "  Pixel programs created: 1"},
      {"static geometry",
       [] {
         gfx_iCurrentAPI = GFX_API_OGL;
         gfx_ulAPIFlags = GFX_OGL_GEOMETRY_IN_VRAM;
       },
       "   GPU video memory usage: enabled"},
      {"static geometry off",
       [] {
         // The capability is there, but gfx_bNoStaticGeometry overrides it, giving "disabled" and
         // not "not supported".
         gfx_iCurrentAPI = GFX_API_D3D;
         gfx_ulAPIFlags = GFX_D3D_GEOMETRY_IN_VRAM;
         gfx_bNoStaticGeometry = TRUE;
       },
       "   GPU video memory usage: disabled"},
      {"skinning without hardware vertex processing", [] { gfx_iCurrentAPI = GFX_API_D3D; },
       "  GPU (hardware) skinning: not supported"},
  };
  // The order matters: Baseline wipes the previous case, the setup runs on top of it, and a new
  // CInfoLines drops the previous report's lines before the next is printed.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    Baseline();
    c.pfSetup();
    CInfoLines il;
    gfxInfo();
    EXPECT_TRUE(CInfoLines::Has(c.strLine)) << "missing: \"" << c.strLine << "\"";
  }
}

// Printing the report also writes to the settings. Sizes are held to 5..15, so 20 becomes 15
// (32768) and 2 becomes 5 (32); qualities are held to 0..3, so 9 becomes 3 and -1 becomes 0.
TEST_F(GfxReportTest, SettingsOutOfRangeAreStoredBackHeldToIt) {
  tex_iMaxSize = 20;
  lmp_iMaxSize = 2;
  tex_iQuality = 9;
  lmp_iQuality = -1;
  CInfoLines il;
  gfxInfo();
  EXPECT_EQ(tex_iMaxSize, 15);
  EXPECT_EQ(lmp_iMaxSize, 5);
  EXPECT_EQ(tex_iQuality, 3);
  EXPECT_EQ(lmp_iQuality, 0);
}

// The two vertex buffers add up to 1572864 bytes, which divided by 1048576 is 1.5 MB. The index
// buffer's 2097152 bytes are 2.0 MB and must not enter the first sum.
TEST_F(GfxReportTest, BuffersAreCountedByKind) {
  Buffer(1048576, FALSE);
  Buffer(524288, FALSE);
  Buffer(2097152, TRUE);
  CInfoLines il;
  gfxInfo();
  EXPECT_TRUE(CInfoLines::Has("   Vertex buffers created:   2 ( 1.5 MB)"));
  EXPECT_TRUE(CInfoLines::Has("    Index buffers created:   1 ( 2.0 MB)"));
}

// The report finds these variables by name, so their registrations have to run first. The last two
// cases check the plural: 4 weights, but 1 weight.
TEST_F(GfxReportTest, SkinningIsReadFromTheModelsSettings) {
  mdRunRegistrations("GfxReportTest");
  struct Case {
    INDEX iSkinning;
    INDEX ctWeights;
    const char *strLine;
  };
  const Case cases[] = {
      {0, 4, "  GPU (hardware) skinning: disabled"},
      {1, 4, "  GPU (hardware) skinning: enabled (4 weights)"},
      {1, 1, "  GPU (hardware) skinning: enabled (1 weight)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strLine);
    mdl_bHardwareSkinning = c.iSkinning;
    mdl_iMaxWeightsPerVertex = c.ctWeights;
    CInfoLines il;
    gfxInfo();
    EXPECT_TRUE(CInfoLines::Has(c.strLine));
  }
  // The fixture keeps no saved value for this variable, so it is put back by hand.
  mdl_bHardwareSkinning = 0;
}

TEST_F(GfxReportTest, WithoutAnAPIOnlyTheDummyLineIsPrinted) {
  gfx_iCurrentAPI = GFX_API_NULL;
  {
    // The block ends this listener before the next CInfoLines clears the store and adds the same
    // function again.
    CInfoLines il;
    gfxInfo();
    EXPECT_EQ(CInfoLines::Lines(), (std::vector<std::string>{"", "Using dummy GfxWrapper.", ""}));
  }
  // With a translation of its key.
  const FTranslationLookup pfSaved = strSetTranslationHook([](const char *strKey,
                                                              INDEX ctBytes) -> const char * {
    const char *strWanted = "ETRSGFXLibrary.UsingDummyWrapper";
    // The key comes with its length, so the length is compared first and then just that many
    // characters. Null for other keys means this hook has no translation for them.
    if (ctBytes != INDEX(std::strlen(strWanted)) || std::strncmp(strKey, strWanted, size_t(ctBytes)) != 0) {
      return nullptr;
    }
    return "Attrappe.\n";
  });
  {
    CInfoLines il;
    gfxInfo();
    // The translation replaces the entire text, so the blank lines around the default message are
    // gone too.
    EXPECT_EQ(CInfoLines::Lines(), (std::vector<std::string>{"Attrappe."}));
  }
  // EXPECT_EQ doesn't leave the test on a mismatch, so the earlier hook is put back even then.
  strSetTranslationHook(pfSaved);
}

// 512 x 256 (2^17 pixels) is in the "<=256" class: 17 / 2 - 8 = 0; 1024 x 512 (2^19) in "512"; 1024 x 1024 in
// "1024"; 2048 x 2048 in ">=2048". Megabytes are bytes / 2^20, megapixels 32-bit pixels / 2^20.
TEST_F(GfxReportTest, TheTextureCensusByKindDimensionAndFormat) {
  gfx_atoTextures.Push(Texture(512, 256, GFX_RGBA8));                   // 0.5 MB, 0.125 Mpix
  // RGB8 is counted at four bytes a pixel: 524288 pixels make 2 MB, not 1.5.
  gfx_atoTextures.Push(Texture(1024, 512, GFX_RGB8));                   // 2 MB, 0.5 Mpix
  gfx_atoTextures.Push(Texture(256, 256, GFX_RGBA8, GFX_TEXF_CUBEMAP)); // 6 faces: 1.5 MB, 0.375 Mpix
  gfx_atoTextures.Push(GfxTextureObject());                             // a free record
  gfx_atoTextures.Push(Texture(2048, 2048, GFX_RGBc));                  // half a byte a pixel: 2 MB, 4 Mpix
  gfx_atoTextures.Push(Texture(1024, 1024, GFX_RGB5A1));                // 2 MB, 1 Mpix, not listed
  CInfoLines il;
  texInfo();
  // The groups count the same five textures in different ways. By dimension, the cube map joins
  // the 512 x 256 texture in the lowest class: 0.5 + 1.5 = 2.0 MB. By format the counts add up to
  // 4, because RGB5A1 has no line there. The 2D pixels are 0.125 + 0.5 + 4 + 1 = 5.625, printed as
  // 5.6.
  const std::vector<std::string> astrExpected = {
      "",
      "Textures report...",
      "     2D:    4 (  6.5 MB,   5.6 Mpix)",
      "  Cubes:    1 (  1.5 MB,   0.4 Mpix)",
      "(by dimension)",
      "  <=256:    2 (  2.0 MB,   0.5 Mpix)",
      "    512:    1 (  2.0 MB,   0.5 Mpix)",
      "   1024:    1 (  2.0 MB,   1.0 Mpix)",
      " >=2048:    1 (  2.0 MB,   4.0 Mpix)",
      "(by format)",
      "  32b-O:    1 (  2.0 MB)",
      "  32b-T:    2 (  2.0 MB)",
      "  16b-O:    0 (    0 MB)",
      "  16b-T:    0 (    0 MB)",
      " 16b-gT:    0 (    0 MB)",
      "  8b-gO:    0 (    0 MB)",
      "  8b-gA:    0 (    0 MB)",
      "  4b-cO:    1 (  2.0 MB)",
      "  8b-cT:    0 (    0 MB)",
      "  8b-cA:    0 (    0 MB)",
      "",
  };
  EXPECT_EQ(CInfoLines::Lines(), astrExpected);
}

// Numbers outside the range are allowed: a quality below 0 or above 3 is "Unknown", while a filter
// past the last one gives an empty name.
TEST(GfxReportNames, QualityAndFilterNames) {
  struct Case {
    INDEX iQuality;
    const char *strName;
  };
  const Case cases[] = {{0, "Optimal"},    {1, "16-bits"}, {2, "32-bits"},
                        {3, "Compressed"}, {4, "Unknown"}, {-1, "Unknown"}};
  for (const Case &c : cases)
    EXPECT_STREQ(texGetQualityName(c.iQuality).ConstData(), c.strName);
  EXPECT_STREQ(gfxGetTextureFilterName(GFX_NEAREST_NEAREST_NONE).ConstData(), "Point-sampling");
  EXPECT_STREQ(gfxGetTextureFilterName(GFX_BILINEAR_NEAREST_LINEAR).ConstData(), "Sharpen trilinear");
  EXPECT_STREQ(gfxGetTextureFilterName(GFX_TRILINEAR).ConstData(), "Trilinear");
  EXPECT_STREQ(gfxGetTextureFilterName(GFX_TEXFILTER_MAX + 1).ConstData(), "");
}

// The graphics library's settings are declared to the console with their types, flags and short names.
TEST(GfxSettingsDeclarations, VariablesAndFunctionsAreDeclared) {
  // The lookups below find nothing until the registrations of these modules have run, so this test
  // runs them itself and doesn't depend on an earlier one.
  mdRunRegistrations("Core");
  mdRunRegistrations("Engine");
  struct Case {
    const char *strName;
    const char *strType;
    ULONG ulFlags;
    const char *strAlias;
  };
  const Case cases[] = {
      {"gfx_iAPI", "INDEX", 6, "gfxapi"},
      {"gfx_bFullScreen", "BOOL", 6, "fullscreen"},
      {"gfx_pixResWidth", "PIX", 6, "width"},
      {"gfx_pixWinHeight", "PIX", 6, "winheight"},
      {"gfx_iMaxFPSInactive", "INDEX", 6, "maxfpsinactive"},
      {"gfx_ubAllowTextureUnits", "UBYTE", 2, ""},
      {"gfx_bNoAlphaBlending", "BOOL", 2, ""},
      {"gfx_fSubPixelPrecision", "FLOAT", 6, ""},
      {"gfx_iFinish", "INDEX", 6, ""},
      {"gfx_ctMaxOcclusionQueries", "INDEX", 6, ""},
      {"d3d_bReferenceRasterizer", "BOOL", 2, ""},
      {"efx_iLensFlareQuality", "BOOL", 6, ""},
      {"gfx_bRenderParticles", "BOOL", 2, "Render particles"},
      {"gfx_fGamma", "FLOAT", 6, ""},
      {"gfx_iLevels", "INDEX", 6, ""},
      {"bmk_bOnScreenReport", "BOOL", 6, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    const CMetaGlobal *pmg = mdFindGlobal(c.strName);
    // An ASSERT, because the lines below read through the pointer. A missing name therefore ends
    // the test, and the names after it aren't checked.
    ASSERT_NE(pmg, nullptr);
    EXPECT_EQ(pmg->mg_tpType.GetName(), IDENT(c.strType));
    EXPECT_EQ(pmg->mg_ulFlags, c.ulFlags);
    // An empty alias in the table means the setting has none, and is compared with a default
    // IDENT.
    EXPECT_EQ(pmg->mg_idAlias, c.strAlias[0] != 0 ? IDENT(c.strAlias) : IDENT());
  }
  // Functions are looked up with the same call as variables, and here just their flags are
  // compared.
  for (const char *strFunction : {"gfxInfo", "texInfo", "gfuTakeScreenShot", "bmkStartBenchmarking",
                                  "bmkStopBenchmarking", "bmkResults"}) {
    SCOPED_TRACE(strFunction);
    const CMetaGlobal *pmg = mdFindGlobal(strFunction);
    ASSERT_NE(pmg, nullptr);
    EXPECT_EQ(pmg->mg_ulFlags, 2UL);
  }
}

} // namespace
