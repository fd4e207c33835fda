// The text control's edits and their repaints on a long text against the same on a short one, in one run:
// an 800 x 600 offscreen window with the software renderer, the control filling it in the baked fixed-width
// font, and a generated text of 100,000 or of 100 lines, with word wrap off and on. Each iteration makes one
// change as the user would (a character typed mid-document, a Backspace, PageDown, a jump of the view to the
// middle as the scroll bar makes it) and then brings the control up to date: the idle step that notices the
// changed text, the logical size the layout asks for, and the paint of the window's picture.
//
// Counters: the median microseconds of an iteration and of its three parts (edit, layout, paint).
//
// The paste benchmarks put 4,000 or 40,000 generated lines into a 100-line text, as a paste does, and undo
// the deletion of as many; each with the idle step, layout and paint after it. Per line, the 40,000-line
// edit should cost about what the 4,000-line one does.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceTypes.h"
#include "core/testing/BenchSupport.h"
#include "engine/gfx/DefaultFont.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/GfxStartup.h"
#include "gui/advanced/TextControl.h"
#include "gui/advanced/TextEditing.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiWindowEvents.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/SkinRegistries.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef TELMORA_BAKED_FONT_DIR
#define TELMORA_BAKED_FONT_DIR "fonts"
#endif

namespace {

constexpr PIX WINDOW_WIDTH = 800, WINDOW_HEIGHT = 600;
using Clock = std::chrono::steady_clock;

std::string Words(INDEX i) {
  static const char *const astrWords[] = {"alpha", "beta", "(gamma)", "delta_1", "x+y", "{block}", "epsilon",
                                          "zeta", "eta;", "theta", "[index]", "kappa"};
  std::string str = "line " + std::to_string(i) + ":";
  // Lines of 20 to about 180 characters, so that some wrap at the window's width and most do not.
  const INDEX ctWords = 3 + (i * 7) % 25;
  for (INDEX w = 0; w < ctWords; w++) str += std::string(" ") + astrWords[(i + w) % 12];
  return str + "\n";
}

// The GUI on an offscreen window, started once for the run.
class CBenchGui {
public:
  CBenchGui() {
    char strTemplate[] = "/tmp/TextControlBench.XXXXXX";
    if (mkdtemp(strTemplate) == nullptr) std::abort();
    bg_strRoot = strTemplate;
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    mdRunRegistrations("EngineGui");
    filSetRootDirectory(CString((bg_strRoot + "/").c_str()));
    std::filesystem::copy_file(std::string(TELMORA_BAKED_FONT_DIR) + "/Fixed.fnt", bg_strRoot + "/Fixed.fnt");

    sysSetWindowBackend(new COffscreenBackend);
    bg_psw = sysCreateWindow(nullptr, "TextBench", {0, 0, WINDOW_WIDTH, WINDOW_HEIGHT}, SWF_NOCAPTION, SWP_CLIENT);
    sysSetMainWindow(bg_psw);
    gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
    bg_pwc = gfxCreateWindowCanvas(bg_psw, GFX_DMAIN);
    sysSetWindowHandler(bg_psw, &guiHandleWindowEvent, nullptr);
    bg_psw->Show();
    guiSetContentPath("");
    guiStartEngineGui("TextBench");
    // A program's start registers the file types through its services; this one registers what it loads.
    resCreateResourceTypeRegistry();
    resRegisterResourceFileType();
    fntRegisterFontType();
    if (guiRegisterFont(IDENT("Font.Bench"), "Fixed.fnt") == nullptr) {
      std::fprintf(stderr, "The baked font %s/Fixed.fnt does not load\n", TELMORA_BAKED_FONT_DIR);
      std::abort();
    }
  }
  ~CBenchGui() {
    guiStopEngineGui();
    gfxDestroyCanvas(bg_pwc);
    gfxShutdown();
    sysSetMainWindow(nullptr);
    sysDestroyWindow(bg_psw);
    sysStopWindowSystem();
    std::error_code ec;
    std::filesystem::remove_all(bg_strRoot, ec);
  }

