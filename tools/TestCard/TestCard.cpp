// Draws a test card with the software renderer on an offscreen window and saves it as a TGA picture:
// rectangles, gradients, lines, a checkerboard, a TGA image the program writes first and reads back as a
// texture, and a line of text in each baked font and in the built-in default font.
//
//   TestCard <output.tga> [baked fonts folder]
//
// The picture is 320 x 240 pixels, 24 bits a pixel; the image it draws is written beside it.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/DefaultFont.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/GfxStartup.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/TextOutput.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TgaFile.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr PIX CARD_WIDTH = 320;
constexpr PIX CARD_HEIGHT = 240;
constexpr PIX IMAGE_SIDE = 32;
constexpr COLOR BACKGROUND = 0xFF302820; // a dark slate (COLOR is 0xAARRGGBB)
// Latin-1 letters too: the baked fonts have them, the default font shows its box for them.
constexpr const char *SAMPLE_TEXT = "Quick fox, \u00C4 \u00DF 012345";

// The canvas of the card's window: a window surface of the software renderer, whose colour bits hold the
// picture.
CWindowCanvas *tc_pwcCard = nullptr;

// A host path as the engine names it.
CString EnginePath(const std::filesystem::path &path) {
  return filGetEnginePath(std::filesystem::absolute(path).string().c_str());
}

// A small picture: red growing to the right, green downwards, a white diagonal and a black frame.
std::vector<COLOR> MakeImage() {
  std::vector<COLOR> acol(size_t(IMAGE_SIDE * IMAGE_SIDE));
  for (PIX y = 0; y < IMAGE_SIDE; y++) {
    for (PIX x = 0; x < IMAGE_SIDE; x++) {
      COLOR col = 0xFF000080UL | (COLOR(x * 255 / (IMAGE_SIDE - 1)) << 16) | (COLOR(y * 255 / (IMAGE_SIDE - 1)) << 8);
      if (x == y) col = 0xFFFFFFFFUL;
      if (x == 0 || y == 0 || x == IMAGE_SIDE - 1 || y == IMAGE_SIDE - 1) col = 0xFF000000UL;
      acol[size_t(y * IMAGE_SIDE + x)] = col;
    }
  }
  return acol;
}

// Writes the picture, reads it back and makes a texture of it.
Ptr<CTexture> MakeImageTexture(const std::filesystem::path &pathImage) {
  const std::vector<COLOR> acol = MakeImage();
  texSaveTGA(EnginePath(pathImage), acol.data(), IMAGE_SIDE, IMAGE_SIDE, FALSE);
  PIX pixWidth = 0, pixHeight = 0;
  BOOL bAlpha = FALSE;
  COLOR *pcolRead = texLoadTGA(EnginePath(pathImage), pixWidth, pixHeight, bAlpha);
  CStaticTexture *ptx = memNew<CStaticTexture>();
  Ptr<CTexture> ptex = ptx;
  ptx->Create(pixWidth, pixHeight, TXF_RGB8, TXF_CONSTANT);
  ptx->SetPixels(pcolRead);
  memHeapFree(pcolRead);
  return ptex;
}

// Draws inside a box of the main canvas as its own draw port.
template <class F> void InBox(const Box2l &box, F fDraw) {
  CDrawPort dp(tc_pwcCard);
  dp.dp_boxRect = box;
  dp.dp_boxClip = box;
  gfuBeginDrawPort(&dp, TRUE);
  fDraw();
  gfuPopDrawPort();
}

void DrawShapes(CTexture *ptxImage) {
  gfuSetBlendType(GFU_BT_OPAQUE);
  // A checkerboard in a white frame.
  InBox({8, 8, 72, 72}, [] { gfuFillCheckerboard(8, 0xFFFFFFFF, 0xFF000000); });
  gfuDrawRectangle({6.5f, 6.5f, 0, 72.5f, 72.5f, 0}, 0xFFFFFFFF, GFU_LINE_SOLID);
  // Solid red, green and blue, and a gradient with a dashed frame.
  gfuFillRectangle({84, 8, 0, 108, 32, 0}, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000);
  gfuFillRectangle({112, 8, 0, 136, 32, 0}, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00);
  gfuFillRectangle({140, 8, 0, 164, 32, 0}, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF);
  gfuFillRectangle({84, 40, 0, 164, 72, 0}, 0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF0000FF);
  // The gaps of a pattern are transparent texels of the line texture: they show only when blending.
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  gfuDrawRectangle({82.5f, 38.5f, 0, 165.5f, 73.5f, 0}, 0xFFFFFF00, 0xF0F0F0F0);
  gfuSetBlendType(GFU_BT_OPAQUE);
  // A fan of lines.
  for (INDEX i = 0; i <= 8; i++) {
    const FLOAT f = FLOAT(i) * 8.0f;
    gfuDrawLine({176.5f, 8.5f, 0}, {176.5f + 64.0f, 8.5f + f, 0}, 0xFF00FFFF, GFU_LINE_SOLID);
    gfuDrawLine({176.5f, 8.5f, 0}, {176.5f + f, 8.5f + 64.0f, 0}, 0xFFFF00FF, GFU_LINE_SOLID);
  }
  // The image at twice its size.
  gfuPutTexture(ptxImage, {252, 8, 0, 252 + 2 * IMAGE_SIDE, 8 + 2 * IMAGE_SIDE, 0}, {0, 0, 0, 1, 1, 0}, nullptr);
}

