/*
 * Turns a pending request into one numbered TGA file. The request is only a flag in a shared
 * state, so several requests before the next paint give one picture. gfuSaveScreenShot then picks
 * a free name, reads the draw port's pixels back, writes the file and reports the result on the
 * console.
 */
#include "engine/gfx/ScreenShot.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/meta/CallStub.h"
#include "core/meta/Registration.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/TgaFile.h"

MD_MODULE("Engine");
MD_FUNCTION(gfuTakeScreenShot, 2);

namespace {

constexpr const char *SCREENSHOT_FOLDER = "Temp/ScreenShots/";
constexpr const char *SCREENSHOT_DEFAULT_BASE = "SShot";

struct CScreenShotState {
  BOOL ss_bRequested = FALSE;
  FScreenShotBaseName ss_pfBaseName = nullptr;
};

CScreenShotState &State() {
  static CScreenShotState s_ss;
  return s_ss;
}

CString BaseName() {
  const FScreenShotBaseName pfBaseName = State().ss_pfBaseName;
  const CString strBase = pfBaseName != nullptr ? pfBaseName() : CString();
  if (strBase.IsEmpty()) return SCREENSHOT_DEFAULT_BASE;
  // The hook may return a path; only its file name goes into the screenshot's name, and a path
  // that leaves no file name falls back to the default base.
  const CString strName = strFileName(strBase.ConstData());
  return strName.IsEmpty() ? CString(SCREENSHOT_DEFAULT_BASE) : strName;
}

// Frees the pixel block however the save ends.
struct CPixelBlock {
  explicit CPixelBlock(ULONG *pul) : pb_pulPixels(pul) {}
  ~CPixelBlock() { memHeapFree(pb_pulPixels); }
  // Two owners of the same block would free it twice.
  CPixelBlock(const CPixelBlock &) = delete;
  CPixelBlock &operator=(const CPixelBlock &) = delete;
  ULONG *pb_pulPixels;
};

} // namespace

void gfuTakeScreenShot() {
  State().ss_bRequested = TRUE;
}

FScreenShotBaseName gfuSetScreenShotBaseHook(FScreenShotBaseName pfHook) {
  const FScreenShotBaseName pfOld = State().ss_pfBaseName;
  State().ss_pfBaseName = pfHook;
  return pfOld;
}

CString gfuMakeScreenShotName() {
  if (!filCreateDirectory(SCREENSHOT_FOLDER)) {
    conWarning(strTranslate("VODOScreenShot.CannotCreateFolder=Cannot create folder for screenshots.\n"));
    return "";
  }
  const CString strBase = BaseName();
  // The numbers go on past 9999 rather than give a name that is taken: a screenshot never overwrites a file.
  for (INDEX iNumber = 0; iNumber < 0x7FFFFFFF; iNumber++) {
    // With the base "SShot" and number 7 this gives Temp/ScreenShots/SShot_0007.tga.
    const CString strName = strPrintF("%1%2_%3.tga", SCREENSHOT_FOLDER, strBase, fmtSpec(iNumber, "04"));
    // The search starts from 0 at each call, so a gap left by a deleted file is filled first.
    if (!filFileExistsOnDisk(strName)) return strName;
  }
  return "";
}

void gfuSaveScreenShot(CDrawPort *pdp) {
  CScreenShotState &ss = State();
  if (!ss.ss_bRequested) return;
  // Cleared before any step that can fail: otherwise a missing folder or a failed grab would
  // repeat its warning at every paint.
  ss.ss_bRequested = FALSE;
  const CString strName = gfuMakeScreenShotName();
  if (strName.IsEmpty()) return;
  PIX pixWidth = 0;
  PIX pixHeight = 0;
  ULONG *pulPixels = nullptr;
  if (pdp != nullptr) {
    // The grab takes no port argument, so the port has to be current first.
    gfxSelectDrawPort(pdp);
    pulPixels = gfxGrabDrawPort(&pixWidth, &pixHeight);
  }
  if (pulPixels == nullptr) {
    conWarning(strTranslate("VODOScreenShot.CannotGrab=Cannot grab drawport content.\n"));
    return;
  }
  const CPixelBlock pb(pulPixels);
  try {
    texSaveTGA(strName, pulPixels, pixWidth, pixHeight, FALSE);
  } catch (const CException &ex) {
    conWarning(strTranslate("VODOScreenShot.CannotSave=Cannot save screenshot: %1\n"), ex.GetMessage());
    return;
  }
  conInfo(strTranslate("VODOScreenShot.ScreenShotTaken=Screenshot taken (%1, %2 x %3)\n"), strName, pixWidth,
          pixHeight);
}
