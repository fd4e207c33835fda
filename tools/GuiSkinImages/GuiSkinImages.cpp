// Draws the default GUI style's images into a content folder:
//   Content/TelmoraEditor2/Gui/Default/Cursors/Cursors.tga   416 x 32, thirteen 32 x 32 cursors side by side
//   Content/TelmoraEditor2/Gui/Default/NewGuiIcons.tga       128 x 128, the small icons at their boxes
//   Content/TelmoraEditor2/Gui/Default/Patterns/Pattern01.tga 16 x 16, a diagonal hatch
//   Content/TelmoraEditor2/Gui/Default/FileIcons.tex         128 x 32 texture of file, folder and drive icons
//   Content/TelmoraEditor2/Gui/Default/ConsoleIcons.tga      48 x 8, the console's line types side by side
// Every picture is drawn here from simple shapes; the TGA pictures go through the engine's TGA writer and the
// texture through its resource-file writer, as the style reads them.
//
// usage: GuiSkinImages <output folder>

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TgaFile.h"
#include "tools/common/ToolPicture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr COLOR BLACK = 0xFF000000;
constexpr COLOR WHITE = 0xFFFFFFFF;
constexpr COLOR GRAY = 0xFF808080;

class CPicture : public CToolPicture {
public:
  using CToolPicture::CToolPicture;
  void Line(PIX x0, PIX y0, PIX x1, PIX y1, COLOR col) {
    const PIX ct = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (PIX i = 0; i <= ct; i++) {
      const FLOAT f = ct == 0 ? 0.0f : FLOAT(i) / FLOAT(ct);
      Put(PIX(std::lround(x0 + (x1 - x0) * f)), PIX(std::lround(y0 + (y1 - y0) * f)), col);
    }
  }
  // A filled triangle pointing in a direction (0 down, 1 up, 2 right, 3 left) inside the box.
  void Triangle(PIX x, PIX y, PIX w, PIX h, INDEX iDir, COLOR col) {
    if (iDir <= 1) {
      for (PIX r = 0; r < h; r++) {
        const PIX row = iDir == 0 ? r : h - 1 - r;
        Fill(x + r, y + row, x + w - r, y + row + 1, col);
      }
    } else {
      for (PIX c = 0; c < w; c++) {
        const PIX col2 = iDir == 2 ? c : w - 1 - c;
        Fill(x + col2, y + c, x + col2 + 1, y + h - c, col);
      }
    }
  }
  void Ring(PIX cx, PIX cy, PIX r, COLOR col) {
    for (PIX y = -r; y <= r; y++)
      for (PIX x = -r; x <= r; x++) {
        const PIX d = x * x + y * y;
        if (d <= r * r && d >= (r - 2) * (r - 2)) Put(cx + x, cy + y, col);
      }
  }
};

// An arrow pointer with its tip at (x, y): a white body with a black outline.
void Arrow(CPicture &pic, PIX x, PIX y) {
  for (PIX r = 0; r < 16; r++) pic.Fill(x, y + r, x + r / 2 + 1, y + r + 1, WHITE);
  pic.Fill(x + 2, y + 16, x + 5, y + 21, WHITE);
  pic.Line(x, y, x, y + 17, BLACK);
  pic.Line(x, y, x + 9, y + 16, BLACK);
  pic.Line(x, y + 17, x + 4, y + 14, BLACK);
  pic.Line(x + 9, y + 16, x + 5, y + 16, BLACK);
}

void DoubleArrow(CPicture &pic, PIX cx, PIX cy, PIX dx, PIX dy) {
  pic.Line(cx - dx * 8, cy - dy * 8, cx + dx * 8, cy + dy * 8, BLACK);
  pic.Line(cx - dx * 8 + dy, cy - dy * 8 + dx, cx + dx * 8 + dy, cy + dy * 8 + dx, BLACK);
  pic.Disc(cx - dx * 8, cy - dy * 8, 2, BLACK);
  pic.Disc(cx + dx * 8, cy + dy * 8, 2, BLACK);
}

