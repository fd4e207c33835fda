/*
 * Tests input scripts in two stages: the parse of the text into commands, and the replay of those
 * commands as host messages to the main window. The parsing tests call sysParseInputScript
 * directly and look at the commands, or at the message of a refused script. The replay tests share
 * a fixture that records host messages through an observer, writes the script into a temporary
 * folder and turns a short copy of the program's loop until the script is through. Starting a
 * script does not play it: the commands go out while that loop runs, so a script that is started
 * and not looped still counts as running.
 */
#include "core/platform/InputScript.h"
#include "core/platform/KeyboardState.h"

#include "ScopedVariable.h"
#include "WindowFixture.h"
#include "core/testing/TempDir.h"
#include "core/testing/ThrownMessage.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// The expected fields of one command in plain types. Fields that a command has no use for are
// listed as zero or empty and compared too, so a parser that leaves something behind in them fails
// the test.
struct CParsed {
  InputScriptOp eOp;
  std::vector<INDEX> aiScanCodes;
  std::string strText;
  Vector2l vPoint;
  INDEX iButton;
  bool bDouble;
};

// The cases pin down where blanks and plus signs matter. "left alt + F4" splits into two keys,
// while the plus that ends "Num +" belongs to the name. Blanks around a key name are dropped, but
// text keeps its trailing ones, since they are typed.
TEST(InputScript, EachLineIsOneCommand) {
  struct Case {
    const char *strLine;
    CParsed parsed;
  };
  // Scan codes from the key table: Enter 0x1C, Left Alt 0x38, F4 0x3E, Escape 0x01, "Num +" 0x4E.
  const Case acase[] = {
      {"key Enter", {ISO_KEY, {0x1C}, "", {0, 0}, 0, false}},
      {"key left alt + F4", {ISO_KEY, {0x38, 0x3E}, "", {0, 0}, 0, false}},
      {"key Num +", {ISO_KEY, {0x4E}, "", {0, 0}, 0, false}},
      {"  key Escape  ", {ISO_KEY, {0x01}, "", {0, 0}, 0, false}},
      {"text C:/Program Files/Game  ", {ISO_TEXT, {}, "C:/Program Files/Game  ", {0, 0}, 0, false}},
      {"move 10 -20", {ISO_MOVE, {}, "", {10, -20}, 0, false}},
      {"click 5 6", {ISO_CLICK, {}, "", {5, 6}, HMB_LEFT, false}},
      {"click 5 6 right", {ISO_CLICK, {}, "", {5, 6}, HMB_RIGHT, false}},
      {"double 7 8 middle", {ISO_CLICK, {}, "", {7, 8}, HMB_MIDDLE, true}},
      {"idle", {ISO_IDLE, {}, "", {0, 0}, 0, false}},
      {"save page 1.tga", {ISO_SAVE, {}, "/base/page 1.tga", {0, 0}, 0, false}},
      {"save /shots/end.tga", {ISO_SAVE, {}, "/shots/end.tga", {0, 0}, 0, false}},
  };
  for (const Case &c : acase) {
    // The last argument is the folder put before a relative file name: "page 1.tga" becomes
    // "/base/page 1.tga", while "/shots/end.tga" is absolute and stays as it is.
    const std::vector<CInputScriptCommand> aisc = sysParseInputScript(c.strLine, "t.script", "/base/");
    ASSERT_EQ(aisc.size(), 1u) << c.strLine;
    const CInputScriptCommand &isc = aisc[0];
    EXPECT_EQ(isc.isc_eOp, c.parsed.eOp) << c.strLine;
    EXPECT_EQ(isc.isc_aiScanCodes, c.parsed.aiScanCodes) << c.strLine;
    EXPECT_EQ(std::string(isc.isc_strText.ConstData()), c.parsed.strText) << c.strLine;
    EXPECT_EQ(isc.isc_vPoint, c.parsed.vPoint) << c.strLine;
    EXPECT_EQ(isc.isc_iButton, c.parsed.iButton) << c.strLine;
    EXPECT_EQ(bool(isc.isc_bDouble), c.parsed.bDouble) << c.strLine;
    EXPECT_EQ(isc.isc_iLine, 1) << c.strLine;
  }
}

