// The sample's wizards in real windows of the display backend on a virtual X server, driven by input scripts
// of keys, each page saved as a picture: the installation through every page (welcome, licence, destination
// folder, choices, installing, finish) and the uninstallation (welcome, uninstalling, finish); and the
// destination page with its folder chooser driven by keys and clicks that the X server itself delivers. The
// pictures are kept in the folder that TELMORA_SAMPLE_SCREENS names, when set (the README's pictures come from
// there).

#include "core/base/Memory.h"
#include "core/platform/Process.h"
#include "core/platform/tests/ScopedVariable.h"
#include "core/testing/HostFiles.h"
#include "core/testing/TempDir.h"
#include "core/testing/VirtualDisplay.h"
#include "engine/gfx/TgaFile.h"
#include "sample/tests/XServerInput.h"
#include "sample/tests/XServerPicture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr PIX PANEL_WIDTH = 500, PANEL_HEIGHT = 375; // the configuration's "PanelSize", frame included
constexpr PIX LOGO_WIDTH = 163;                         // the large logo down the left of a logo page
constexpr PIX SMALL_LOGO_WIDTH = 100;                    // the small logo at the right end of the header band
// The default style's colours (0xAARRGGBB): the header band and text boxes, the pages' grey, the bar's fill.
constexpr COLOR COL_WHITE = 0xFFFFFFFF;
constexpr COLOR COL_PAGE_GREY = 0xFFD4D0C8;
constexpr COLOR COL_BAR_FILL = 0xFF0A246A;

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

