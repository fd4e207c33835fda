/*
 * Gives each test its own file root, a window whose clock the test controls, and optionally a
 * running GUI, then takes it all down again. SetUp only switches the root and the console hook;
 * StartCanvas opens the window and graphics, and StartEngineGui calls it if the test has not.
 * Input is injected into the window backend and pumped, after which StepUntilIdle lets layout and
 * painting settle so that Pixel and SaveImage see the finished picture. Stopping runs in the
 * opposite order, GUI before canvas, and each stop does nothing if its part never started.
 */
#include "gui/testing/GuiTestFixture.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/platform/InputScript.h"
#include "core/platform/MessagePump.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "core/resources/ResourceFile.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxStartup.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TgaFile.h"
#include "engine/gfx/WindowCanvasList.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiWindowEvents.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/Preferences.h"
#include "gui/core/Profiles.h"
#include "gui/core/ScheduledActions.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The test's window clock: it moves only when the test advances it.
SQUAD g_sqClockMilliseconds = 0;
// Rounded up, so that the window layer's rounding down gives the milliseconds back.
Time TestClock() { return Time{(g_sqClockMilliseconds * 4294967296LL + 999) / 1000}; }

// Log files that a test opens on the console's channels land in the prefix, as they do under the started
// file system, and never in the folder the test program runs in.
CString MapConsolePath(const CString &strPath) { return filGetSystemPath(strPath); }

// The canvas of every window shown besides the main one, beside the main picture; the pictures' names.
std::vector<std::string> SavePopupImages(const std::string &strFile, const CSystemWindow *pswMain,
                                         const CCanvas *pcvMain) {
  std::vector<std::string> astrSaved;
  INDEX iPopup = 0;
  for (INDEX i = 0; i < gfxGetWindowCanvasCount(); i++) {
    const CWindowCanvas *pwc = gfxGetWindowCanvas(i);
    const CSystemWindow *psw = pwc->wc_pswWindow;
    if (pwc == pcvMain || psw == nullptr || psw == pswMain || !(psw->sw_ulFlags & SWF_SHOW)) continue;
    if (pwc->cv_pgsSurface == nullptr || pwc->cv_pgsSurface->gs_pColorBits == nullptr) continue;
    if (pwc->cv_pixWidth <= 0 || pwc->cv_pixHeight <= 0) continue;
    // The number rises only for pictures really taken: with one hidden and two visible popups the
    // names end in .popup1 and .popup2.
    const std::string strPopup = strFile + ".popup" + std::to_string(++iPopup);
    const std::string strRelative = "Temp/Screens/" + strPopup + ".tga";
    texSaveTGA(CString(strRelative.c_str()), static_cast<const COLOR *>(pwc->cv_pgsSurface->gs_pColorBits),
               pwc->cv_pixWidth, pwc->cv_pixHeight, FALSE);
    astrSaved.push_back(strPopup);
  }
  return astrSaved;
}

} // namespace

// Goes from the core types up to the GUI, and runs in the SetUp of each test, so the registrations
// are repeated within one test program.
void gtfRegisterMetadata() {
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("Engine");
  mdRunRegistrations("EngineGui");
}

void gtfSaveIconSheet() {
  COLOR acol[64];
  for (INDEX y = 0; y < 8; y++) {
    // Three flat areas make a wrong crop easy to see: (1, 2) gets 0xFFFF0000, (5, 2) gets
    // 0xFF0000FF, and (5, 6), in the lower half, is white.
    for (INDEX x = 0; x < 8; x++) acol[y * 8 + x] = y >= 4 ? 0xFFFFFFFF : (x < 4 ? 0xFFFF0000 : 0xFF0000FF);
  }
  CStaticTexture *ptx = memNew<CStaticTexture>();
  Ptr<CStaticTexture> ptxHeld = ptx;
  ptx->Create(8, 8, TXF_RGBA8, TXF_CONSTANT);
  ptx->SetPixels(acol);
  CResourceFile *prf = memNew<CResourceFile>();
  prf->SetFileName("Icons.tex");
  prf->AddResource(ptx, -1);
  prf->Save();
  // The local reference goes before the resource file is deleted, so that this function no longer
  // holds the texture at that point.
  ptxHeld = nullptr;
  memDeleteObject(prf);
}

void CGuiTestFixture::SetUp() {
  gtfRegisterMetadata();
  // The root and the console hook are shared by the whole process. The old values are kept for
  // TearDown; otherwise the next test would inherit a folder that went with this one.
  gtf_strOldRoot = filGetRootDirectory().ConstData();
  filSetRootDirectory(CString((gtf_tdPrefix.Path() + "/").c_str()));
  gtf_pfOldConsolePath = conSetPathHook(&MapConsolePath);
}

