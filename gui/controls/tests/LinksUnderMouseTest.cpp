// The links of the control under the mouse, asked at the mouse's point in the control's own coordinates, and
// opening them: internal links as documents through the document layer's opener, external ones through the
// desktop as one item; the GUI's Shift+F4 and F4 reach them once the controls layer has started.

#include "gui/controls/FlatControlFamilies.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/platform/Process.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/tests/SkinnedControlTest.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventControllers.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiNode.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/ResourceMasks.h"
#include "gui/core/RootNode.h"
#include "gui/controls/tests/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Links over its left 40 pixels only, named after the point asked: "Docs/At_<x>_<y>.txt" and
// "http://example.com/<x>/<y>"; with lt_bQuoted the external link holds a double quote.
class CLinkTestControl : public CBaseControl {
  MD_DECLARE_CLASS(CLinkTestControl)
public:
  BOOL lt_bQuoted = FALSE;
  void GetShellOpenLinks(CString &strInternal, CString &strExternal, const Vector2l &vPoint) override {
    if (vPoint.x < 0 || vPoint.x >= 40) return;
    strInternal.PrintF("Docs/At_%1_%2.txt", vPoint.x, vPoint.y);
    if (lt_bQuoted)
      strExternal = "http://x\" \"http://y";
    else
      strExternal.PrintF("http://example.com/%1/%2", vPoint.x, vPoint.y);
  }
};

MD_MODULE("GuiLinksTest");