  std::string bg_strRoot;
  CSystemWindow *bg_psw = nullptr;
  CWindowCanvas *bg_pwc = nullptr;
};

CBenchGui &BenchGui() {
  static CBenchGui *s_pbg = [] {
    try {
      return new CBenchGui;
    } catch (const CException &ex) {
      std::fprintf(stderr, "The benchmark's GUI does not start: %s\n", ex.GetMessage());
      std::abort();
    }
  }();
  return *s_pbg;
}

enum BenchEdit { BE_TYPE, BE_BACKSPACE, BE_PAGE_DOWN, BE_JUMP };

// One control over one generated text.
class CScene {
public:
  CScene(INDEX ctLines, BOOL bWrap) {
    CBenchGui &bg = BenchGui();
    std::string str;
    for (INDEX i = 0; i < ctLines; i++) str += Words(i);
    str.pop_back(); // the last line without its line feed
    sc_ptxt = memNew<CText>();
    sc_ptxt->SetText(str.c_str());
    sc_ptxt->txt_aatAttributes[0].at_idFont = IDENT("Font.Bench");
    const SLONG aslRect[4] = {0, 0, WINDOW_WIDTH, WINDOW_HEIGHT};
    sc_ptc = guiCreateTextControl(guiGetRootNode(), guiRectFromLegacyValues(aslRect), IDENT("Bench text"));
    sc_ptc->tc_bWordWrap = bWrap;
    sc_ptc->AttachText(sc_ptxt);
    guiSetFocusedControl(sc_ptc);
    for (INDEX i = 0; i < 20; i++) guiStepGui(FALSE);
    sc_dp = bg.bg_pwc->cv_pdpDrawPort->GetSubDrawPort(guiGetAbsoluteBox(sc_ptc));
    PlaceCaret(ctLines / 2);
  }
  ~CScene() {
    guiDestroyNode(sc_ptc);
    for (INDEX i = 0; i < 5; i++) guiStepGui(FALSE);
    memDeleteObject(sc_ptxt);
  }
  void PlaceCaret(INDEX iLine) {
    sc_ptc->tc_ptmCaret->tm_iHardLine = iLine;
    sc_ptc->tc_ptmCaret->tm_iCharacter = 6;
    txtClampMarker(*sc_ptc->tc_ptmCaret);
    sc_ptc->Collapse();
    sc_ptc->OnCaretMoved();
    BringUpToDate();
  }
  // What the GUI's step does for the control after a change: the idle check, the logical size, the paint.
  void BringUpToDate(double *pdLayout = nullptr, double *pdPaint = nullptr) {
    const Clock::time_point t0 = Clock::now();
    sc_ptc->OnIdle();
    benchmark::DoNotOptimize(sc_ptc->CalculateLogicalSize(guiGetClientBox(sc_ptc)));
    const Clock::time_point t1 = Clock::now();
    sc_ptc->Paint(&sc_dp);
    const Clock::time_point t2 = Clock::now();
    if (pdLayout != nullptr) *pdLayout = std::chrono::duration<double, std::micro>(t1 - t0).count();
    if (pdPaint != nullptr) *pdPaint = std::chrono::duration<double, std::micro>(t2 - t1).count();
  }