void CGuiTestFixture::TearDown() {
  // The root and the hook are restored last, so that anything written during the shutdown still
  // lands in the test's folder.
  StopEngineGui();
  StopCanvas();
  conSetPathHook(gtf_pfOldConsolePath);
  filSetRootDirectory(CString(gtf_strOldRoot.c_str()));
}

void CGuiTestFixture::StartCanvas(PIX pixWidth, PIX pixHeight, COLOR colClear) {
  ASSERT_EQ(gtf_pwc, nullptr) << "one canvas a test";
  // The chosen backend serves one start: the pointer is cleared below, and a later start gets
  // windows in memory again. Backend and clock are both set before the first window is created.
  sysSetWindowBackend(gtf_pwbNext != nullptr ? gtf_pwbNext : new COffscreenBackend);
  gtf_pwbNext = nullptr;
  g_sqClockMilliseconds = 0;
  sysSetWindowClock(&TestClock);
  gtf_psw = sysCreateWindow(nullptr, "GuiTest", {0, 0, pixWidth, pixHeight}, SWF_NOCAPTION, SWP_CLIENT);
  ASSERT_NE(gtf_psw, nullptr);
  sysSetMainWindow(gtf_psw);
  gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
  gtf_pwc = gfxCreateWindowCanvas(gtf_psw, GFX_DMAIN);
  ASSERT_NE(gtf_pwc, nullptr);
  gfuBeginDrawPort(gtf_pwc->cv_pdpDrawPort, TRUE);
  gfxCullFace(GFX_NONE);
  gfuSetBlendType(GFU_BT_OPAQUE);
  // The picture starts in one known colour, so a test can tell drawn pixels from untouched ones.
  gfuClearDrawPort(colClear);
  gfuPopDrawPort();
}

void CGuiTestFixture::StopCanvas() {
  // Without a window there is nothing to undo. Otherwise draw ports that a failed test left on the
  // stack are popped first, then the canvas goes before the graphics and the window it was made
  // for.
  if (gtf_psw == nullptr) return;
  while (gfuGetDrawPortStackDepth() > 0) gfuPopDrawPort();
  if (gtf_pwc != nullptr) gfxDestroyCanvas(gtf_pwc);
  gtf_pwc = nullptr;
  gfxShutdown();
  sysSetMainWindow(nullptr);
  sysDestroyWindow(gtf_psw);
  gtf_psw = nullptr;
  sysStopWindowSystem();
  sysSetWindowClock(nullptr);
}

void CGuiTestFixture::StartEngineGui(PIX pixWidth, PIX pixHeight, BOOL bWindowless) {
  ASSERT_FALSE(gtf_bEngineGui) << "EngineGui runs already";
  // A canvas the test opened itself is reused with its own size and colour; the size given here is
  // then ignored.
  if (gtf_pwc == nullptr) StartCanvas(pixWidth, pixHeight, 0xFF000000);
  // A failed ASSERT inside StartCanvas only leaves StartCanvas, so the window is checked again
  // here.
  ASSERT_NE(gtf_psw, nullptr);
  // The handler is set before the window is shown, so that events caused by showing it reach the
  // GUI.
  sysSetWindowHandler(gtf_psw, &guiHandleWindowEvent, nullptr);
  gtf_psw->Show();
  gui_bWindowlessMode = bWindowless;
  guiSetContentPath("");
  guiStartEngineGui("GuiTest");
  // The flag is global and must not carry over into the next test's start.
  gui_bWindowlessMode = FALSE;
  gtf_bEngineGui = TRUE;
}

void CGuiTestFixture::StopEngineGui() {
  if (!gtf_bEngineGui) return;
  gtf_bEngineGui = FALSE;
  guiStopEngineGui();
  // A quit that the test's last steps requested must not reach the next test.
  if (guiIsQuitRequested()) {
    guiRunModalLoop();
  }
  // Passes repeat as long as they return 0, which handles what the shutdown left behind while the
  // window still exists.
  while (PumpMessages() == 0) {
  }
}

void CGuiTestFixture::InjectKey(INDEX iScanCode, BOOL bDown) {
  ASSERT_NE(gtf_psw, nullptr);
  sysGetWindowBackend().InjectKey(gtf_psw->sw_hwHandle, iScanCode, bDown);
  // Handlers have run when this returns, but layout and repaints they queue wait for
  // StepUntilIdle.
  PumpMessages();
}