MD_BEGIN_CLASS(CLinkTestControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

CGuiObject *CreateLinkControl() {
  return memNew<CLinkTestControl>();
}
IGuiObject *CreateLinkInterface() {
  return memNew<IBaseControl>();
}
void InitializeNothing(IDENT, IGuiObject *) {}
void LinksClassInitNothing() {}

// What the desktop and the document opener were handed.
std::vector<std::string> &Opened() {
  static std::vector<std::string> s_astr;
  return s_astr;
}
void RecordShell(const char *strTarget, bool) {
  Opened().push_back(std::string("shell ") + strTarget);
}
BOOL g_bDocumentOpens = TRUE;
BOOL RecordDocument(const VirtualResource &vr) {
  Opened().push_back(std::string("document ") + vr.vr_strFileName.ConstData() + "|" +
                     vr.vr_strResourceName.ConstData());
  return g_bDocumentOpens;
}

// The hovered node, as the layer above the controls tells it to the GUI's environment.
CGuiNode *g_pgnHovered = nullptr;
CGuiNode *HoveredNode() {
  return g_pgnHovered;
}

constexpr INDEX LUM_SC_SHIFT = 0x2A;
constexpr INDEX SC_F4 = 0x3E;

class LinksUnderMouseTest : public CSkinnedControlTest {
protected:
  void SetUp() override {
    CSkinnedControlTest::SetUp();
    mdRunRegistrations("GuiLinksTest");
    guiRegisterObjectKind(IDENT("Test.LinkControl"), IDENT(), &CreateLinkControl, &CreateLinkInterface,
                          &InitializeNothing, nullptr, &LinksClassInitNothing);
    // At (20, 30) in the window, 80 x 20.
    lmt_plt = static_cast<CLinkTestControl *>(Make("Test.LinkControl", {20, 30, 100, 50}));
    Opened().clear();
    g_bDocumentOpens = TRUE;
    g_pgnHovered = lmt_plt;
    lmt_pfOldHovered = guiSetHoveredNodeReader(&HoveredNode);
    lmt_pfOldShell = sysSetShellOpenHook(&RecordShell);
  }
  void TearDown() override {
    sysSetShellOpenHook(lmt_pfOldShell);
    guiSetHoveredNodeReader(lmt_pfOldHovered);
    guiSetDocumentOpenFunction(nullptr);
    g_pgnHovered = nullptr;
    CSkinnedControlTest::TearDown();
  }

  CLinkTestControl *lmt_plt = nullptr;
  FGetGuiNode lmt_pfOldHovered = nullptr;
  FShellOpenHook lmt_pfOldShell = nullptr;
};

TEST_F(LinksUnderMouseTest, TheHoveredControlIsAskedAtTheMouseInItsOwnCoordinates) {
  struct Case {
    const char *strWhat;
    BOOL bHovered; // else a plain node is under the mouse
    Vector2l vMouse;
    const char *strInternal;
    const char *strExternal;
  };
  const Case cases[] = {
      // (25, 35) in the window is (5, 5) in the control.
      {"near the corner", TRUE, {25, 35}, "Docs/At_5_5.txt", "http://example.com/5/5"},
      {"the last linked column", TRUE, {59, 49}, "Docs/At_39_19.txt", "http://example.com/39/19"},
      {"past the links", TRUE, {60, 40}, "", ""},
      {"a plain node under the mouse", FALSE, {25, 35}, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    g_pgnHovered = c.bHovered ? static_cast<CGuiNode *>(lmt_plt) : guiGetRootNode();
    guiSetMousePosition(c.vMouse);
    CString strInternal = "stale", strExternal = "stale";
    guiGetLinksUnderMouse(strInternal, strExternal);
    EXPECT_STREQ(strInternal.ConstData(), c.strInternal);
    EXPECT_STREQ(strExternal.ConstData(), c.strExternal);
  }
}

TEST_F(LinksUnderMouseTest, LinksOpenAsDocumentsOrThroughTheDesktop) {
  struct Case {
    const char *strWhat;
    Vector2l vMouse;
    BOOL bQuoted;
    BOOL bInternal;
    BOOL bDocumentOpens;
    BOOL bAnswer;
    std::vector<std::string> astrOpened;
  };
  const Case cases[] = {
      {"an internal link opens", {25, 35}, FALSE, TRUE, TRUE, TRUE, {"document Docs/At_5_5.txt|"}},
      {"an internal link that opens no document",
       {25, 35},
       FALSE,
       TRUE,
       FALSE,
       FALSE,
       {"document Docs/At_5_5.txt|"}},
      {"an external link", {26, 40}, FALSE, FALSE, TRUE, TRUE, {"shell http://example.com/6/10"}},
      // Two items in one would let the link choose what the desktop opens.
      {"an external link with a quote", {26, 40}, TRUE, FALSE, TRUE, FALSE, {}},
      {"no internal link to open", {90, 40}, FALSE, TRUE, TRUE, TRUE, {}},
      {"no external link to open", {90, 40}, FALSE, FALSE, TRUE, TRUE, {}},
  };
  guiSetDocumentOpenFunction(&RecordDocument);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    Opened().clear();
    lmt_plt->lt_bQuoted = c.bQuoted;
    g_bDocumentOpens = c.bDocumentOpens;
    guiSetMousePosition(c.vMouse);
    EXPECT_EQ(guiShellOpen(c.bInternal), c.bAnswer);
    EXPECT_EQ(Opened(), c.astrOpened);
  }
}

TEST_F(LinksUnderMouseTest, WithoutTheDocumentLayerAnInternalLinkIsReportedAndNotOpened) {
  guiSetMousePosition({25, 35});
  CGuardCount gc;
  EXPECT_FALSE(guiShellOpen(TRUE));
  EXPECT_EQ(gc.Count(), 1);
  EXPECT_TRUE(Opened().empty());
}

TEST_F(LinksUnderMouseTest, F4AndShiftF4OpenTheLinkUnderTheMouse) {
  guiSetDocumentOpenFunction(&RecordDocument);
  guiSetMousePosition({30, 32});
  PressKeys({SC_F4});
  PressKeys({LUM_SC_SHIFT, SC_F4});
  EXPECT_EQ(Opened(),
            (std::vector<std::string>{"shell http://example.com/10/2", "document Docs/At_10_2.txt|"}));
}

} // namespace