CPicture DrawCursors() {
  CPicture pic(416, 32);
  const PIX s = 32;
  Arrow(pic, 0 * s + 8, 6); // arrow, hot spot (8, 6)
  // wait: an hourglass around (12, 14)
  pic.Fill(1 * s + 5, 3, 1 * s + 20, 5, BLACK);
  pic.Fill(1 * s + 5, 24, 1 * s + 20, 26, BLACK);
  for (PIX r = 0; r < 9; r++) {
    pic.Fill(1 * s + 6 + r * 3 / 4, 5 + r, 1 * s + 19 - r * 3 / 4, 6 + r, r < 4 ? WHITE : GRAY);
    pic.Fill(1 * s + 6 + r * 3 / 4, 23 - r, 1 * s + 19 - r * 3 / 4, 24 - r, r < 4 ? GRAY : WHITE);
  }
  // I-beam at (11, 12)
  pic.Fill(2 * s + 11, 4, 2 * s + 12, 21, BLACK);
  pic.Fill(2 * s + 8, 4, 2 * s + 15, 5, BLACK);
  pic.Fill(2 * s + 8, 20, 2 * s + 15, 21, BLACK);
  DoubleArrow(pic, 3 * s + 11, 13, 0, 1); // north-south
  DoubleArrow(pic, 4 * s + 14, 11, 1, 0); // west-east
  pic.Line(5 * s + 4, 4, 5 * s + 18, 18, BLACK); // north-west to south-east
  pic.Disc(5 * s + 4, 4, 2, BLACK);
  pic.Disc(5 * s + 18, 18, 2, BLACK);
  pic.Line(6 * s + 3, 18, 6 * s + 17, 4, BLACK); // south-west to north-east
  pic.Disc(6 * s + 3, 18, 2, BLACK);
  pic.Disc(6 * s + 17, 4, 2, BLACK);
  DoubleArrow(pic, 7 * s + 13, 13, 0, 1); // all directions
  DoubleArrow(pic, 7 * s + 13, 13, 1, 0);
  // hand: a finger up from (8, 3) and a palm
  pic.Fill(8 * s + 7, 3, 8 * s + 10, 14, WHITE);
  pic.Frame(8 * s + 6, 2, 8 * s + 11, 14, BLACK);
  pic.Fill(8 * s + 6, 13, 8 * s + 18, 22, WHITE);
  pic.Frame(8 * s + 5, 12, 8 * s + 19, 23, BLACK);
  // forbid: a ring with a bar around (15, 16)
  pic.Ring(9 * s + 15, 16, 9, BLACK);
  pic.Line(9 * s + 9, 10, 9 * s + 21, 22, BLACK);
  pic.Line(9 * s + 10, 10, 9 * s + 22, 22, BLACK);
  // drag cursors: the arrow at (4, 3) with a marker below right
  for (INDEX i = 0; i < 3; i++) {
    const PIX x0 = (10 + i) * s;
    Arrow(pic, x0 + 4, 3);
    pic.Fill(x0 + 14, 18, x0 + 26, 28, WHITE);
    pic.Frame(x0 + 14, 18, x0 + 26, 28, BLACK);
    if (i == 0) pic.Line(x0 + 16, 26, x0 + 24, 20, BLACK);           // link: a slash
    if (i == 1) {                                                      // copy: a plus
      pic.Fill(x0 + 19, 20, x0 + 21, 26, BLACK);
      pic.Fill(x0 + 17, 22, x0 + 23, 24, BLACK);
    }
    if (i == 2) pic.Fill(x0 + 17, 22, x0 + 23, 24, BLACK); // move: a bar
  }
  return pic;
}

struct CIconShape {
  PIX is_x, is_y, is_w, is_h;
  INDEX is_iShape; // 0 triangle down, 1 up, 2 right, 3 left, 4 cross, 5 frame, 6 check, 7 plus, 8 minus,
                   // 9 circle, 10 filled box, 11 radio bullet off, 12 radio bullet on
  COLOR is_col;
};