void CGuiTestFixture::PressKeys(std::initializer_list<INDEX> aiScanCodes) {
  for (INDEX iScanCode : aiScanCodes) InjectKey(iScanCode, TRUE);
  // Released in reverse, so that a modifier named first is held throughout: Shift and Home give
  // Shift down, Home down, Home up, Shift up.
  for (auto it = std::rbegin(aiScanCodes); it != std::rend(aiScanCodes); ++it) InjectKey(*it, FALSE);
}

void CGuiTestFixture::InjectMouseMove(PIX x, PIX y) {
  ASSERT_NE(gtf_psw, nullptr);
  sysGetWindowBackend().InjectMouseMove(gtf_psw->sw_hwHandle, {x, y});
  PumpMessages();
}

void CGuiTestFixture::InjectMouseButton(PIX x, PIX y, INDEX iButton, BOOL bDown) {
  ASSERT_NE(gtf_psw, nullptr);
  sysGetWindowBackend().InjectMouseButton(gtf_psw->sw_hwHandle, {x, y}, iButton, bDown);
  PumpMessages();
}

INDEX CGuiTestFixture::PumpMessages() {
  return sysProcessMessages();
}

void CGuiTestFixture::RunInputScript(const std::string &strHostPath) {
  sysStartInputScript(CString(strHostPath.c_str()));
  // Gives up after 100 passes; a script still running then fails the check below.
  for (INDEX i = 0; i < 100 && sysIsInputScriptRunning(); i++) {
    PumpMessages();
    sysWaitForEvents(TRUE);
  }
  PumpMessages();
  EXPECT_FALSE(sysIsInputScriptRunning());
}

BOOL CGuiTestFixture::StepUntilIdle() {
  // FALSE means that work was still waiting after 100 steps, for instance because each step queues
  // another repaint. Callers that read state afterwards should assert the result.
  for (INDEX iStep = 0; iStep < 100; iStep++) {
    PumpMessages();
    guiStepGui(FALSE);
    CHostMessage msg;
    const BOOL bPending = sysGetWindowBackend().PeekHostMessage(msg, FALSE);
    // Handling one kind of work can queue another, so the GUI counts as idle only when the
    // messages and all four queues are empty after the same step.
    if (!bPending && guiCountScheduledActions() == 0 && guiGetQueuedResizeCount() == 0 &&
        guiGetQueuedReorderCount() == 0 && guiGetQueuedRepaintCount() == 0) {
      return TRUE;
    }
  }
  return FALSE;
}

void CGuiTestFixture::AdvanceClock(SQUAD sqMilliseconds) {
  // Only the counter moves; nothing that waits for the time runs before the next pump or step. At
  // 1 millisecond TestClock rounds 4294967.296 up to 4294968, which converts back to 1 and not 0.
  g_sqClockMilliseconds += sqMilliseconds;
}

CDrawPort *CGuiTestFixture::CanvasDrawPort() const {
  return gtf_pwc != nullptr ? gtf_pwc->cv_pdpDrawPort : nullptr;
}

PIX CGuiTestFixture::CanvasWidth() const {
  return gtf_pwc != nullptr ? gtf_pwc->cv_pixWidth : 0;
}

PIX CGuiTestFixture::CanvasHeight() const {
  return gtf_pwc != nullptr ? gtf_pwc->cv_pixHeight : 0;
}

COLOR CGuiTestFixture::Pixel(PIX x, PIX y) const {
  // Without a canvas the width and height are 0, and the test fails here instead of reading memory
  // that is not there.
  if (gtf_pwc == nullptr || x < 0 || y < 0 || x >= CanvasWidth() || y >= CanvasHeight()) {
    ADD_FAILURE() << "no canvas pixel at " << x << ", " << y;
    return 0;
  }
  // Rows follow each other without padding: on a canvas 200 wide, (3, 2) is element 403.
  return static_cast<const COLOR *>(gtf_pwc->cv_pgsSurface->gs_pColorBits)[y * CanvasWidth() + x];
}

