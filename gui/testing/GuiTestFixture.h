#pragma once
// The fixture of every GUI test: a fresh prefix that is also the file system's root, the metadata of the
// core, the engine and the GUI registered, and on demand the graphics library with the software renderer
// drawing into the canvas of an offscreen window of a given size, whose pixels the test reads back and may
// save as a TGA picture under "Temp/Screens/" in the prefix.
//
//   class CMyTest : public CGuiTestFixture {};
//   TEST_F(CMyTest, Paints) {
//     StartCanvas(64, 32, 0xFF000000);
//     ... paint into CanvasDrawPort() ...
//     EXPECT_EQ(Pixel(3, 4), 0xFFFF0000);
//   }
//
// Canvas sides that are powers of two map the pixel projection without rounding.

#include "core/base/Types.h"
#include "core/testing/TempDir.h"
#include "engine/gfx/GfxFunctionTable.h"

#include <gtest/gtest.h>

#include <string>

class CCanvas;
class CDrawPort;
class CSystemWindow;
class CWindowCanvas;

// Registers the metadata of the core, the engine and the GUI once per process.
void gtfRegisterMetadata();

class CGuiTestFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the graphics library with the software renderer on an offscreen window of the size and clears
  // the canvas to the colour. One canvas a test.
  void StartCanvas(PIX pixWidth, PIX pixHeight, COLOR colClear);
  // The canvas's own draw port (its whole area).
  CDrawPort *CanvasDrawPort() const;
  PIX CanvasWidth() const;
  PIX CanvasHeight() const;
  // A pixel of the canvas as the renderer left it (0xAARRGGBB).
  COLOR Pixel(PIX x, PIX y) const;
  // Saves the canvas as "Temp/Screens/<name>.tga" in the prefix ("<suite>.<test>" for an empty name); returns
  // the picture's host path.
  std::string SaveImage(const std::string &strName = "") const;

  CTempDir gtf_tdPrefix{true};

private:
  void StopCanvas();

  CSystemWindow *gtf_psw = nullptr;
  CWindowCanvas *gtf_pwc = nullptr;
  std::string gtf_strOldRoot;
};