CPicture DrawIcons() {
  CPicture pic(128, 128);
  const CIconShape ais[] = {
      {0, 0, 8, 4, 0, BLACK},      {8, 0, 8, 4, 1, BLACK},      {16, 0, 4, 8, 2, BLACK},    {24, 0, 4, 8, 3, BLACK},
      {0, 8, 7, 4, 0, GRAY},       {8, 8, 7, 4, 1, GRAY},       {16, 8, 4, 7, 2, GRAY},     {24, 8, 4, 7, 3, GRAY},
      {0, 16, 7, 4, 0, WHITE},     {8, 16, 7, 4, 1, WHITE},     {16, 16, 4, 7, 2, WHITE},   {24, 16, 4, 7, 3, WHITE},
      {64, 0, 8, 7, 4, BLACK},     {80, 0, 8, 8, 5, BLACK},     {96, 0, 10, 10, 8, BLACK},  {112, 0, 10, 10, 6, BLACK},
      {64, 16, 8, 7, 4, GRAY},     {80, 16, 10, 10, 5, GRAY},   {96, 16, 10, 10, 8, GRAY},  {112, 16, 10, 10, 6, GRAY},
      {0, 32, 11, 11, 7, BLACK},   {16, 32, 11, 11, 8, BLACK},  {32, 32, 11, 11, 7, WHITE}, {48, 32, 11, 11, 8, WHITE},
      {64, 32, 10, 10, 5, BLACK},  {80, 32, 8, 8, 7, BLACK},    {88, 32, 8, 8, 4, BLACK},   {80, 40, 8, 8, 0, BLACK},
      {88, 40, 8, 8, 1, BLACK},    {0, 48, 16, 16, 5, BLACK},   {16, 48, 16, 16, 5, GRAY},  {0, 96, 32, 32, 9, 0xFFFFC000},
      {32, 96, 32, 32, 9, 0xFF2060FF}, {64, 96, 32, 32, 9, 0xFFE02020}, {96, 96, 32, 32, 9, 0xFF2060FF},
      {64, 48, 16, 16, 5, BLACK},  {48, 48, 16, 16, 5, BLACK},  {80, 48, 16, 16, 10, BLACK}, {96, 48, 16, 16, 9, BLACK},
      {112, 48, 16, 16, 10, GRAY}, {0, 64, 16, 16, 10, WHITE},  {16, 64, 16, 16, 9, GRAY},  {64, 64, 10, 10, 6, 0xFF20A020},
      {96, 64, 16, 16, 9, 0xFFE02020}, {112, 64, 16, 16, 10, 0xFF2060FF}, {0, 80, 16, 16, 9, BLACK},
      {16, 80, 12, 12, 5, BLACK},  {28, 80, 12, 12, 1, BLACK},  {40, 80, 12, 12, 7, BLACK}, {52, 80, 12, 12, 3, BLACK},
      {64, 80, 12, 12, 2, BLACK},  {76, 80, 12, 12, 9, BLACK},  {88, 80, 12, 12, 8, BLACK}, {100, 80, 12, 12, 9, GRAY},
      {112, 80, 12, 12, 10, 0xFFFFC000}, {99, 35, 11, 11, 12, BLACK}, {115, 35, 11, 11, 11, BLACK},
  };
  for (const CIconShape &is : ais) {
    const PIX x = is.is_x, y = is.is_y, w = is.is_w, h = is.is_h;
    switch (is.is_iShape) {
    case 0: case 1: case 2: case 3: pic.Triangle(x, y, w, h, is.is_iShape, is.is_col); break;
    case 4:
      pic.Line(x, y, x + w - 1, y + h - 1, is.is_col);
      pic.Line(x + w - 1, y, x, y + h - 1, is.is_col);
      break;
    case 5: pic.Frame(x, y, x + w, y + h, is.is_col); pic.Fill(x, y, x + w, y + 2, is.is_col); break;
    case 6:
      pic.Line(x + 1, y + h / 2, x + w / 3, y + h - 2, is.is_col);
      pic.Line(x + w / 3, y + h - 2, x + w - 1, y + 1, is.is_col);
      break;
    case 7:
      pic.Frame(x, y, x + w, y + h, is.is_col);
      pic.Fill(x + 2, y + h / 2, x + w - 2, y + h / 2 + 1, is.is_col);
      pic.Fill(x + w / 2, y + 2, x + w / 2 + 1, y + h - 2, is.is_col);
      break;
    case 8:
      pic.Frame(x, y, x + w, y + h, is.is_col);
      pic.Fill(x + 2, y + h / 2, x + w - 2, y + h / 2 + 1, is.is_col);
      break;
    case 9: pic.Disc(x + w / 2, y + h / 2, std::min(w, h) / 2 - 1, is.is_col); break;
    case 11:
    case 12: {
      // A white hollow in a dark one-pixel ring, with a dot in the middle when chosen. Distances are compared
      // with r * (r + 1), which is (r + 1/2) squared without its quarter: the circle has no corners sticking
      // out at its top, bottom and sides, as comparing with r * r gives on a grid this small.
      const PIX cx = x + w / 2, cy = y + h / 2, r = w / 2;
      for (PIX dy = -r; dy <= r; dy++) {
        for (PIX dx = -r; dx <= r; dx++) {
          const PIX d = dx * dx + dy * dy;
          if (d > r * (r + 1)) continue;
          const bool bRing = d > (r - 1) * r;
          const bool bDot = is.is_iShape == 12 && d <= 2 * 3;
          pic.Put(cx + dx, cy + dy, bRing ? GRAY : bDot ? is.is_col : WHITE);
        }
      }
      break;
    }
    default: pic.Fill(x + 1, y + 1, x + w - 1, y + h - 1, is.is_col); pic.Frame(x, y, x + w, y + h, BLACK); break;
    }
  }
  return pic;
}

// The console's six line types, 8 x 8 each in the console's order: information, warning, error, log, debug,
// trace.
CPicture DrawConsoleIcons() {
  CPicture pic(48, 8);
  pic.Disc(4, 4, 3, 0xFF2060FF);
  pic.Triangle(8, 1, 8, 6, 1, 0xFFFFC000);
  pic.Disc(20, 4, 3, 0xFFE02020);
  pic.Fill(25, 1, 31, 7, WHITE);
  pic.Frame(25, 1, 31, 7, GRAY);
  pic.Disc(36, 4, 3, 0xFF20A020);
  pic.Disc(44, 4, 2, GRAY);
  return pic;
}