std::string CGuiTestFixture::SaveImage(const std::string &strName) const {
  if (gtf_pwc == nullptr) {
    ADD_FAILURE() << "no canvas to save";
    return "";
  }
  std::string strFile = strName;
  // An unnamed picture is called after the running test, suite and name joined by a dot, so this
  // needs a test in progress.
  if (strFile.empty()) {
    const ::testing::TestInfo *pti = ::testing::UnitTest::GetInstance()->current_test_info();
    strFile = std::string(pti->test_suite_name()) + "." + pti->name();
    for (char &ch : strFile) {
      if (ch == '/') ch = '_'; // parameterised names
    }
  }
  const std::string strRelative = "Temp/Screens/" + strFile + ".tga";
  // The folder must exist before the first picture is written; the popup pictures go into it too.
  // The relative names lead there because SetUp made the prefix the root.
  std::filesystem::create_directories(gtf_tdPrefix.File("Temp/Screens"));
  texSaveTGA(CString(strRelative.c_str()), static_cast<const COLOR *>(gtf_pwc->cv_pgsSurface->gs_pColorBits),
             CanvasWidth(), CanvasHeight(), FALSE);
  KeepImage(gtf_tdPrefix.File(strRelative), strFile);
  for (const std::string &strPopup : SavePopupImages(strFile, gtf_psw, gtf_pwc)) {
    KeepImage(gtf_tdPrefix.File("Temp/Screens/" + strPopup + ".tga"), strPopup);
  }
  return gtf_tdPrefix.File(strRelative);
}


void CGuiTestFixture::KeepImage(const std::string &strFile, const std::string &strName) {
  // The prefix goes with the test; a folder named by TELMORA_TEST_SCREENS keeps a copy for people to look at.
  const char *strKeep = std::getenv("TELMORA_TEST_SCREENS");
  if (strKeep == nullptr || *strKeep == 0) return;
  std::error_code ec;
  std::filesystem::create_directories(strKeep, ec);
  // Errors go into ec and are dropped, so a folder that cannot be written never fails a test. A
  // repeated run replaces the older picture.
  std::filesystem::copy_file(strFile, std::filesystem::path(strKeep) / (strName + ".tga"),
                             std::filesystem::copy_options::overwrite_existing, ec);
}

void CGuiTestFixture::WriteBlankCursorSheet() const {
  const std::string strFolder = gtf_tdPrefix.Path() + "/Content/TelmoraEditor2/Gui/Default/Cursors";
  std::filesystem::create_directories(strFolder);
  std::ofstream ofs(strFolder + "/Cursors.tga", std::ios::binary);
  const int iWidth = 13 * 32, iHeight = 32;
  // The width is stored low byte first: 416 is 0x1A0, giving 0xA0 and 0x01. The height's upper
  // byte is fixed at 0, so the height must stay below 256.
  const unsigned char aubHeader[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, UBYTE(iWidth & 0xFF), UBYTE(iWidth >> 8),
                                       UBYTE(iHeight), 0, 32, 0x28};
  ofs.write(reinterpret_cast<const char *>(aubHeader), sizeof(aubHeader));
  // Four zero bytes a pixel, 53248 in all; with alpha zero too, the cursor leaves no mark.
  const std::string strPixels(size_t(iWidth) * iHeight * 4, '\0');
  ofs.write(strPixels.data(), std::streamsize(strPixels.size()));
}

BOOL CGuiTestFixture::SavePreservedDataAndReadItBack(const char *strProfileFolder) {
  CModulePreferences *pmp = memNew<CModulePreferences>();
  pmp->mp_idName = IDENT("EngineGUI");
  CPreferenceSection *pps = memNew<CPreferenceSection>();
  pps->ps_idPreferenceName = IDENT("Gui/PreservedData");
  pmp->mp_cpsSections.Add(pps);
  pps->ps_pbpPreferences = guiGetPreservedDataPrefs();
  const BOOL bSaved = guiSavePreferenceModule(strProfileFolder, pmp);
  // The section only lent the GUI's data: it stays the GUI's to forget.
  pps->ps_pbpPreferences = nullptr;
  memDelete(pmp);
  // The GUI forgets its data before the file is read, so that whatever it holds afterwards can
  // only have come from the file. If saving or loading fails, it is left with none.
  guiSetPreservedDataPrefs(nullptr);
  if (!bSaved) return FALSE;

  CModulePreferences *pmpRead = guiLoadPreferenceModule(strProfileFolder, IDENT("EngineGUI"));
  if (pmpRead == nullptr) return FALSE;
  CPreferenceSection *ppsRead = guiFindPreferenceSection(pmpRead, IDENT("Gui/PreservedData"));
  BOOL bRead = FALSE;
  if (ppsRead != nullptr && ppsRead->ps_pbpPreferences != nullptr) {
    guiSetPreservedDataPrefs(ppsRead->ps_pbpPreferences);
    // The GUI has taken the data over; the section must let go of it before the module is deleted.
    ppsRead->ps_pbpPreferences = nullptr;
    bRead = TRUE;
  }
  memDelete(pmpRead);
  return bRead;
}
