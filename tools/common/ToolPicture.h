#pragma once
// What the tools that draw pictures from simple shapes share: a picture of COLORs with the shapes every
// one of them uses, its TGA output through the engine's writer, and a main() that reports failures.
// Each tool derives its own picture type for the shapes only it draws.

#include "core/base/Exception.h"
#include "engine/gfx/TgaFile.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

class CToolPicture {
public:
  CToolPicture(PIX pixWidth, PIX pixHeight)
      : p_pixWidth(pixWidth), p_pixHeight(pixHeight), p_acol(size_t(pixWidth * pixHeight), 0x00000000) {}
  // Pixels outside the picture are dropped, so that shapes may reach over its edges.
  void Put(PIX x, PIX y, COLOR col) {
    if (x < 0 || y < 0 || x >= p_pixWidth || y >= p_pixHeight) return;
    p_acol[size_t(y * p_pixWidth + x)] = col;
  }
  void Fill(PIX x0, PIX y0, PIX x1, PIX y1, COLOR col) { // x1, y1 exclusive
    for (PIX y = y0; y < y1; y++)
      for (PIX x = x0; x < x1; x++) Put(x, y, col);
  }
  void Frame(PIX x0, PIX y0, PIX x1, PIX y1, COLOR col) {
    Fill(x0, y0, x1, y0 + 1, col);
    Fill(x0, y1 - 1, x1, y1, col);
    Fill(x0, y0, x0 + 1, y1, col);
    Fill(x1 - 1, y0, x1, y1, col);
  }
  void Disc(PIX cx, PIX cy, PIX r, COLOR col) {
    for (PIX y = -r; y <= r; y++)
      for (PIX x = -r; x <= r; x++)
        if (x * x + y * y <= r * r) Put(cx + x, cy + y, col);
  }
  const COLOR *Pixels() const { return p_acol.data(); }
  PIX Width() const { return p_pixWidth; }
  PIX Height() const { return p_pixHeight; }

protected:
  PIX p_pixWidth, p_pixHeight;
  std::vector<COLOR> p_acol;
};

// Writes a picture as a TGA file under its content name, below the root folder that the file system was set
// to (pathRoot), making the folders it needs.
inline void toolSaveTga(const std::filesystem::path &pathRoot, const char *strName, const CToolPicture &pic) {
  std::filesystem::create_directories((pathRoot / strName).parent_path());
  texSaveTGA(CString(strName), pic.Pixels(), pic.Width(), pic.Height(), TRUE);
}

// The main() of a drawing tool that takes its output folder: 0 when it drew everything, 2 on wrong usage,
// 1 with the message on an error.
inline int toolDrawMain(const char *strTool, int argc, char **argv, int (*pfnDraw)(const char *strOut)) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", strTool);
    return 2;
  }
  try {
    return pfnDraw(argv[1]);
  } catch (const CException &e) {
    std::fprintf(stderr, "%s: %s\n", strTool, e.GetMessage());
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", strTool, e.what());
  }
  return 1;
}
