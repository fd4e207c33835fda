// The sample's wizards in real windows of the display backend on a virtual X server, clicked through by
// input scripts, each page saved as a picture: the installation (welcome, then the installing page, which
// leads to the finish page) and the uninstallation (welcome, uninstalling, finish). The pictures are kept in
// the folder that TELMORA_SAMPLE_SCREENS names, when set (the README's pictures come from there).

#include "core/base/Memory.h"
#include "core/platform/Process.h"
#include "core/platform/tests/ScopedVariable.h"
#include "core/testing/HostFiles.h"
#include "core/testing/TempDir.h"
#include "core/testing/VirtualDisplay.h"
#include "engine/gfx/TgaFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

constexpr PIX PANEL_WIDTH = 500, PANEL_HEIGHT = 375; // the configuration's "PanelSize", frame included
constexpr PIX LOGO_WIDTH = 163;                         // the large logo down the left of a logo page

struct Picture {
  PIX pixWidth = 0, pixHeight = 0;
  std::vector<COLOR> acol;
  COLOR At(PIX x, PIX y) const { return acol[size_t(y * pixWidth + x)]; }
};

Picture LoadPicture(const std::string &strHostPath) {
  Picture pic;
  BOOL bAlpha = FALSE;
  COLOR *pcol = texLoadTGA(("$Z:" + strHostPath).c_str(), pic.pixWidth, pic.pixHeight, bAlpha);
  pic.acol.assign(pcol, pcol + pic.pixWidth * pic.pixHeight);
  memHeapFree(pcol);
  return pic;
}

class SampleScreensTest : public testing::Test {
protected:
  std::string Prefix(const std::string &strRelative) const { return sst_tdPrefix.File(strRelative); }
  std::string Shot(const std::string &strName) const { return sst_td.File("shots/" + strName + ".tga"); }

  // Checks a logo page's picture: the window's client area, and the title's big letters right of the place of
  // the large logo.
  void ExpectLogoPage(const std::string &strName) const {
    SCOPED_TRACE(strName);
    const Picture pic = LoadPicture(Shot(strName));
    // The window's box is the configuration's "PanelSize"; its client area lies inside the frame.
    ASSERT_GT(pic.pixWidth, PANEL_WIDTH - 20);
    ASSERT_LE(pic.pixWidth, PANEL_WIDTH);
    ASSERT_GT(pic.pixHeight, PANEL_HEIGHT - 60);
    ASSERT_LE(pic.pixHeight, PANEL_HEIGHT);
    // The title's big letters make dark pixels in its row.
    INDEX ctDark = 0;
    for (PIX y = 16; y < 60; y++) {
      for (PIX x = LOGO_WIDTH + 12; x < pic.pixWidth - 12; x++) ctDark += (pic.At(x, y) & 0xFF) < 0x80 ? 1 : 0;
    }
    EXPECT_GT(ctDark, 50) << "no title";
  }

  CScopedVariable sst_user{"USERNAME", "tester"};
  CScopedVariable sst_language{"LANG", "en_US.UTF-8"};
  CScopedVariable sst_all{"LC_ALL", nullptr};
  CScopedVariable sst_video{"TELMORA_VIDEO", "sdl"};
  CScopedVariable sst_temp{"TEMP", nullptr};
  CScopedVariable sst_files{"ProgramFiles", nullptr};
  // The X and GL libraries keep blocks for the life of a process; the programs' leak checks would count them.
  CScopedVariable sst_asan{"ASAN_OPTIONS", "detect_leaks=0"};
  CVirtualDisplay sst_vd;
  CTempDir sst_td;
  CTempDir sst_tdPrefix{true};
};

} // namespace

TEST_F(SampleScreensTest, EveryPageOfTheWizardsInAWindow) {
  if (!sst_vd.Use()) GTEST_SKIP() << "no display and no virtual X server";
  fs::create_directories(sst_td.File("shots"));
  // The welcome page goes straight to the installing page, and the destination's references are expanded as
  // in the unattended file.
  sst_td.Write("Screens.ini", "[[Screens]]\n"
                              "DlgWelcome.Next=DlgInstalling\n"
                              "PreAction00=ScreensDestination\n"
                              "[ScreensDestination]\n"
                              "ConditionVar=DestinationFolder\nConditionTerm=!=\nConditionValue=\n"
                              "SetVar=DestinationFolder\nSetValue=<DestinationFolder>\n");
  sst_td.Write("install.script", "idle\nsave shots/install-welcome.tga\nkey Enter\nidle\n"
                                 "save shots/install-finish.tga\nkey Enter\n");
  sst_td.Write("uninstall.script", "idle\nsave shots/uninstall-welcome.tga\nkey Enter\nidle\n"
                                   "save shots/uninstall-finish.tga\nkey Enter\n");
  {
    CScopedVariable script("TELMORA_INPUT_SCRIPT", sst_td.File("install.script").c_str());
    ASSERT_EQ(tstRunProgram(TELMORA_SAMPLE_SETUP, {sst_td.File("Screens.ini")}), 0);
  }
  const std::string strGame = Prefix("Program Files/Telmora Sample Game");
  ASSERT_TRUE(fs::exists(strGame + "/Installation.dat"));
  {
    CScopedVariable script("TELMORA_INPUT_SCRIPT", sst_td.File("uninstall.script").c_str());
    const AdoptedRun ar = tstRunAdoptingCopy([&] { return tstRunProgram(strGame + "/Bin/Uninstall.exe", {}); });
    EXPECT_EQ(ar.iExit, 0);
    ASSERT_GT(ar.pidCopy, 0);
    EXPECT_TRUE(WIFEXITED(ar.iStatus) && WEXITSTATUS(ar.iStatus) == 0);
  }
  EXPECT_FALSE(fs::exists(strGame));

  for (const char *strName : {"install-welcome", "install-finish", "uninstall-welcome", "uninstall-finish"}) {
    ExpectLogoPage(strName);
  }
  if (const char *strKeep = std::getenv("TELMORA_SAMPLE_SCREENS")) {
    fs::create_directories(strKeep);
    fs::copy(sst_td.File("shots"), strKeep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}