TEST(InputScript, CommentsAndBlankLinesAreSkippedAndLinesKeepTheirNumbers) {
  const std::vector<CInputScriptCommand> aisc =
      sysParseInputScript("# the licence page\n\nclick 1 2\r\n   # indented\nidle\n", "t.script", "");
  ASSERT_EQ(aisc.size(), 2u);
  EXPECT_EQ(aisc[0].isc_iLine, 3);
  EXPECT_EQ(aisc[1].isc_iLine, 5);
  EXPECT_EQ(aisc[0].isc_iButton, HMB_LEFT) << "the carriage return is no button name";
}

TEST(InputScript, AMalformedLineIsRefusedWithItsPlace) {
  struct Case {
    const char *strScript;
    const char *strMessage;
  };
  const Case acase[] = {
      {"jump 1 2", "t.script(1): unknown command: 'jump'"},
      {"idle\nkey Nokey", "t.script(2): unknown key name: 'Nokey'"},
      {"key Enter + ", "t.script(1): unknown key name: 'Enter +'"},
      {"key", "t.script(1): expected a key name: 'key'"},
      {"move 10", "t.script(1): expected two whole numbers, x and y: 'move 10'"},
      {"move 1x 2", "t.script(1): expected two whole numbers, x and y: 'move 1x 2'"},
      {"move 1 2 3", "t.script(1): unexpected words at the end: 'move 1 2 3'"},
      {"click 1 2 fourth", "t.script(1): expected left, right or middle: 'click 1 2 fourth'"},
      {"text", "t.script(1): expected the text to type: 'text'"},
      {"save  ", "t.script(1): expected a file name: 'save  '"},
      {"idle now", "t.script(1): unexpected words at the end: 'idle now'"},
  };
  for (const Case &c : acase) {
    EXPECT_EQ(tstMessageOf([&] { sysParseInputScript(c.strScript, "t.script", ""); }), c.strMessage) << c.strScript;
  }
}

// Fixture for replay. The observer sees host messages as they are handled, so isr_astrSeen holds
// the order in which the input really arrived.
class InputScriptReplay : public WindowFixture {
protected:
  void SetUp() override {
    WindowFixture::SetUp();
    sysAddMessageObserver(&Observe, this);
  }
  // The observer is registered with a pointer to this fixture, so it has to be removed, with the
  // same pair of arguments, before the fixture goes. The script is stopped while the window
  // fixture still stands, which covers a test that ended early.
  void TearDown() override {
    sysRemoveMessageObserver(&Observe, this);
    sysStopInputScript();
    WindowFixture::TearDown();
  }
  // Static because the observer is a plain function pointer; the fixture comes back through pData.
  // Message types without a case are dropped, so the expected lists need to name input only.
  // Numbers are written in decimal: Left Alt, 0x38, shows as "down 56".
  static void Observe(const CHostMessage &msg, void *pData) {
    auto *pt = static_cast<InputScriptReplay *>(pData);
    switch (msg.hm_eType) {
    case HM_KEYDOWN: pt->isr_astrSeen.push_back("down " + std::to_string(msg.hm_iScanCode)); break;
    case HM_KEYUP: pt->isr_astrSeen.push_back("up " + std::to_string(msg.hm_iScanCode)); break;
    case HM_CHAR: pt->isr_astrSeen.push_back(std::string("char ") + msg.hm_achText); break;
    case HM_MOUSEMOVE: pt->isr_astrSeen.push_back("move"); break;
    case HM_BUTTONDOWN: pt->isr_astrSeen.push_back("button down " + std::to_string(msg.hm_iButton)); break;
    case HM_BUTTONDOUBLE: pt->isr_astrSeen.push_back("button double " + std::to_string(msg.hm_iButton)); break;
    case HM_BUTTONUP: pt->isr_astrSeen.push_back("button up " + std::to_string(msg.hm_iButton)); break;
    default: break;
    }
  }
  std::string WriteScript(const std::string &strText) {
    const std::string strPath = isr_td.File("input.script");
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the path is handed out. Each call overwrites the same file.
    std::ofstream(strPath) << strText;
    return strPath;
  }
  // The program's loop, cut short once the script is through: handle what waits, then wait for more.
  void RunProgram() {
    // The limit of 100 rounds turns a script that never finishes into a failed expectation instead
    // of a hanging test.
    for (INDEX i = 0; i < 100 && sysIsInputScriptRunning(); i++) {
      sysProcessMessages();
      sysWaitForEvents(TRUE);
    }
    // The script may end during the last wait, with its final messages still queued; this call
    // delivers them to the observer.
    sysProcessMessages();
  }
  std::vector<std::string> isr_astrSeen;
  CTempDir isr_td{true};
};

