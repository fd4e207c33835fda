/*
 * Brings up the resource system and the files the installer's GUI needs, runs pages under an input
 * script, and reads back what the window shows. SetUp registers the types and fills the prefix,
 * StartInstallerGui opens the window, and a page is then made current and run. Both ways of
 * running start the script together with an idle callback that counts passes once the script has
 * ended, and stop both afterwards. The pixel methods read the main window's surface directly.
 * TearDown undoes all this, also after a test that stopped halfway.
 */
#include "installer/tests/InstallerPageFixture.h"

#include "core/base/Memory.h"
#include "core/platform/InputScript.h"
#include "core/platform/MessagePump.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/Threads.h"
#include "core/platform/WindowBackend.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "core/resources/TGAFileType.h"
#include "engine/gfx/DefaultFont.h"
#include "engine/gfx/TextureService.h"
#include "gui/core/EngineGui.h"
#include "gui/core/SkinRegistries.h"
#include "gui/dialogs/MessageBox.h"
#include "installer/tests/InstallerMetadata.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The baked fonts under the names the installer registers.
struct FontCopy {
  // Relative to TELMORA_BAKED_FONT_DIR.
  const char *fc_strBaked;
  // Relative to the prefix; SetUp creates the missing folders before it copies the font there.
  const char *fc_strInstaller;
};
const FontCopy g_afcFonts[] = {
    {"Normal.fnt", "Content/TelmoraEditor2/Gui/Default/Fonts/Tahoma8.fnt"},
    {"Bold.fnt", "Content/TelmoraEditor2/Gui/Default/Fonts/Tahoma8B.fnt"},
    {"BigBold.fnt", "Content/TelmoraEditor2/Gui/Default/Fonts/Large/Tahoma8B.fnt"},
    {"Fixed.fnt", "Content/TelmoraEditor2/Gui/Default/Fonts/CourierNew10.fnt"},
};

// Idle passes without script commands after which a run that is still going is ended.
constexpr INDEX FIXTURE_WATCHDOG_PASSES = 50;

} // namespace

void CInstallerPageTest::SetUp() {
  // The thread registry, which the engine's start-up starts: an installation copies on worker threads.
  thrStartMultiThreading();
  CGuiTestFixture::SetUp();
  itRegisterMetadata();
  resCreateResourceTypeRegistry();
  resRegisterResourceFileType();
  fntRegisterFontType();
  // The default style's images are TGA pictures read as textures, as the engine's start-up and its texture
  // service make them readable in the program.
  resCreateTGAFileType();
  texRegisterTextureType();
  for (const FontCopy &fc : g_afcFonts) {
    const fs::path pathTo = fs::path(gtf_tdPrefix.Path()) / fc.fc_strInstaller;
    fs::create_directories(pathTo.parent_path());
    fs::copy_file(fs::path(TELMORA_BAKED_FONT_DIR) / fc.fc_strBaked, pathTo);
  }
  // The default style's images (check marks, radio bullets, arrows), as the product's configuration ships them.
  fs::copy(fs::path(TELMORA_GUI_SKIN_DIR) / "Content", fs::path(gtf_tdPrefix.Path()) / "Content",
           fs::copy_options::recursive | fs::copy_options::skip_existing);
}

// Callback and script go first, so that neither acts on an instance that is shutting down.
// Resource files are deleted while their types are still registered, and the type registry goes
// after the types.
void CInstallerPageTest::TearDown() {
  StopWatchdog();
  sysStopInputScript();
  if (ipt_bGui) {
    ipt_inst.Shutdown();
    ipt_bGui = FALSE;
  }
  guiClearFonts();
  for (CResourceFile *prf : resGetFiles()) memDeleteObject(prf);
  texUnregisterTextureType();
  fntUnregisterFontType();
  resDeleteResourceTypeRegistry();
  sysStopWindowSystem();
  CGuiTestFixture::TearDown();
}

void CInstallerPageTest::StartInstallerGui(const char *strPanelSize) {
  Set("PanelSize", strPanelSize);
  ipt_inst.InitGui();
  // Set before the assertion, so that TearDown shuts the instance down even when no main window
  // came up.
  ipt_bGui = TRUE;
  ASSERT_NE(ipt_inst.GetMainWindow(), nullptr);
  Settle();
}

CInstallerDialog *CInstallerPageTest::MakePage(const char *strPage) {
  ipt_inst.CreateDialog(strPage);
  Settle();
  return ipt_inst.GetCurrentDialog();
}

void CInstallerPageTest::StartScript(const std::string &strScript) {
  // The running number gives each script of a test its own file: Script0.txt, then Script1.txt.
  const std::string strFile = gtf_tdPrefix.Write("Temp/Script" + std::to_string(ipt_iScript++) + ".txt", strScript);
  sysStartInputScript(CString(strFile.c_str()));
  ipt_ctIdleAfterScript = 0;
  ipt_bWatching = TRUE;
  guiAddIdleCallback(&Watchdog, this);
}

