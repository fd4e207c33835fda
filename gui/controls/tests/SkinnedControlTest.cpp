/*
 * Sets up and tears down the GUI that tests of bound and skinned controls run on, and registers a
 * small reflected page record for them to bind to. SetUp writes an icon sheet of solid colours to
 * the test's own folder before the GUI starts, so a drawn icon can be recognised by one pixel's
 * colour. CTestPageSource hands out its record and builds paths to the record's members by code
 * name.
 */
#include "gui/controls/tests/SkinnedControlTest.h"

#include "core/meta/Registration.h"
#include "core/platform/WindowBackend.h"
#include "core/resources/TGAFileType.h"
#include "engine/gfx/TextureService.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

MD_MODULE("GuiControlsTest");

MD_BEGIN_ENUM(LicenceChoice)
  MD_VALUE(LC_ACCEPT, "I accept")
  MD_VALUE(LC_DECLINE, "I do not accept")
MD_END_ENUM();

MD_BEGIN_CLASS(CTestPageData, void, 1, MDO_CREATABLE)
  MD_MEMBER(tpd_bShortcut, "1").Type("BOOL").Label("Shortcut")
  MD_MEMBER(tpd_iState, "2").Label("State")
  MD_MEMBER(tpd_lcChoice, "3").Label("Choice")
  MD_MEMBER(tpd_iCount, "4").Label("Count")
MD_END_CLASS();

namespace {

// A 128 x 64 32-bit TGA, top-left origin, black and transparent but for the boxes of the icons the controls use.
void WriteIconSheet(const std::string &strPrefix) {
  const std::string strFolder = strPrefix + "/Content/TelmoraEditor2/Gui/Default";
  std::filesystem::create_directories(strFolder);
  const int iWidth = 128, iHeight = 64;
  // Starts as all zero, so whatever lies outside the boxes below stays transparent black.
  std::vector<unsigned char> aub(size_t(iWidth) * iHeight * 4, 0);
  struct Box {
    int x, y, w, h;
    COLOR col;
  };
  const Box abox[] = {{112, 0, 10, 10, COL_SHEET_CHECK},
                      {112, 16, 10, 10, COL_SHEET_CHECK_DISABLED},
                      {99, 35, 11, 11, COL_SHEET_RADIO_ON},
                      {115, 35, 11, 11, COL_SHEET_RADIO_OFF},
                      {0, 0, 8, 4, COL_SHEET_ARROW_DOWN}};
  for (const Box &b : abox) {
    for (int y = b.y; y < b.y + b.h; y++) {
      for (int x = b.x; x < b.x + b.w; x++) {
        // Four bytes a pixel, rows from the top: (112, 16) starts at (16 * 128 + 112) * 4 = 8640.
        // The colour goes in lowest byte first, so 0xFFFF0000 is stored as 00 00 FF FF.
        unsigned char *pub = &aub[(size_t(y) * iWidth + x) * 4];
        pub[0] = UBYTE(b.col), pub[1] = UBYTE(b.col >> 8), pub[2] = UBYTE(b.col >> 16), pub[3] = UBYTE(b.col >> 24);
      }
    }
  }
  // Width and height are written as one byte each with a zero high byte, so the sheet must stay
  // below 256 pixels in both directions.
  const unsigned char aubHeader[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, UBYTE(iWidth), 0, UBYTE(iHeight), 0, 32, 0x28};
  std::ofstream ofs(strFolder + "/NewGuiIcons.tga", std::ios::binary);
  ofs.write(reinterpret_cast<const char *>(aubHeader), sizeof(aubHeader));
  ofs.write(reinterpret_cast<const char *>(aub.data()), std::streamsize(aub.size()));
}

} // namespace

// The pointer leads into the source's own member, so it is good only while the source lives. An
// index other than 0 gives an empty pointer.
CMetaPointer CTestPageSource::GetObject(INDEX i) {
  if (i != 0) return CMetaPointer();
  return CMetaPointer(CTestPageData::mdGetStaticType(), &tps_tpd);
}

// An unknown name fails the test but does not stop it; the caller then gets the path as the failed
// search left it.
CDataPath CTestPageSource::PathTo(const char *strMember) {
  CDataPath dp(this);
  CDataPath dpFound;
  EXPECT_TRUE(dp.FindByCodeName(dpFound, strMember)) << strMember;
  return dpFound;
}

void CSkinnedControlTest::SetUp() {
  CGuiTestFixture::SetUp();
  mdRunRegistrations("GuiControlsTest");
  WriteIconSheet(gtf_tdPrefix.Path());
  // The font's types first: the sheet is read as a texture through the same resource types.
  ct_ptf = std::make_unique<CTestFont>("Font.Default_Normal");
  resCreateTGAFileType();
  texRegisterTextureType();
  StartEngineGui(160, 120);
}

// Undoes SetUp backwards: the GUI stops before the texture type and the font that it uses are
// taken away.
void CSkinnedControlTest::TearDown() {
  StopEngineGui();
  texUnregisterTextureType();
  ct_ptf.reset();
  CGuiTestFixture::TearDown();
}

// Returns null after a non-fatal failure, so callers must check before use. The run until idle
// lets work scheduled by the creation finish.
CBaseControl *CSkinnedControlTest::Make(const char *strKind, const Box2l &box, CGuiNode *pgnParent, const char *strIdent) {
  CBaseControl *pbc = ctMakeControl(strKind, pgnParent, box, strIdent);
  EXPECT_NE(pbc, nullptr) << strKind;
  if (pbc == nullptr) return nullptr;
  StepUntilIdle();
  return pbc;
}

void CSkinnedControlTest::Mouse(PIX x, PIX y, BOOL bDown) { InjectMouseButton(x, y, HMB_LEFT, bDown); }

void CSkinnedControlTest::Click(PIX x, PIX y) {
  Mouse(x, y, TRUE);
  Mouse(x, y, FALSE);
}