// One line of text in the font, with its name; returns the line's height.
FLOAT DrawTextLine(const Ptr<CFont> &pf, const char *strName, FLOAT fY, COLOR col) {
  CFontInstance fi;
  fi.SetFont(pf);
  gfuSetFont(&fi);
  const std::string strLine = std::string(strName) + ": " + SAMPLE_TEXT;
  const Vector2f vExtent = gfuGetTextExtent(strLine.c_str(), &fi);
  gfuPutText(strLine.c_str(), {8, fY, 0}, col);
  gfuSetFont(nullptr);
  return vExtent.y;
}

// The fonts are named relative to the root, the fonts folder.
void DrawText() {
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  struct Line {
    const char *strFile;
    COLOR col;
  };
  const Line alines[] = {
      {"Normal", 0xFFFFFFFF}, {"Bold", 0xFFFFFF80}, {"BigBold", 0xFF80FF80}, {"Fixed", 0xFF80C0FF}};
  FLOAT fY = 84.0f;
  for (const Line &l : alines) {
    const Ptr<CResource> prs = resObtainResource(CFont::md_pdtClassType, CString(l.strFile) + ".fnt", "");
    const Ptr<CFont> pf = dynamic_cast<CFont *>(prs.Get());
    if (pf.Get() == nullptr) errThrowF("%1 is not a font", l.strFile);
    fY += DrawTextLine(pf, l.strFile, fY, l.col) + 4.0f;
  }
  const Ptr<CFont> pfDefault = fntCreateDefaultFont();
  DrawTextLine(pfDefault, "default", fY, 0xFFFFC080);
}

void SaveCard(const std::filesystem::path &pathOut) {
  const COLOR *pcol = static_cast<const COLOR *>(tc_pwcCard->cv_pgsSurface->gs_pColorBits);
  texSaveTGA(EnginePath(pathOut), pcol, tc_pwcCard->cv_pixWidth, tc_pwcCard->cv_pixHeight, FALSE);
}

void DrawCard(const std::filesystem::path &pathOut) {
  gfuBeginDrawPort(tc_pwcCard->cv_pdpDrawPort, TRUE);
  gfxCullFace(GFX_NONE);
  gfuSetBlendType(GFU_BT_OPAQUE);
  gfuClearDrawPort(BACKGROUND);
  {
    const Ptr<CTexture> ptxImage = MakeImageTexture(pathOut.parent_path() / "TestCardImage.tga");
    DrawShapes(ptxImage.Get());
  }
  DrawText();
  gfuPopDrawPort();
  SaveCard(pathOut);
}

void FreeLoadedFiles() {
  for (CResourceFile *prf : resGetFiles())
    memDeleteObject(prf);
}

int Run(const std::filesystem::path &pathOut, const std::filesystem::path &pathFonts) {
  std::filesystem::create_directories(std::filesystem::absolute(pathOut).parent_path());
  filSetRootDirectory((std::filesystem::absolute(pathFonts).string() + "/").c_str());
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("Engine");
  resCreateResourceTypeRegistry();
  resRegisterResourceFileType();
  fntRegisterFontType();

  sysSetWindowBackend(new COffscreenBackend);
  CSystemWindow *psw = sysCreateWindow(nullptr, "TestCard", {0, 0, CARD_WIDTH, CARD_HEIGHT}, SWF_NOCAPTION,
                                       SWP_WINDOW);
  sysSetMainWindow(psw);
  int iResult = 0;
  try {
    gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
    tc_pwcCard = gfxCreateWindowCanvas(psw, GFX_DMAIN);
    if (tc_pwcCard == nullptr) errThrowF("No canvas for the card's window");
    DrawCard(pathOut);
    std::printf("TestCard: %s\n", pathOut.string().c_str());
  } catch (const CException &e) {
    std::fprintf(stderr, "TestCard: %s\n", e.GetMessage());
    iResult = 1;
  }
  FreeLoadedFiles();
  if (tc_pwcCard != nullptr) gfxDestroyCanvas(tc_pwcCard);
  tc_pwcCard = nullptr;
  gfxShutdown();
  sysSetMainWindow(nullptr);
  sysDestroyWindow(psw);
  sysStopWindowSystem();
  fntUnregisterFontType();
  resDeleteResourceTypeRegistry();
  return iResult;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: TestCard <output.tga> [baked fonts folder]\n");
    return 2;
  }
  return Run(argv[1], argc == 3 ? argv[2] : TELMORA_BAKED_FONT_DIR);
}
