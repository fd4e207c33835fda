#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/platform/WindowBackend.h"
#include "editor/ToolDataDrag.h"
#include "editor/ToolsHandler.h"
#include "editor/tests/EditorToolsTestSupport.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A tool that offers a number when a drag from it begins and notes every drag call.
class CDragTestTool : public CTool {
  MD_DECLARE_CLASS(CDragTestTool)
public:
  INDEX dtt_iValue = 77;
  INDEX OnBeginDrag() override {
    edtNote("begin drag");
    guiSetDragData(mdtFindTypeByName("INDEX"), &dtt_iValue);
    return TRUE;
  }
  INDEX OnEndDrag() override {
    edtNote("end drag");
    return TRUE;
  }
  INDEX OnDrop() override {
    edtNote("drop");
    return TRUE;
  }
  // Takes the data drag and nothing else.
  BOOL OnMouse(MouseEventType met, const Vector2l &) override { return met == MET_DATA_DRAG_OVER; }
};

MD_MODULE("EditorTest");
MD_BEGIN_CLASS(CDragTestTool, CTool, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

class ToolDataDrag : public CEditorFixture {
protected:
  void SetUp() override {
    CEditorFixture::SetUp();
    m_pre = edtNewEditorWithTools();
    MakeCurrent(MakeDocument(FALSE), m_pre);
  }
  void TearDown() override {
    ef_ptdCurrent->td_pbeCurrent = nullptr;
    memDeleteObject(m_pre);
    CEditorFixture::TearDown();
  }
  // Presses the left button and starts a drag from the tool through the installed source.
  BOOL StartDrag(CTool *ptl) {
    CEditorToolDragSource *ptds = edGetToolDragSource();
    ptds->tds_ptoTool = ptl;
    InjectMouseButton(10, 10, HMB_LEFT, TRUE);
    edtJournal().clear(); // the press itself went to the editor
    return guiStartDragSource(ptds, DE_MOVE | DE_COPY, DE_COPY);
  }
  CRecordingEditor *m_pre = nullptr;
};

TEST_F(ToolDataDrag, TheAdaptersAreInstalledWhileTheGuiRunsAndHandTheToolItsCallsInTheEditorsBracket) {
  ASSERT_NE(edGetToolDropTarget(), nullptr);
  ASSERT_NE(edGetToolDragSource(), nullptr);
  CDragTestTool *pdttSource = memNew<CDragTestTool>();
  CDragTestTool *pdttTarget = memNew<CDragTestTool>();
  ASSERT_TRUE(StartDrag(pdttSource));
  // A mouse event the tool does not take, and one it takes that is no drag, make no target.
  EXPECT_FALSE(toolHandleMouse(pdttTarget, MET_MOUSE_MOVE, Vector2l{20, 20}));
  EXPECT_EQ(guiGetCurrentDropTarget(), nullptr);
  EXPECT_TRUE(toolHandleMouse(pdttTarget, MET_DATA_DRAG_OVER, Vector2l{20, 20}));
  EXPECT_EQ(guiGetCurrentDropTarget(), edGetToolDropTarget());
  EXPECT_EQ(edGetToolDropTarget()->tdt_ptoTool, pdttTarget);
  guiDropDragData();
  EXPECT_EQ(edtJournal(), (Strings{"OnBeginViewEvent", "begin drag", "OnEndViewEvent", "OnBeginViewEvent", "drop",
                                   "OnEndViewEvent", "OnBeginViewEvent", "end drag", "OnEndViewEvent"}));
  EXPECT_EQ(edGetToolDragSource()->tds_ptoTool, nullptr);
  EXPECT_EQ(edGetToolDropTarget()->tdt_ptoTool, nullptr);
  InjectMouseButton(10, 10, HMB_LEFT, FALSE);
  memDeleteObject(pdttSource);
  memDeleteObject(pdttTarget);
}

TEST_F(ToolDataDrag, AToolThatGoesAwayDuringADragEndsItQuietlyOrRefusesTheDrop) {
  struct Case {
    const char *strWhat;
    BOOL bSourceGoes; // else the target goes
  };
  const Case acase[] = {{"the source tool goes", TRUE}, {"the target tool goes", FALSE}};
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhat);
    edtJournal().clear();
    CDragTestTool *pdttSource = memNew<CDragTestTool>();
    CDragTestTool *pdttTarget = memNew<CDragTestTool>();
    ASSERT_TRUE(StartDrag(pdttSource));
    guiAcceptToolDataDrop(pdttTarget, nullptr);
    if (c.bSourceGoes) {
      memDeleteObject(pdttSource);
      EXPECT_EQ(guiGetActiveDragSource(), nullptr);
      EXPECT_EQ(edtJournal(), (Strings{"OnBeginViewEvent", "begin drag", "OnEndViewEvent"}));
      memDeleteObject(pdttTarget);
    } else {
      memDeleteObject(pdttTarget);
      guiDropDragData();
      // No drop reaches the tool that went; the source hears the end.
      EXPECT_EQ(edtJournal(), (Strings{"OnBeginViewEvent", "begin drag", "OnEndViewEvent", "OnBeginViewEvent",
                                       "end drag", "OnEndViewEvent"}));
      memDeleteObject(pdttSource);
    }
    EXPECT_EQ(guiGetActiveDragSource(), nullptr);
    EXPECT_EQ(edGetToolDragSource()->tds_ptoTool, nullptr);
    EXPECT_EQ(edGetToolDropTarget()->tdt_ptoTool, nullptr);
    InjectMouseButton(10, 10, HMB_LEFT, FALSE);
  }
}

} // namespace