  CText *sc_ptxt = nullptr;
  CTextControl *sc_ptc = nullptr;
  CDrawPort sc_dp;
};

void BM_TextControl(benchmark::State &state, BenchEdit be) {
  const INDEX ctLines = INDEX(state.range(0));
  CScene sc(ctLines, state.range(1) != 0);
  CTextControl *ptc = sc.sc_ptc;
  std::vector<double> adTotal, adEdit, adLayout, adPaint;
  INDEX iJump = 0;
  for (auto _ : state) {
    // Keep each kind of edit repeatable: the deleted character comes back, the page returns to the top.
    if (be == BE_BACKSPACE) {
      state.PauseTiming();
      ptc->InsertText("x");
      sc.BringUpToDate();
      state.ResumeTiming();
    } else if (be == BE_PAGE_DOWN && ptc->tc_ptmLastVisible->tm_iHardLine >= ctLines - 1) {
      state.PauseTiming();
      sc.PlaceCaret(0);
      state.ResumeTiming();
    }
    const Clock::time_point t0 = Clock::now();
    switch (be) {
    case BE_TYPE: ptc->InsertText("x"); break;
    case BE_BACKSPACE: guiExecuteCommand(IDENT("DeleteCharLeft")); break;
    case BE_PAGE_DOWN: guiExecuteCommand(IDENT("PageDown")); break;
    case BE_JUMP:
      // Where a drag of the scroll bar's thumb puts the view: the middle, then the top again.
      ptc->tc_ptmFirstVisible->tm_iHardLine = (iJump++ % 2 == 0) ? ctLines / 2 : 0;
      ptc->tc_ptmFirstVisible->tm_iCharacter = 0;
      ptc->UpdateLastVisible();
      ptc->KeepCaretInView();
      break;
    }
    const Clock::time_point t1 = Clock::now();
    double dLayout = 0.0, dPaint = 0.0;
    sc.BringUpToDate(&dLayout, &dPaint);
    const double dEdit = std::chrono::duration<double, std::micro>(t1 - t0).count();
    adEdit.push_back(dEdit);
    adLayout.push_back(dLayout);
    adPaint.push_back(dPaint);
    adTotal.push_back(dEdit + dLayout + dPaint);
  }
  state.counters["median_us"] = benchMedian(adTotal);
  state.counters["edit_us"] = benchMedian(adEdit);
  state.counters["layout_us"] = benchMedian(adLayout);
  state.counters["paint_us"] = benchMedian(adPaint);
}

void Sizes(benchmark::internal::Benchmark *pb) {
  for (int iWrap : {0, 1}) {
    for (int ctLines : {100, 100000}) pb->Args({ctLines, iWrap});
  }
  pb->ArgNames({"lines", "wrap"})->Unit(benchmark::kMicrosecond)->Iterations(300);
}

enum BenchPaste { BP_PASTE, BP_UNDO_DELETE };

// A paste of many lines into a 100-line text, and the undo of the deletion of as many lines, each with the
// bringing up to date that follows. Every iteration starts from the same text, made while the clock stands.
void BM_TextPaste(benchmark::State &state, BenchPaste bp) {
  const INDEX ctPasted = INDEX(state.range(0));
  CScene sc(100, FALSE);
  CTextControl *ptc = sc.sc_ptc;
  std::string strBase, strPaste;
  for (INDEX i = 0; i < 100; i++) strBase += Words(i);
  for (INDEX i = 0; i < ctPasted; i++) strPaste += Words(1000 + i);
  // The long text of the undo: the pasted lines after the base's first 50.
  std::string strLong;
  for (INDEX i = 0; i < 50; i++) strLong += Words(i);
  strLong += strPaste;
  for (INDEX i = 50; i < 100; i++) strLong += Words(i);
  const CString strPasted(strPaste.c_str());
  std::vector<double> adTotal;
  for (auto _ : state) {
    state.PauseTiming();
    sc.sc_ptxt->SetText(bp == BP_PASTE ? strBase.c_str() : strLong.c_str());
    sc.PlaceCaret(50);
    CTextDeleteAction del;
    if (bp == BP_UNDO_DELETE) {
      del.tja_htxtText = sc.sc_ptxt;
      del.tja_tmStart = CTextMarker(sc.sc_ptxt);
      del.tja_tmStart.tm_iHardLine = 50;
      del.tja_tmEnd = del.tja_tmStart;
      del.tja_tmEnd.tm_iHardLine = 50 + ctPasted;
      del.tja_strText = txtGetRange(*sc.sc_ptxt, del.tja_tmStart, del.tja_tmEnd);
      del.Redo();
      sc.BringUpToDate();
    }
    state.ResumeTiming();
    const Clock::time_point t0 = Clock::now();
    if (bp == BP_PASTE) ptc->InsertText(strPasted);
    else del.Undo();
    sc.BringUpToDate();
    adTotal.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  state.counters["median_us"] = benchMedian(adTotal);
}

void PasteSizes(benchmark::internal::Benchmark *pb) {
  for (int ctLines : {4000, 40000}) pb->Args({ctLines});
  pb->ArgNames({"lines"})->Unit(benchmark::kMillisecond)->Iterations(7);
}

BENCHMARK_CAPTURE(BM_TextPaste, paste, BP_PASTE)->Apply(PasteSizes);
BENCHMARK_CAPTURE(BM_TextPaste, undo_delete, BP_UNDO_DELETE)->Apply(PasteSizes);

BENCHMARK_CAPTURE(BM_TextControl, type, BE_TYPE)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_TextControl, backspace, BE_BACKSPACE)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_TextControl, page_down, BE_PAGE_DOWN)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_TextControl, jump, BE_JUMP)->Apply(Sizes);

} // namespace
