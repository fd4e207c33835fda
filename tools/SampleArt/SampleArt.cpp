// Draws the sample game's installer pictures into a content folder, from simple shapes:
//   Content/Installer/Default/InstallerImage_Small.tga     100 x 60, the logo at the right of a page's header
//   Content/Installer/Default/InstallerImage_Large.tga     163 x 312, the banner down the left of welcome pages
//   Content/TelmoraEditor2/Gui/Default/DirectoryPreview.tga  32 x 32, the folder icon of the destination page
// Both logos show the same scene (a night sky over hills, a moon, and the game's tower emblem), so the pages
// look like one product. The pictures go through the engine's TGA writer.
//
// usage: SampleArt <output folder>

#include "core/io/FileSystem.h"
#include "tools/common/ToolPicture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr COLOR OUTLINE = 0xFF3A2A10;
constexpr COLOR FOLDER_BACK = 0xFFD9A520;
constexpr COLOR FOLDER_FRONT = 0xFFF2C94C;

// Channels of a COLOR (alpha in the top byte, then red, green, blue).
COLOR Rgb(int r, int g, int b) {
  auto Clamp = [](int i) { return uint32_t(std::clamp(i, 0, 255)); };
  return 0xFF000000u | (Clamp(r) << 16) | (Clamp(g) << 8) | Clamp(b);
}

COLOR Mix(COLOR col1, COLOR col2, int iNum, int iDen) {
  auto Channel = [&](int iShift) {
    const int i1 = int((col1 >> iShift) & 0xFF), i2 = int((col2 >> iShift) & 0xFF);
    return i1 + (i2 - i1) * iNum / std::max(iDen, 1);
  };
  return Rgb(Channel(16), Channel(8), Channel(0));
}

class CPicture : public CToolPicture {
public:
  using CToolPicture::CToolPicture;
  // A vertical gradient from the top colour to the bottom colour.
  void Gradient(COLOR colTop, COLOR colBottom) {
    for (PIX y = 0; y < p_pixHeight; y++) Fill(0, y, p_pixWidth, y + 1, Mix(colTop, colBottom, y, p_pixHeight - 1));
  }
  // A hill: everything below a parabola with its top at (cx, cy) that falls by one pixel per iSpread pixels
  // squared.
  void Hill(PIX cx, PIX cy, PIX iSpread, COLOR col) {
    for (PIX x = 0; x < p_pixWidth; x++) {
      const PIX y = cy + (x - cx) * (x - cx) / iSpread;
      Fill(x, std::max<PIX>(y, 0), x + 1, p_pixHeight, col);
    }
  }
  // Stars: a fixed scatter of single light pixels over the top part.
  void Stars(PIX pixBelow, unsigned uSeed) {
    for (int i = 0; i < p_pixWidth * pixBelow / 90; i++) {
      uSeed = uSeed * 1103515245u + 12345u;
      const PIX x = PIX((uSeed >> 16) % unsigned(p_pixWidth));
      uSeed = uSeed * 1103515245u + 12345u;
      const PIX y = PIX((uSeed >> 16) % unsigned(pixBelow));
      Put(x, y, Rgb(230, 230, 200));
    }
  }
};

// The game's emblem: a tower with battlements and a lit window, its base at (cx, yBase), s pixels a unit.
void Tower(CPicture &pic, PIX cx, PIX yBase, PIX s) {
  const COLOR colStone = Rgb(70, 64, 90), colDark = Rgb(40, 36, 56), colLight = Rgb(255, 214, 90);
  const PIX w = 5 * s, h = 14 * s;
  pic.Fill(cx - w / 2, yBase - h, cx + w / 2, yBase, colStone);
  pic.Fill(cx + w / 2 - s, yBase - h, cx + w / 2, yBase, colDark); // the shaded side
  for (PIX i = 0; i < 3; i++) {
    const PIX x = cx - w / 2 - s / 2 + i * (w / 2);
    pic.Fill(x, yBase - h - 2 * s, x + 3 * s / 2, yBase - h, colStone);
  }
  pic.Fill(cx - s / 2 - s / 4, yBase - h + 3 * s, cx + s / 2 + s / 4, yBase - h + 6 * s, colLight);
  pic.Fill(cx - s, yBase - 4 * s, cx + s, yBase, colDark); // the door
}

void Scene(CPicture &pic, PIX cxMoon, PIX cyMoon, PIX rMoon, PIX pixHorizon, PIX sTower) {
  pic.Gradient(Rgb(12, 18, 48), Rgb(80, 60, 120));
  pic.Stars(pixHorizon, 7u);
  pic.Disc(cxMoon, cyMoon, rMoon, Rgb(245, 240, 210));
  pic.Disc(cxMoon + rMoon / 3, cyMoon - rMoon / 4, rMoon * 3 / 4, Mix(Rgb(12, 18, 48), Rgb(80, 60, 120), cyMoon, pic.Height()));
  pic.Hill(pic.Width() / 4, pixHorizon, std::max<PIX>(pic.Width() / 6, 1), Rgb(30, 70, 50));
  // The tower stands behind the near hill, its foot hidden.
  Tower(pic, pic.Width() * 5 / 8, pixHorizon + pixHorizon / 8 + 2 * sTower, sTower);
  pic.Hill(pic.Width() * 3 / 4, pixHorizon + pixHorizon / 8, std::max<PIX>(pic.Width() / 5, 1), Rgb(20, 50, 36));
}

CPicture DrawSmallLogo() {
  CPicture pic(100, 60);
  Scene(pic, 22, 16, 9, 40, 2);
  pic.Frame(0, 0, 100, 60, Rgb(20, 20, 30));
  return pic;
}

CPicture DrawLargeLogo() {
  CPicture pic(163, 312);
  Scene(pic, 48, 60, 24, 220, 6);
  // A band at the foot for the page's calm lower part.
  pic.Fill(0, 290, 163, 312, Rgb(20, 50, 36));
  return pic;
}

// A folder: the tab and back in a darker yellow, the front flap lighter, with an outline.
CPicture DrawFolderIcon() {
  CPicture pic(32, 32);
  pic.Fill(3, 6, 14, 10, FOLDER_BACK);
  pic.Fill(3, 9, 29, 27, FOLDER_BACK);
  pic.Frame(3, 9, 29, 27, OUTLINE);
  pic.Fill(5, 13, 31, 28, FOLDER_FRONT);
  pic.Frame(5, 13, 31, 28, OUTLINE);
  pic.Frame(3, 6, 14, 10, OUTLINE);
  return pic;
}

int Draw(const char *strOut) {
  const std::filesystem::path pathRoot = std::filesystem::absolute(strOut);
  std::filesystem::create_directories(pathRoot);
  filSetRootDirectory((pathRoot.string() + "/").c_str());
  toolSaveTga(pathRoot, "Content/Installer/Default/InstallerImage_Small.tga", DrawSmallLogo());
  toolSaveTga(pathRoot, "Content/Installer/Default/InstallerImage_Large.tga", DrawLargeLogo());
  toolSaveTga(pathRoot, "Content/TelmoraEditor2/Gui/Default/DirectoryPreview.tga", DrawFolderIcon());
  return 0;
}

} // namespace

int main(int argc, char **argv) { return toolDrawMain("SampleArt", argc, argv, Draw); }