// Everything a writer puts into the named pipe, once it has opened, written and closed it; nullopt when no
// writer has come and gone within two minutes (the program ended or hangs), so that the test fails instead of
// waiting for ever.
std::optional<std::string> ReadPipe(const std::string &strPath) {
  const int fd = open(strPath.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string strBytes;
  bool bDone = false;
  while (!bDone) {
    pollfd pfd = {fd, POLLIN, 0};
    // Until a writer opens the pipe, the poll waits (no hang-up is reported for a writer that never came).
    if (poll(&pfd, 1, 120000) <= 0) break;
    char ach[65536];
    const ssize_t ct = read(fd, ach, sizeof(ach));
    if (ct > 0) strBytes.append(ach, size_t(ct));
    bDone = ct == 0 || (ct < 0 && errno != EAGAIN && errno != EINTR);
  }
  close(fd);
  if (!bDone) return std::nullopt;
  return strBytes;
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

  // Checks a common page's picture: the white header band across the top, and the licence's white text box
  // filling the middle, or a middle mostly of the page's grey (a folder's text box is a small part of it).
  void ExpectCommonPage(const std::string &strName, BOOL bWhiteBox) const {
    SCOPED_TRACE(strName);
    const Picture pic = LoadPicture(Shot(strName));
    ASSERT_GT(pic.pixWidth, PANEL_WIDTH - 20);
    ASSERT_GT(pic.pixHeight, PANEL_HEIGHT - 60);
    // The band left of the small logo is white; the logo's own picture is not.
    EXPECT_GT(Share(pic, 0, 0, pic.pixWidth - SMALL_LOGO_WIDTH - 4, 40, COL_WHITE), 0.8) << "no header";
    EXPECT_LT(Share(pic, pic.pixWidth - SMALL_LOGO_WIDTH + 4, 0, pic.pixWidth - 4, 40, COL_WHITE), 0.5)
        << "no small logo";
    const double dBox = Share(pic, 40, 80, 450, 240, COL_WHITE);
    if (bWhiteBox) {
      EXPECT_GT(dBox, 0.5) << "no text box";
    } else {
      EXPECT_LT(dBox, 0.25) << "a large text box";
    }
  }

  // Checks the installing page's picture: no header, and a progress bar partly filled.
  void ExpectInstallingPage(const std::string &strName) const {
    SCOPED_TRACE(strName);
    // The installing page has the common frame: its header and small logo, and no large text box.
    ExpectCommonPage(strName, FALSE);
    const Picture pic = LoadPicture(Shot(strName));
    ASSERT_GT(pic.pixWidth, PANEL_WIDTH - 20);
    // The bar's rows hold its fill colour; in the middle one, from its first to its last pixel that is not
    // the page's grey, the fill takes a part of the bar.
    std::vector<PIX> aFilledRows;
    for (PIX y = 0; y < pic.pixHeight; y++) {
      if (Share(pic, 0, y, pic.pixWidth, y + 1, COL_BAR_FILL) > 0.02) aFilledRows.push_back(y);
    }
    ASSERT_FALSE(aFilledRows.empty()) << "no bar";
    const PIX y = aFilledRows[aFilledRows.size() / 2];
    PIX xFirst = -1, xLast = -1;
    INDEX ctFilled = 0;
    for (PIX x = 0; x < pic.pixWidth; x++) {
      if (pic.At(x, y) == COL_PAGE_GREY) continue;
      if (xFirst < 0) xFirst = x;
      xLast = x;
      ctFilled += pic.At(x, y) == COL_BAR_FILL ? 1 : 0;
    }
    const double dFilled = double(ctFilled) / double(xLast - xFirst + 1);
    EXPECT_GT(dFilled, 0.05);
    EXPECT_LT(dFilled, 0.95);
  }

  // The share of the box's pixels that have the colour.
  static double Share(const Picture &pic, PIX x0, PIX y0, PIX x1, PIX y1, COLOR col) {
    INDEX ct = 0;
    for (PIX y = y0; y < y1; y++) {
      for (PIX x = x0; x < x1; x++) ct += pic.At(x, y) == col ? 1 : 0;
    }
    return double(ct) / double((x1 - x0) * (y1 - y0));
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
  // Keys only: Enter presses the focused Next (Install, Finish), Alt+A the licence's "I &accept". The
  // installing page waits for nobody; a failure of a middle copy holds it on its question (a window of its
  // own, which the page's picture leaves out), and Retry goes on.
  sst_td.Write("install.script", "idle\nsave shots/install-welcome.tga\nkey Enter\n"
                                 "idle\nsave shots/install-licence.tga\nkey Left Alt + A\nkey Enter\n"
                                 "idle\nsave shots/install-folder.tga\nkey Enter\n"
                                 "idle\nsave shots/install-choices.tga\nkey Enter\n"
                                 "idle\nsave shots/install-installing.tga\nkey R\n"
                                 "idle\nsave shots/install-finish.tga\nkey Enter\n");
  sst_td.Write("uninstall.script", "idle\nsave shots/uninstall-welcome.tga\nkey Enter\nidle\n"
                                   "save shots/uninstall-finish.tga\nkey Enter\n");
  {
    CScopedVariable script("TELMORA_INPUT_SCRIPT", sst_td.File("install.script").c_str());
    CScopedVariable faults("TELMORA_FAULTS", "write:1:io:*/Levels/Level03/Level.wld");
    ASSERT_EQ(tstRunProgram(TELMORA_SAMPLE_SETUP, {}), 0);
  }
  const std::string strGame = Prefix("Program Files/Telmora Sample Game");
  ASSERT_TRUE(fs::exists(strGame + "/Installation.dat"));
  // The licence was accepted (Next stays locked until it is), and the retried copy is whole.
  EXPECT_TRUE(tstReadHostFile(strGame + "/Levels/Level03/Level.wld") ==
              tstReadHostFile(fs::path(TELMORA_SAMPLE_PAYLOAD) / "Levels/Level03/Level.wld"));
  // The choices' defaults: the desktop shortcut is chosen.
  EXPECT_TRUE(fs::exists(Prefix("Users/tester/Desktop/Telmora Sample Game.lnk")));
  {
    CScopedVariable script("TELMORA_INPUT_SCRIPT", sst_td.File("uninstall.script").c_str());
    EXPECT_EQ(tstRunProgram(strGame + "/Bin/Uninstall.exe", {}), 0);
  }
  EXPECT_FALSE(fs::exists(strGame));

  for (const char *strName : {"install-welcome", "install-finish", "uninstall-welcome", "uninstall-finish"}) {
    ExpectLogoPage(strName);
  }
  ExpectCommonPage("install-licence", TRUE);
  ExpectCommonPage("install-folder", FALSE);
  ExpectCommonPage("install-choices", FALSE);
  ExpectInstallingPage("install-installing");
  if (const char *strKeep = std::getenv("TELMORA_SAMPLE_SCREENS")) {
    fs::create_directories(strKeep);
    fs::copy(sst_td.File("shots"), strKeep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

// The first page in a real window: what the display shows of the window is the whole page, as the program drew
// it. The program saves its picture of the page into one named pipe and then waits on a second one, so the
// display is read while the page stands; then the wizard is cancelled.
TEST_F(SampleScreensTest, TheFirstPageIsShownWholeOnTheDisplay) {
  if (!sst_vd.Use()) GTEST_SKIP() << "no display and no virtual X server";
  const std::string strDrawn = sst_td.File("drawn.tga"), strHold = sst_td.File("hold.tga");
  ASSERT_EQ(mkfifo(strDrawn.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(strHold.c_str(), 0600), 0);
  sst_td.Write("first.script", "idle\nsave drawn.tga\nsave hold.tga\nkey Escape\nidle\nkey Left Alt + Y\n");
  CScopedVariable script("TELMORA_INPUT_SCRIPT", sst_td.File("first.script").c_str());
  const char *const astrNone[] = {nullptr};
  const INDEX hSetup = sysStartProcess(TELMORA_SAMPLE_SETUP, astrNone);
  ASSERT_NE(hSetup, -1);

  const std::optional<std::string> strPicture = ReadPipe(strDrawn);
  const XServerPicture xsp = tstXServerPictureOf("Telmora Installer");
  const std::optional<std::string> strHeld = ReadPipe(strHold);
  EXPECT_EQ(sysWaitForProcess(hSetup), 2) << "not cancelled";
  ASSERT_TRUE(strPicture.has_value()) << "the program saved no picture of its first page";
  ASSERT_TRUE(strHeld.has_value());
  sst_td.Write("shots/first.tga", *strPicture);
  const Picture pic = LoadPicture(sst_td.File("shots/first.tga"));

  // The window on the display is the client area, all of it as the program drew it.
  ASSERT_EQ(xsp.iWidth, pic.pixWidth);
  ASSERT_EQ(xsp.iHeight, pic.pixHeight);
  INDEX ctOther = 0;
  PIX yFirstOther = -1;
  for (PIX y = 0; y < pic.pixHeight; y++) {
    for (PIX x = 0; x < pic.pixWidth; x++) {
      if (xsp.At(x, y) == (pic.At(x, y) | 0xFF000000)) continue;
      if (yFirstOther < 0) yFirstOther = y;
      ctOther++;
    }
  }
  EXPECT_EQ(ctOther, 0) << "from row " << yFirstOther;
  // The welcome page: the white area right of the logo below its text, the logo's night sky (no black) at
  // the top and bottom of its column, and the grey button strip along the bottom.
  struct Point {
    PIX x, y;
    COLOR col;
    bool bEqual;
  };
  const Point aPoints[] = {{400, 250, COL_WHITE, true}, {LOGO_WIDTH / 2, 5, 0xFF000000, false},
                           {LOGO_WIDTH / 2, 280, 0xFF000000, false}, {5, pic.pixHeight - 5, COL_PAGE_GREY, true}};
  for (const Point &p : aPoints) {
    EXPECT_EQ(xsp.At(p.x, p.y) == p.col, p.bEqual) << p.x << ", " << p.y << ": " << std::hex << xsp.At(p.x, p.y);
  }
}

// The user's own keys and clicks, through the display: Browse on the destination page opens the folder
// chooser, which is left with Escape or a click on Ok; then a click in the folder box, Ctrl+A, Delete and the
// folder typed, and Next, install into the folder typed. The display sends each key to the window that has its
// focus, so the focus must come back to the installer's window when the chooser's window goes: there is no
// window manager on the virtual display to do it.
TEST_F(SampleScreensTest, AfterTheFolderChooserTheFolderBoxTakesWhatIsTypedOnTheDisplay) {
  if (!sst_vd.Use()) GTEST_SKIP() << "no display and no virtual X server";
  XServerInput xsi;
  if (!xsi.Usable()) GTEST_SKIP() << "the display takes no made-up input";
  // The places of the controls in the installer's window (the destination page's Browse button, its folder
  // box and the Next button) and in the chooser's, from its bottom-right corner, frame included (Ok).
  constexpr int X_BROWSE = 437, Y_BROWSE = 170, X_BOX = 208, Y_BOX = 170, X_NEXT = 373, Y_NEXT = 328;
  constexpr int X_OK_FROM_RIGHT = 140, Y_OK_FROM_BOTTOM = 24;
  struct Case {
    const char *strWhat;
    bool bClickOk;
  };
  const Case aCases[] = {{"Escape", false}, {"a click on Ok", true}};
  fs::create_directories(sst_td.File("shots"));
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CTempDir tdPrefix(true);
    CTempDir td;
    // The program stops at each pair of pictures: it stands at the first while the test looks at the display,
    // and goes on from the second once the test's input has reached it.
    const char *const astrPipes[] = {"page", "browsed", "chooser", "left", "closed", "typed", "taken", "next"};
    for (const char *strPipe : astrPipes) ASSERT_EQ(mkfifo(td.File(std::string(strPipe) + ".tga").c_str(), 0600), 0);
    td.Write("install.script", "idle\nkey Enter\n"
                               "idle\nkey Left Alt + A\nkey Enter\n"
                               "idle\nsave page.tga\nsave browsed.tga\n"
                               "idle\nsave chooser.tga\nsave left.tga\n"
                               "idle\nsave closed.tga\nsave typed.tga\n"
                               "idle\nsave taken.tga\nsave next.tga\n"
                               "idle\nkey Enter\n"
                               "idle\nkey R\n"
                               "idle\nkey Enter\n");
    CScopedVariable script("TELMORA_INPUT_SCRIPT", td.File("install.script").c_str());
    // A failed copy holds the installing page on its question, so that the last Enter is the finish page's.
    CScopedVariable faults("TELMORA_FAULTS", "write:1:io:*/Levels/Level03/Level.wld");
    const char *const astrNone[] = {nullptr};
    const INDEX hSetup = sysStartProcess(TELMORA_SAMPLE_SETUP, astrNone);
    ASSERT_NE(hSetup, -1);
    // Each step: the program stands at a picture (what it shows is returned), the test's input goes to the
    // display, and the program goes on from the next picture. Empty when the program did not come.
    INDEX iPipe = 0;
    const auto Step = [&](const std::function<void()> &fnInput) -> std::optional<std::string> {
      const std::optional<std::string> strStanding = ReadPipe(td.File(std::string(astrPipes[iPipe]) + ".tga"));
      if (!strStanding.has_value()) return std::nullopt;
      fnInput();
      xsi.Sync();
      if (!ReadPipe(td.File(std::string(astrPipes[iPipe + 1]) + ".tga")).has_value()) return std::nullopt;
      iPipe += 2;
      return strStanding;
    };
    int x = 0, y = 0, iWidth = 0, iHeight = 0, xc = 0, yc = 0, iWidthChooser = 0, iHeightChooser = 0;
    const bool bSteps =
        Step([&] {
          ASSERT_TRUE(xsi.WindowBox("Telmora Installer", x, y, iWidth, iHeight));
          xsi.Click(x + X_BROWSE, y + Y_BROWSE);
        }) &&
        Step([&] {
          ASSERT_TRUE(xsi.WindowBox("Destination folder", xc, yc, iWidthChooser, iHeightChooser)) << "no chooser";
          if (c.bClickOk) {
            xsi.Click(xc + iWidthChooser - X_OK_FROM_RIGHT, yc + iHeightChooser - Y_OK_FROM_BOTTOM);
          } else {
            xsi.Key("Escape");
          }
        }) &&
        Step([&] {
          EXPECT_FALSE(xsi.WindowBox("Destination folder", xc, yc, iWidthChooser, iHeightChooser)) << "a chooser";
          xsi.Click(x + X_BOX, y + Y_BOX);
          xsi.Key("a", true);
          xsi.Key("Delete");
          xsi.Type("C:\\Games\\Typed\\");
        });
    // The page as the typed folder left it, kept to be looked at; then Next.
    const std::optional<std::string> strTyped = bSteps ? Step([&] { xsi.Click(x + X_NEXT, y + Y_NEXT); }) : std::nullopt;
    if (!strTyped.has_value()) {
      ADD_FAILURE() << "the program did not come to its picture " << astrPipes[iPipe];
      // It would wait for its pictures' reader for ever.
      kill(pid_t(hSetup), SIGKILL);
    }
    EXPECT_EQ(sysWaitForProcess(hSetup), 0);
    if (strTyped.has_value()) {
      sst_td.Write(std::string("shots/typed-after-") + (c.bClickOk ? "ok" : "escape") + ".tga", *strTyped);
    }
    EXPECT_TRUE(fs::exists(tdPrefix.File("Games/Typed/Installation.dat")));
    EXPECT_FALSE(fs::exists(tdPrefix.File("Program Files/Telmora Sample Game")));
  }
  if (const char *strKeep = std::getenv("TELMORA_SAMPLE_SCREENS")) {
    fs::create_directories(strKeep);
    fs::copy(sst_td.File("shots"), strKeep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}