void CInstallerPageTest::StopWatchdog() {
  // Makes a second call harmless: a run stops the watchdog itself, and TearDown calls this again.
  if (!ipt_bWatching) return;
  ipt_bWatching = FALSE;
  guiRemoveIdleCallback(&Watchdog, this);
}

// Registered with the fixture as its argument, which removal must repeat. Passes count only while
// no script runs: after the script's end, 49 of them return early and the 50th records a failure
// and ends one modal level.
void CInstallerPageTest::Watchdog(void *pArgument) {
  CInstallerPageTest *pt = static_cast<CInstallerPageTest *>(pArgument);
  if (sysIsInputScriptRunning()) {
    pt->ipt_ctIdleAfterScript = 0;
    return;
  }
  // Keep the loop going round instead of waiting for input that will never come.
  sysWakeMessageLoop();
  if (++pt->ipt_ctIdleAfterScript < FIXTURE_WATCHDOG_PASSES) return;
  // Counting starts again, so if a page is still running after its message box was closed, another
  // 50 passes end the page too.
  pt->ipt_ctIdleAfterScript = 0;
  pt->ipt_ctWatchdogEnds++;
  ADD_FAILURE() << "the input script ended before the run";
  // A running message box is ended before the page, and the page is left alone in this pass.
  CMessageBoxDlg *pmbd = guiGetRunningMessageBox();
  if (pmbd != nullptr) {
    pmbd->EndModal();
    return;
  }
  CInstallerDialog *pid = pt->ipt_inst.GetCurrentDialog();
  if (pid != nullptr && pid->GetHost() != nullptr && pid->IsModal()) pid->EndModal();
}

// The page is fetched before the run, so the caller gets the page that ran even if another has
// become current since. Without a current page no script is started.
CInstallerDialog *CInstallerPageTest::RunCurrentPage(const std::string &strScript) {
  CInstallerDialog *pid = ipt_inst.GetCurrentDialog();
  if (pid == nullptr) return nullptr;
  StartScript(strScript);
  pid->Run();
  StopWatchdog();
  sysStopInputScript();
  Settle();
  return pid;
}

INDEX CInstallerPageTest::RunPagesWithScript(const std::string &strScript) {
  StartScript(strScript);
  const INDEX iResult = ipt_inst.RunPages();
  StopWatchdog();
  sysStopInputScript();
  Settle();
  return iResult;
}

// Always 20 rounds of messages and one GUI step; nothing checks whether the GUI has come to rest.
void CInstallerPageTest::Settle() {
  for (INDEX i = 0; i < 20; i++) {
    sysProcessMessages();
    guiStepGui(FALSE);
  }
}

// Coordinates count from the surface's top left. A missing window or a point outside fails the
// test and gives 0, which no real pixel can equal, since those have full alpha.
COLOR CInstallerPageTest::WindowPixel(INDEX x, INDEX y) const {
  CSystemWindow *psw = ipt_inst.GetMainWindow();
  CWindowSurface ws;
  if (psw == nullptr || !sysGetWindowBackend().GetSurface(psw->sw_hwHandle, ws) || x < 0 || y < 0 ||
      x >= ws.ws_iWidth || y >= ws.ws_iHeight) {
    ADD_FAILURE() << "no window pixel at " << x << ", " << y;
    return 0;
  }
  // The alpha byte is forced to FF, so 0x00112233 reads as 0xFF112233; colours compared with it
  // need FF there as well.
  return COLOR(ws.Row(y)[x]) | 0xFF000000;
}

// A box from x 10 to 12 reads columns 10 and 11; an empty box gives FALSE.
BOOL CInstallerPageTest::BoxHasColor(const Box2l &box, COLOR col) const {
  for (INDEX y = box.y0; y < box.y1; y++) {
    for (INDEX x = box.x0; x < box.x1; x++) {
      if (WindowPixel(x, y) == col) return TRUE;
    }
  }
  return FALSE;
}

// A point outside the window reads as 0, so it counts as different from an opaque colour besides
// failing the test.
INDEX CInstallerPageTest::CountOtherPixels(const Box2l &box, COLOR col) const {
  INDEX ct = 0;
  for (INDEX y = box.y0; y < box.y1; y++) {
    for (INDEX x = box.x0; x < box.x1; x++) ct += WindowPixel(x, y) != col;
  }
  return ct;
}

// Creates the folder too, so a script can save to the returned path at once.
std::string CInstallerPageTest::ScreenPath(const std::string &strName) {
  fs::create_directories(TELMORA_INSTALLER_SCREENS);
  return (fs::path(TELMORA_INSTALLER_SCREENS) / (strName + ".tga")).string();
}

// Gives an empty path and a test failure when there is no surface; a file of the same name is the
// one written to again.
std::string CInstallerPageTest::SaveScreen(const std::string &strName) const {
  CSystemWindow *psw = ipt_inst.GetMainWindow();
  CWindowSurface ws;
  if (psw == nullptr || !sysGetWindowBackend().GetSurface(psw->sw_hwHandle, ws)) {
    ADD_FAILURE() << "no window to save";
    return "";
  }
  const std::string strPath = ScreenPath(strName);
  sysSaveSurfaceTGA(ws, CString(strPath.c_str()));
  return strPath;
}