// A chord presses its keys in the order written and releases them in reverse: 56, 62 down, then
// 62, 56 up. The idle line leaves no entry. A double click arrives as a move, one double message
// and a release, with no plain press before it.
TEST_F(InputScriptReplay, TheMainWindowGetsTheInputInScriptOrder) {
  CSystemWindow *psw = CreateMain(); // client area from (104, 128)
  Settle();
  sysStartInputScript(WriteScript("key Left Alt + F4\ntext ok\nidle\nclick 10 20 right\ndouble 3 4\n").c_str());
  EXPECT_TRUE(sysIsInputScriptRunning());
  RunProgram();
  EXPECT_FALSE(sysIsInputScriptRunning());
  const std::vector<std::string> astrExpected = {
      "down 56", "down 62", "up 62", "up 56", "char ok", "move", "button down 1", "button up 1",
      "move",    "button double 0", "button up 0",
  };
  EXPECT_EQ(isr_astrSeen, astrExpected);
  // Script points are relative to the client area, so the last command, at (3, 4), leaves the
  // cursor at (107, 132) on the screen.
  EXPECT_EQ(sysGetWindowBackend().GetCursorPos(), (Vector2l{104 + 3, 128 + 4}));
  EXPECT_EQ(psw, sysGetMainWindow());
}

namespace {

// The modifiers read at each key press that reaches the handler.
BOOL RecordPressModifiers(CSystemWindow *, SystemWindowEvent *pswe, void *pData) {
  // The modifiers are read inside the handler, at the moment the key is handled. Reading them
  // after the run would show only the final state, with everything released.
  if (pswe->swe_eType != SWE_KEY || pswe->swe_iKeyAction != SWK_PRESS) return FALSE;
  static_cast<std::vector<std::pair<INDEX, ULONG>> *>(pData)->push_back({pswe->swe_iKey, sysGetModifierKeys()});
  return TRUE;
}

} // namespace

// Tab appears twice, with Shift and then without, which shows that a chord's modifiers are let go
// before the next line's key is handled.
TEST_F(InputScriptReplay, AChordsKeysAreHandledWithItsModifiersHeld) {
  CSystemWindow *psw = CreateMain();
  Settle();
  std::vector<std::pair<INDEX, ULONG>> aSeen;
  sysSetWindowHandler(psw, &RecordPressModifiers, &aSeen);
  sysStartInputScript(
      WriteScript("key Left Shift + Tab\nkey Tab\nkey Left Control + Left Alt + Delete\nkey A\n").c_str());
  RunProgram();
  // Key codes: Left Shift 112, Tab 99, Left Control 114, Left Alt 116, Delete 133, A 48.
  const INDEX iShift = 112, iTab = 99, iCtrl = 114, iAlt = 116, iDelete = 133, iA = 48;
  const std::vector<std::pair<INDEX, ULONG>> aExpected = {
      {iShift, KEY_MOD_SHIFT},
      {iTab, KEY_MOD_SHIFT},
      {iTab, 0},
      {iCtrl, KEY_MOD_CTRL},
      {iAlt, KEY_MOD_CTRL | KEY_MOD_ALT},
      {iDelete, KEY_MOD_CTRL | KEY_MOD_ALT},
      {iA, 0},
  };
  EXPECT_EQ(aSeen, aExpected);
  EXPECT_EQ(sysGetModifierKeys(), 0u);
}