CPicture DrawPattern() {
  CPicture pic(16, 16);
  for (PIX y = 0; y < 16; y++)
    for (PIX x = 0; x < 16; x++) pic.Put(x, y, ((x + y) & 3) == 0 ? GRAY : WHITE);
  return pic;
}

// Files, folders and drives in 16 x 16 cells: the first row at y 0, the second at y 16.
CPicture DrawFileIcons() {
  CPicture pic(128, 32);
  auto Folder = [&](PIX x, PIX y, COLOR col) {
    pic.Fill(x + 1, y + 3, x + 7, y + 5, col);
    pic.Fill(x + 1, y + 5, x + 15, y + 14, col);
    pic.Frame(x + 1, y + 5, x + 15, y + 14, BLACK);
  };
  auto File = [&](PIX x, PIX y, COLOR col) {
    pic.Fill(x + 3, y + 1, x + 13, y + 15, col);
    pic.Frame(x + 3, y + 1, x + 13, y + 15, BLACK);
    pic.Fill(x + 5, y + 5, x + 11, y + 6, GRAY);
    pic.Fill(x + 5, y + 8, x + 11, y + 9, GRAY);
  };
  auto Drive = [&](PIX x, PIX y, COLOR col) {
    pic.Fill(x + 1, y + 6, x + 15, y + 12, col);
    pic.Frame(x + 1, y + 6, x + 15, y + 12, BLACK);
    pic.Fill(x + 11, y + 8, x + 13, y + 10, 0xFF20C020);
  };
  const COLOR colFolder = 0xFFF0D060, colChecked = 0xFF80B0FF, colVirtual = 0xFFC0A0F0;
  Folder(0, 0, colFolder);        // DirectoryIcon
  File(16, 0, 0xFFE0E0E0);        // program files
  File(32, 0, WHITE);             // text files
  File(48, 0, WHITE);             // blank file
  File(64, 0, 0xFFFFC0C0);        // invalid file
  pic.Line(67, 3, 77, 13, 0xFFE02020);
  Folder(0, 16, colVirtual);      // virtual tree
  Folder(16, 16, GRAY);           // virtual tree, read-only
  Folder(32, 16, colChecked);     // checked directory
  Folder(48, 16, colChecked);     // checked virtual tree
  Folder(64, 16, colChecked);     // checked read-only virtual tree
  Drive(80, 16, 0xFFC0C0C0);
  Drive(96, 16, colChecked);
  return pic;
}

void SaveTexture(const std::filesystem::path &pathRoot, const char *strName, const CPicture &pic) {
  std::filesystem::create_directories((pathRoot / strName).parent_path());
  CStaticTexture *ptx = memNew<CStaticTexture>();
  ptx->Create(pic.Width(), pic.Height(), TXF_RGBA8, 0);
  ptx->SetPixels(pic.Pixels());
  CResourceFile *prf = memNew<CResourceFile>();
  try {
    prf->SetFileName(strName);
    prf->AddResource(ptx, -1);
    prf->Save();
  } catch (...) {
    memDeleteObject(prf);
    throw;
  }
  memDeleteObject(prf);
}

int Draw(const char *strOut) {
  const std::filesystem::path pathRoot = std::filesystem::absolute(strOut);
  std::filesystem::create_directories(pathRoot);
  filSetRootDirectory((pathRoot.string() + "/").c_str());
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("Engine");
  resCreateResourceTypeRegistry();
  resRegisterResourceFileType();
  const char *strBase = "Content/TelmoraEditor2/Gui/Default/";
  toolSaveTga(pathRoot, (std::string(strBase) + "Cursors/Cursors.tga").c_str(), DrawCursors());
  toolSaveTga(pathRoot, (std::string(strBase) + "NewGuiIcons.tga").c_str(), DrawIcons());
  toolSaveTga(pathRoot, (std::string(strBase) + "Patterns/Pattern01.tga").c_str(), DrawPattern());
  toolSaveTga(pathRoot, (std::string(strBase) + "ConsoleIcons.tga").c_str(), DrawConsoleIcons());
  SaveTexture(pathRoot, (std::string(strBase) + "FileIcons.tex").c_str(), DrawFileIcons());
  resDeleteResourceTypeRegistry();
  std::printf("GuiSkinImages: the default style's images -> %s\n", strOut);
  return 0;
}

} // namespace

int main(int argc, char **argv) { return toolDrawMain("GuiSkinImages", argc, argv, Draw); }
