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
//
// A test of the running GUI starts EngineGui on that window (StartEngineGui), drives it with keys and mouse
// events injected at window coordinates, each followed by a pass of the message pump, and steps it until the
// queues and the scheduled actions are empty. The window clock is the fixture's own: it stands still until
// the test advances it, so timers fire exactly when a test says.
//
//   StartEngineGui(64, 64);
//   PressKeys({0x38, 0x3E});          // Alt+F4: down in order, up in reverse order
//   EXPECT_EQ(guiRunModalLoop(), 0);  // the quit came

#include "core/base/Console.h"
#include "core/base/Types.h"
#include "core/testing/TempDir.h"
#include "engine/gfx/GfxFunctionTable.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

class CCanvas;
class CDrawPort;
class CSystemWindow;
class CWindowBackend;
class CWindowCanvas;

// Registers the metadata of the core, the engine and the GUI once per process.
void gtfRegisterMetadata();
// Saves "Icons.tex" in the root, 8 x 8 texels: rows 0 to 3 red (0xFFFF0000) in columns 0 to 3 and blue
// (0xFF0000FF) in 4 to 7, rows 4 to 7 white. The texture resource type must be registered.
void gtfSaveIconSheet();

class CGuiTestFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // The window backend that the next StartCanvas installs instead of a fresh offscreen one (the fixture
  // hands it to the window layer, which owns it from then on).
  void UseWindowBackend(CWindowBackend *pwb) { gtf_pwbNext = pwb; }
  // Starts the graphics library with the software renderer on an offscreen window of the size and clears
  // the canvas to the colour. One canvas a test.
  void StartCanvas(PIX pixWidth, PIX pixHeight, COLOR colClear);
  // The canvas's own draw port (its whole area).
  CDrawPort *CanvasDrawPort() const;
  PIX CanvasWidth() const;
  PIX CanvasHeight() const;
  // A pixel of the canvas as the renderer left it (0xAARRGGBB).
  COLOR Pixel(PIX x, PIX y) const;
  // The canvas and the main window as above (the ones a test made already, when it did), the window's events
  // handed to the GUI, and EngineGui started (without a content folder). bWindowless starts it in windowless
  // mode (the window still exists). A test may stop and start the GUI again on the same window.
  void StartEngineGui(PIX pixWidth, PIX pixHeight, BOOL bWindowless = FALSE);
  // Stops EngineGui when it runs; TearDown calls it.
  void StopEngineGui();
  // A key (9-bit scan code) going down or up, and one pass of the message pump.
  void InjectKey(INDEX iScanCode, BOOL bDown);
  // The keys go down in order and come up in reverse order, each followed by a pass of the pump.
  void PressKeys(std::initializer_list<INDEX> aiScanCodes);
  // The mouse moved to a point of the window's client area, a button (HMB_*) going down or up there, each
  // followed by a pass of the pump.
  void InjectMouseMove(PIX x, PIX y);
  void InjectMouseButton(PIX x, PIX y, INDEX iButton, BOOL bDown);
  // One pass of the message pump (sysProcessMessages): 0 when the quit message was taken.
  INDEX PumpMessages();
  // Plays an input script (a host file) through the message pump until it has run out, within a bounded
  // number of waits for the window's events, and expects it to have finished.
  void RunInputScript(const std::string &strHostPath);
  // Steps the GUI (without waiting) until no layout work, scheduled action or message is left; FALSE when it
  // did not settle within a bounded number of steps.
  BOOL StepUntilIdle();
  // The fixture's window clock, in milliseconds from the start of the test.
  void AdvanceClock(SQUAD sqMilliseconds);
  // The main window.
  CSystemWindow *MainWindow() const { return gtf_psw; }
  // The default cursor sheet in the prefix's content folder, so that the cursor chosen after every mouse event
  // exists: a blank 32-bit TGA as wide as the sheet's 13 cursors of 32 x 32.
  void WriteBlankCursorSheet() const;
  // The GUI's preserved data written to the profile folder's "EngineGUI" preference file in its
  // "Gui/PreservedData" section, as the preferences service writes it, then forgotten and read back from that
  // file; FALSE when the file was not written or did not come back.
  static BOOL SavePreservedDataAndReadItBack(const char *strProfileFolder);

  // Saves the canvas as "Temp/Screens/<name>.tga" in the prefix ("<suite>.<test>" for an empty name), and the
  // canvas of every other window shown (popups, dialogs) as "Temp/Screens/<name>.popup<n>.tga", n counting
  // from 1 in the order the canvases were made; returns the main picture's host path.
  std::string SaveImage(const std::string &strName = "") const;
  // A copy of a saved picture in the folder that TELMORA_TEST_SCREENS names, when it names one.
  static void KeepImage(const std::string &strFile, const std::string &strName);

  CTempDir gtf_tdPrefix{true};

private:
  void StopCanvas();

  BOOL gtf_bEngineGui = FALSE;
  CWindowBackend *gtf_pwbNext = nullptr;
  CSystemWindow *gtf_psw = nullptr;
  CWindowCanvas *gtf_pwc = nullptr;
  std::string gtf_strOldRoot;
  FConsolePathHook gtf_pfOldConsolePath = nullptr;
};