// A piece is bounded by two limits at once, and whichever is reached first ends it. Eight faces
// would be 16 units, which fits, but also 32 bytes, one over the limit of 31, so the eighth moves
// to the next piece whole.
TEST_F(InputScriptReplay, ALongTextGoesOutInPiecesOfWholeCharacters) {
  CreateMain();
  Settle();
  struct Case {
    std::string strText;
    std::vector<std::string> astrSeen;
  };
  std::string strZhe20, strZhe15, strZhe5;
  for (INDEX i = 0; i < 20; i++) strZhe20 += "\xD0\xB6"; // two bytes each
  for (INDEX i = 0; i < 15; i++) strZhe15 += "\xD0\xB6";
  for (INDEX i = 0; i < 5; i++) strZhe5 += "\xD0\xB6";
  const std::string strFace = "\xF0\x9F\x98\x80"; // four bytes, two UTF-16 units
  const Case acase[] = {
      // Sixteen units at most a piece.
      {"abcdefghijklmnopqrst", {"char abcdefghijklmnop", "char qrst"}},
      // 31 bytes at most: fifteen two-byte characters fill 30 of them.
      {strZhe20, {"char " + strZhe15, "char " + strZhe5}},
      // Seven faces take 14 units and 28 bytes; the eighth does not fit beside them.
      {strFace + strFace + strFace + strFace + strFace + strFace + strFace + strFace + "a",
       {"char " + strFace + strFace + strFace + strFace + strFace + strFace + strFace, "char " + strFace + "a"}},
      {"x y ", {"char x y "}},
  };
  for (const Case &c : acase) {
    // The cases share one fixture, so the record of the previous case has to go first.
    isr_astrSeen.clear();
    sysStartInputScript(WriteScript("text " + c.strText + "\n").c_str());
    RunProgram();
    EXPECT_EQ(isr_astrSeen, c.astrSeen) << c.strText;
  }
}

TEST_F(InputScriptReplay, APictureOfTheWindowIsSavedWhereTheScriptSays) {
  CSystemWindow *psw = CreateMain(); // a client area of 392 x 268
  Settle();
  CWindowSurface *pws = psw->GetDC();
  ASSERT_NE(pws, nullptr);
  pws->Row(2)[1] = 0xFF123456;
  psw->ReleaseDC();
  sysStartInputScript(WriteScript("save shots/page.tga\n").c_str());
  // The folder is made after the start and before the loop runs: it has to exist when the save
  // command is carried out, not when the script is read.
  std::filesystem::create_directories(isr_td.File("shots"));
  RunProgram();
  std::ifstream ifs(isr_td.File("shots/page.tga"), std::ios::binary);
  ASSERT_TRUE(ifs) << "the picture lies beside the script";
  std::vector<unsigned char> aub((std::istreambuf_iterator<char>(ifs)), std::istreambuf_iterator<char>());
  // An uncompressed TGA has an 18-byte header and here four bytes a pixel, 420242 bytes in all;
  // anything after the pixels is allowed.
  ASSERT_GE(aub.size(), 18u + 392u * 268u * 4u);
  // Width and height are 16-bit numbers with the low byte first: 392 is stored as 0x88, 0x01.
  EXPECT_EQ(aub[12] | (aub[13] << 8), 392);
  EXPECT_EQ(aub[14] | (aub[15] << 8), 268);
}

TEST_F(InputScriptReplay, TheEnvironmentNamesTheScriptAndABadOneIsNotRun) {
  CreateMain();
  {
    CScopedVariable sv(SYS_INPUT_SCRIPT_VARIABLE, WriteScript("idle\n").c_str());
    EXPECT_TRUE(sysStartInputScriptFromEnvironment());
    EXPECT_TRUE(sysIsInputScriptRunning());
  }
  {
    // The script from the block above was never looped and is still running here, so the check
    // below shows that it was stopped. The good first line of this one is not played either.
    CScopedVariable sv(SYS_INPUT_SCRIPT_VARIABLE, WriteScript("idle\nwarp 1 2\n").c_str());
    EXPECT_FALSE(sysStartInputScriptFromEnvironment());
    EXPECT_FALSE(sysIsInputScriptRunning()) << "a malformed script stops the one before and runs nothing";
  }
  {
    CScopedVariable sv(SYS_INPUT_SCRIPT_VARIABLE, isr_td.File("missing.script").c_str());
    EXPECT_FALSE(sysStartInputScriptFromEnvironment());
  }
  CScopedVariable sv(SYS_INPUT_SCRIPT_VARIABLE, "");
  EXPECT_FALSE(sysStartInputScriptFromEnvironment());
}

} // namespace
