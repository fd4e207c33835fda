/*
 * Runs the search dialog through guiAskForSearchMasks, which takes two masks by reference, shows
 * them in edit boxes and changes them only when the dialog is accepted. One test ends the dialog
 * in four ways and compares both strings, the other measures where the controls are placed. The
 * steps go to Script before the call, because the call returns only after a step has ended the
 * dialog.
 */
#include "gui/commondialogs/FindDialog.h"

#include "gui/augments/ModalAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/EditControl.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiNode.h"
#include "gui/commondialogs/tests/CommonDialogTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FindDialogTest : public CCommonDialogTest {
public:
  static CEditControl *MaskBox(CCommonDialog *pcdl, const char *strIdent) {
    return static_cast<CEditControl *>(guiFindNodeByIdentifier(pcdl->GetHost(), IDENT(strIdent), TRUE, TRUE));
  }
};

TEST_F(FindDialogTest, FindHandsBothMasksBackAndCancelKeepsBoth) {
  struct Case {
    const char *strName;
    const char *strPress; // "" for Enter
    INDEX iKey;
    BOOL bResult;
    const char *strFile, *strText;
  };
  const Case acase[] = {
      {"Find", "Find", 0, TRUE, "*.tex", ""},
      {"Enter", "", SC_ENTER, TRUE, "*.tex", ""},
      {"Cancel", "Cancel", 0, FALSE, "*.wav", "loud"},
      {"Escape", "", SC_ESCAPE, FALSE, "*.wav", "loud"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    std::string strFileShown, strTextShown;
    // Both boxes are edited in each case, so Cancel and Escape have something to discard: "*.tex"
    // is typed, yet "*.wav" comes back.
    Script({[&](CCommonDialog *pcdl) {
              CEditControl *pecFile = MaskBox(pcdl, "FileMaskControlForFindDialog");
              CEditControl *pecText = MaskBox(pcdl, "TextMaskControlForFindDialog");
              // A failed ASSERT leaves only this step's lambda, so the next step still ends the
              // dialog.
              ASSERT_NE(pecFile, nullptr);
              ASSERT_NE(pecText, nullptr);
              strFileShown = pecFile->GetText().ConstData();
              strTextShown = pecText->GetText().ConstData();
              // An empty text mask goes back as entered.
              pecFile->SetText("*.tex");
              pecText->SetText("");
            },
            [&](CCommonDialog *pcdl) {
              if (c.iKey != 0) {
                PostKey(c.iKey);
              } else {
                Press(FindByCaption(pcdl, c.strPress));
              }
            }});
    // Set anew for each case, because an accepted one overwrites them.
    CString strFile = "*.wav", strText = "loud";
    EXPECT_EQ(guiAskForSearchMasks(strFile, strText), c.bResult);
    EXPECT_EQ(strFileShown, "*.wav");
    EXPECT_EQ(strTextShown, "loud");
    EXPECT_EQ(std::string(strFile.ConstData()), c.strFile);
    EXPECT_EQ(std::string(strText.ConstData()), c.strText);
    EXPECT_EQ(guiGetModalDepth(), 0);
  }
}

TEST_F(FindDialogTest, TheDialogOpensAt300By200WithItsControlsPlaced) {
  Box2l boxHost = {}, boxFile = {}, boxText = {}, boxFind = {}, boxCancel = {};
  Vector2l vClient = {0, 0};
  Script({[&](CCommonDialog *pcdl) {
    StepUntilIdle();
    boxHost = guiGetAbsoluteBox(pcdl->GetHost());
    vClient = ClientSize(pcdl);
    boxFile = RelativeBox(MaskBox(pcdl, "FileMaskControlForFindDialog"));
    boxText = RelativeBox(MaskBox(pcdl, "TextMaskControlForFindDialog"));
    boxFind = RelativeBox(FindByCaption(pcdl, "Find"));
    boxCancel = RelativeBox(FindByCaption(pcdl, "Cancel"));
    // Ends the dialog as Cancel does, hence the FALSE expected below.
    pcdl->Reject();
  }});
  CString strFile, strText;
  EXPECT_FALSE(guiAskForSearchMasks(strFile, strText));
  EXPECT_EQ(boxHost.GetWidth(), 300);
  EXPECT_EQ(boxHost.GetHeight(), 200);
  // "Search for files" is 104 x 12; the host is 300 wide, so the buttons sit about 150.
  EXPECT_EQ(boxFile.x0, 134);
  EXPECT_EQ(boxFile.y0, 15);
  EXPECT_EQ(boxFile.x1, 284);
  EXPECT_EQ(boxFile.y1, 35);
  EXPECT_EQ(boxText.x0, 134);
  EXPECT_EQ(boxText.y0, 57);
  EXPECT_EQ(boxText.y1, 77);
  // Each button is 90 wide and stays 20 away from the centre: 150 - 20 - 90 = 40 for Find and 150
  // + 20 = 170 for Cancel.
  EXPECT_EQ(boxFind.x0, 40);
  EXPECT_EQ(boxFind.x1, 130);
  // Heights count from the bottom of the client area, not of the 200 high host: 25 high, ending 20
  // above the edge.
  EXPECT_EQ(boxFind.y0, vClient.y - 45);
  EXPECT_EQ(boxFind.y1, vClient.y - 20);
  EXPECT_EQ(boxCancel.x0, 170);
  EXPECT_EQ(boxCancel.x1, 260);
}

} // namespace
