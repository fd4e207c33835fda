#pragma once
// A test of installer pages in the running GUI: a fresh prefix that is the file system's root, the baked
// fonts at the installer's font paths, and one installer instance whose InitGui opens the work panel on the
// offscreen backend, as the program does. A page runs modally exactly as in the program, driven by an input
// script (core/platform/InputScript.md) whose keys and clicks go into the work panel's window; a watchdog
// ends a run that the script left unfinished, so that a wrong test fails instead of hanging.
//
//   StartInstallerGui();
//   Set("DlgA.Class", "CInsDlgWizard");
//   CInstallerDialog *pid = RunPage("DlgA", "key Escape\nkey Enter\n");
//   EXPECT_EQ(pid->dlg_iResult, IDR_CANCELLED);

#include "core/platform/tests/ScopedVariable.h"
#include "gui/testing/GuiTestFixture.h"
#include "installer/InstallerDialog.h"
#include "installer/InstallerInstance.h"

#include <string>

class CInstallerPageTest : public CGuiTestFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // The installer's GUI (work panel of the size, 500 by 375 by default) as InitGui makes it.
  void StartInstallerGui(const char *strPanelSize = "");
  void Set(const char *strName, const char *strValue) { ipt_inst.SetVariable(strName, strValue); }
  std::string Get(const char *strName) const { return ipt_inst.GetVariable(strName).ConstData(); }

  // Makes the page current and lets it settle; the page, null when none was made.
  CInstallerDialog *MakePage(const char *strPage);
  // Runs the current page modally while the script drives it; the page.
  CInstallerDialog *RunCurrentPage(const std::string &strScript);
  // Both in one.
  CInstallerDialog *RunPage(const char *strPage, const std::string &strScript) {
    return MakePage(strPage) != nullptr ? RunCurrentPage(strScript) : nullptr;
  }
  // Runs the page loop from the current page while the script drives it; the loop's last result.
  INDEX RunPagesWithScript(const std::string &strScript);
  // Steps the GUI until it settles (layout, repaints).
  void Settle();

  // A pixel of the work panel's window (0xAARRGGBB).
  COLOR WindowPixel(INDEX x, INDEX y) const;
  // Whether any pixel of the box (left, top, right, bottom; right and bottom excluded) has the colour.
  BOOL BoxHasColor(const Box2l &box, COLOR col) const;
  // How many pixels of the box differ from the colour.
  INDEX CountOtherPixels(const Box2l &box, COLOR col) const;
  // Saves the window as "<name>.tga" in the installer tests' screen folder of the build; the host path.
  std::string SaveScreen(const std::string &strName) const;
  // The host path of a file for the script to save: "<name>.tga" in the screen folder.
  static std::string ScreenPath(const std::string &strName);

  // Where the watchdog found the run unfinished (0 when it never had to step in).
  INDEX ipt_ctWatchdogEnds = 0;

  CScopedVariable ipt_user{"USERNAME", "tester"};
  CScopedVariable ipt_video{"TELMORA_VIDEO", "offscreen"};
  CInstallerInstance ipt_inst;

private:
  void StartScript(const std::string &strScript);
  void StopWatchdog();
  static void Watchdog(void *pArgument);

  BOOL ipt_bGui = FALSE;
  BOOL ipt_bWatching = FALSE;
  INDEX ipt_ctIdleAfterScript = 0;
  INDEX ipt_iScript = 0;
};
