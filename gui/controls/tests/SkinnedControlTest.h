#pragma once
// What the tests of bound and skinned controls share: a running GUI with the test font as the default font and an icon sheet whose
// icons are solid colours (so a drawn mark is a colour at a point), controls made in the toolkit's creation
// order, and a reflected page record that a data source hands to bound controls.

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/core/DataPath.h"
#include "gui/core/DataSource.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <memory>

class CBaseControl;
class CGuiNode;

// The colours of the icon sheet's boxes (opaque).
inline constexpr COLOR COL_SHEET_CHECK = 0xFFFF0000;         // "Icon.Check_Enabled" (112, 0, 10 x 10)
inline constexpr COLOR COL_SHEET_CHECK_DISABLED = 0xFF0000FF; // "Icon.Check_Disabled" (112, 16, 10 x 10)
inline constexpr COLOR COL_SHEET_RADIO_ON = 0xFF00FF00;      // "Image.Radio_On" (99, 35, 11 x 11)
inline constexpr COLOR COL_SHEET_RADIO_OFF = 0xFFFFFF00;     // "Image.Radio_Off" (115, 35, 11 x 11)
inline constexpr COLOR COL_SHEET_ARROW_DOWN = 0xFF00FFFF;    // "Icon.Direction.Down_Enabled" (0, 0, 8 x 4)

enum LicenceChoice : INDEX {
  LC_ACCEPT = 0,
  LC_DECLINE = 1,
};
MD_DECLARE_ENUM(LicenceChoice);

// The data of a test page.
class CTestPageData {
  MD_DECLARE_STRUCT(CTestPageData)
public:
  BOOL tpd_bShortcut = FALSE;
  INDEX tpd_iState = 0;
  LicenceChoice tpd_lcChoice = LC_DECLINE;
  INDEX tpd_iCount = 0;
};

// Hands out one page record.
class CTestPageSource : public CDataSource {
public:
  CTestPageData tps_tpd;
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX i) override;
  // A path from the source to the member of that code name.
  CDataPath PathTo(const char *strMember);
};

class CSkinnedControlTest : public CGuiTestFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // A control of the kind under the parent (the root for null), made in the toolkit's creation order.
  CBaseControl *Make(const char *strKind, const Box2l &box, CGuiNode *pgnParent = nullptr, const char *strIdent = "");
  void Mouse(PIX x, PIX y, BOOL bDown);
  void Click(PIX x, PIX y);

  std::unique_ptr<CTestFont> ct_ptf;
};
