#pragma once
// A fixture for tests that start the graphics library: an offscreen window backend with a main window, the
// function table and the state cache put back afterwards, and the library shut down whatever the test left.

#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/GfxStartup.h"
#include "engine/gfx/swr/SoftwareRenderer.h"
#include "engine/gfx/tests/GfxTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

class GfxLibraryFixture : public ::testing::Test {
protected:
  static constexpr PIX MAIN_WIDTH = 320;
  static constexpr PIX MAIN_HEIGHT = 240;

  void SetUp() override {
    sysSetWindowBackend(new COffscreenBackend);
    glf_pswMain = Window({0, 0, MAIN_WIDTH, MAIN_HEIGHT});
    sysSetMainWindow(glf_pswMain);
  }

  void TearDown() override {
    gfxShutdown();
    sysSetMainWindow(nullptr);
    for (auto it = glf_apsw.rbegin(); it != glf_apsw.rend(); ++it)
      sysDestroyWindow(*it);
  }

  // A window without caption or border: its client area is its box.
  CSystemWindow *Window(const Box2l &box) {
    CSystemWindow *psw = sysCreateWindow(nullptr, "Gfx", box, SWF_NOCAPTION, SWP_WINDOW);
    glf_apsw.push_back(psw);
    return psw;
  }

  // The software renderer's entries, as its module stores them.
  static GfxFunctionTable SoftwareRendererTable() {
    const GfxFunctionTable gftSaved = gfxFunctionTable;
    sfwFillFunctionTable();
    const GfxFunctionTable gft = gfxFunctionTable;
    gfxFunctionTable = gftSaved;
    return gft;
  }

  // The dummy API's entries.
  static GfxFunctionTable DummyTable() {
    const GfxFunctionTable gftSaved = gfxFunctionTable;
    gfxSetDummyAPI(GFX_API_NULL);
    const GfxFunctionTable gft = gfxFunctionTable;
    gfxFunctionTable = gftSaved;
    return gft;
  }

  static bool SameTable(const GfxFunctionTable &gft1, const GfxFunctionTable &gft2) {
    for (INDEX i = 0; i < GFX_FUNCTION_COUNT; i++) {
      if (TableEntries(gft1)[i] != TableEntries(gft2)[i]) return false;
    }
    return true;
  }

  CGfxStateGuard glf_sg;
  CSystemWindow *glf_pswMain = nullptr;
  std::vector<CSystemWindow *> glf_apsw;
};

// Puts a variable back as it was when the test ends.
template <class T> class CSavedValue {
public:
  explicit CSavedValue(T &value) : sv_pValue(&value), sv_value(value) {}
  ~CSavedValue() { *sv_pValue = sv_value; }
  CSavedValue(const CSavedValue &) = delete;
  CSavedValue &operator=(const CSavedValue &) = delete;

private:
  T *sv_pValue;
  T sv_value;
};
