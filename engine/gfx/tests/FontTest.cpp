// Fonts and font instances: fixed widths, glyph lookup at the edges of the lookup table, the member-changed
// operation the metadata calls, the stored members and their IDs, the current font instance going away, the
// edit data handed to the edit-font handler, and font files saved and loaded through the resource system.

#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/ZipArchive.h"
#include "core/meta/DataType.h"
#include "core/platform/ProgramInfo.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceProxy.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "core/testing/TempDir.h"
#include "engine/gfx/DefaultFont.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/gfx/tests/FontFileFixture.h"

#include <string>
#include <vector>

namespace {

// Fixture for the tests that need no canvas: it registers the drawing metadata, builds a small
// font with good, negative and too large lookup entries, and finds a struct's member by name. Each
// glyph record has its own image width, so a width read back tells which record a lookup chose.
class FontTest : public ::testing::Test {
protected:
  // Runs before each test's body, so the class type pointers that the tests read are set by then,
  // and one process may make this call many times.
  void SetUp() override { drwRegisterMetadata(); }
  // The current font is global, so it is cleared here to keep one test from starting with the
  // instance of another.
  void TearDown() override { gfuSetFont(nullptr); }

  // A font of four glyph records (record k has image width 10 + k) and the lookup table
  // 'a' -> 2, 'b' -> -1, 'c' -> 3, 'd' -> 9 (past the records), for codes 0 to 'd'.
  static Ptr<CFont> MakeFont(PIX pixFixWidth) {
    Ptr<CFont> pf = memNew<CFont>();
    for (INDEX i = 0; i < 4; i++)
      pf->fnt_afcFontCharacters.Push(CFontCharacter(i, 0, 10 + i, 8, 0, 0, 12, 0));
    // Pushes 'd' + 1 = 101 entries, so 'd' (100) is the last valid index. The table must have this
    // size before the assignments below index into it.
    for (INDEX iCode = 0; iCode <= 'd'; iCode++)
      pf->fnt_aiCharacterLUT.Push(0);
    pf->fnt_aiCharacterLUT['a'] = 2;
    pf->fnt_aiCharacterLUT['b'] = -1;
    pf->fnt_aiCharacterLUT['c'] = 3;
    // Inside the table but past the four records, so a lookup has to check the entry's value as
    // well as the code.
    pf->fnt_aiCharacterLUT['d'] = 9;
    pf->fnt_pixScrCellFixWidth = pixFixWidth;
    return pf;
  }

  // Returns a pointer into the type's own member array, or nullptr if no member has that name. The
  // type must be a struct.
  static const CDataType_StructMember *FindMember(CDataType *pdt, const char *strName) {
    const CDataType_Struct *pdts = pdt->AsStruct();
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      if (std::string(pdts->dst_pMembers[i].GetName()) == strName) return &pdts->dst_pMembers[i];
    }
    return nullptr;
  }
};

// A stored width of -1 means that the font decides, and any width set on the instance wins over
// it. SetFont leaves -1 behind, so the results run 0 without a font, 7 from the font, 3 from the
// override, then the font's again.
TEST_F(FontTest, FixedWidthIsZeroUntilAFontIsSetThenTheFontsUnlessOverridden) {
  CFontInstance fi;
  EXPECT_EQ(fi.GetFixedWidth(), 0);
  fi.SetFont(MakeFont(7));
  EXPECT_EQ(fi.fi_pixFixedWidth, -1);
  EXPECT_EQ(fi.GetFixedWidth(), 7);
  fi.fi_pixFixedWidth = 3;
  EXPECT_EQ(fi.GetFixedWidth(), 3);
  fi.fi_pixFixedWidth = -1;
  // The font's width is read at each call, not copied by SetFont, so this later change from 7 to 9
  // shows at once.
  fi.fi_pfFont->fnt_pixScrCellFixWidth = 9;
  EXPECT_EQ(fi.GetFixedWidth(), 9);
}

TEST_F(FontTest, NewInstanceHasTheDefaults) {
  const CFontInstance fi;
  EXPECT_EQ(fi.fi_pfFont.GetRawObject(), nullptr);
  EXPECT_EQ(fi.fi_colDefault, 0xFFFFFFFFu);
  EXPECT_EQ(fi.fi_ulFlags, 0u);
  EXPECT_EQ(fi.fi_fScale, 1.0f);
  EXPECT_EQ(fi.fi_fAspect, 1.0f);
  EXPECT_EQ(fi.fi_fSmallCapsScale, 1.0f);
  EXPECT_EQ(fi.fi_colShadow, 0xFF000000u);
  EXPECT_EQ(fi.fi_fShadowDistance, 0.0f);
  EXPECT_EQ(fi.fi_slTracking, 0);
  EXPECT_TRUE(fi.fi_idName.IsEmpty());
  const CFontCharacter fc;
  // -1 is also the texture index that the last record of the default font carries in the file test
  // below.
  EXPECT_EQ(fc.fc_sbTexIndex, -1);
  EXPECT_EQ(fc.fc_ulScrCellWidth, 0u);
}

// Each failed lookup falls back to record 0, whose width is 10, so the caller gets a usable record
// for any of these codes. A good one goes through the table: 'a' has entry 2, and record 2 is 10 +
// 2 = 12 wide.
TEST_F(FontTest, CharactersOutsideTheTableOrWithoutAnEntryGetRecordZero) {
  CFontInstance fi;
  fi.SetFont(MakeFont(5));
  struct Case {
    INDEX iCode;
    SLONG slExpectedWidth; // record k is 10 + k wide
  };
  const Case cases[] = {
      {'a', 12},                 // entry 2
      {'c', 13},                 // entry 3
      {'b', 10},                 // negative entry
      {'d', 10},                 // an entry past the glyph records (a damaged file)
      {-1, 10},                  // below the table
      {'d' + 1, 10},             // equal to the table's count
      {0x10FFFF, 10}, {'A', 10}, // entry 0
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fi.GetCharacter(c.iCode).fc_slTexCharSizeX, c.slExpectedWidth) << c.iCode;
  }
}

// When there is no record 0 to fall back to, the result is an empty record with zero widths, so
// text takes no room instead of reading past an empty array.
TEST_F(FontTest, FontWithoutGlyphRecordsAndNoFontGiveAnEmptyRecord) {
  CFontInstance fi;
  EXPECT_EQ(fi.GetCharacter('a').fc_slTexCharSizeX, 0);
  EXPECT_EQ(fi.GetCharacter('a').fc_ulScrCellWidth, 0u);
  Ptr<CFont> pf = memNew<CFont>();
  // Code 0 is now inside the table and its entry is 0, so it is the missing record, not the
  // table's bound, that decides the result.
  pf->fnt_aiCharacterLUT.Push(0);
  fi.SetFont(pf);
  EXPECT_EQ(fi.GetCharacter(0).fc_slTexCharSizeX, 0);
  EXPECT_EQ(fi.GetCharacter(0).fc_ulScrCellWidth, 0u);
}

// The operation is told which member changed by that member's address. Only the font member brings
// a new width: 2 survives a change of scale, the new font gives 6, and a null font gives 0. Unlike
// SetFont, it stores the width itself and not -1.
TEST_F(FontTest, ChangingTheFontThroughTheMetadataBringsItsFixedWidth) {
  CDataType *pdt = CFontInstance::md_pdtClassType;
  ASSERT_NE(pdt, nullptr);
  // GetOperation hands out a general function pointer. It must be cast to the type that belongs to
  // DTFN_POSTCHANGE, as a call through another type is undefined.
  const FTypeChange pfChanged = reinterpret_cast<FTypeChange>(pdt->GetOperation(DTFN_POSTCHANGE));
  ASSERT_NE(pfChanged, nullptr);

  CFontInstance fi;
  // Assigned directly and not through SetFont, so the fixed width stays as it is until the
  // operation runs.
  fi.fi_pfFont = MakeFont(6);
  fi.fi_pixFixedWidth = 2;
  fi.fi_fScale = 3.0f;
  pfChanged(pdt, &fi, nullptr, &fi.fi_fScale);
  EXPECT_EQ(fi.fi_pixFixedWidth, 2);
  pfChanged(pdt, &fi, nullptr, &fi.fi_pfFont);
  EXPECT_EQ(fi.fi_pixFixedWidth, 6);
  fi.fi_pfFont = nullptr;
  pfChanged(pdt, &fi, nullptr, &fi.fi_pfFont);
  EXPECT_EQ(fi.fi_pixFixedWidth, 0);
}

// IDs and type names are written out as text, so renumbering or retyping one of these members
// fails here. An ID counts within its own struct: "3" is the flags in the instance and the cell
// height in the font.
TEST_F(FontTest, StoredMembersCarryTheirPersistentIDs) {
  struct Case {
    CDataType *pdt;
    const char *strMember;
    const char *strID;
    const char *strType;
  };
  // The type pointers are copied as this table is built. It is a local of the test's body, so that
  // happens after SetUp has registered the types.
  const Case cases[] = {
      {CFontInstance::md_pdtClassType, "fi_pfFont", "1", "Ptr<CFont>"},
      {CFontInstance::md_pdtClassType, "fi_ulFlags", "3", "FontFlags"},
      {CFontInstance::md_pdtClassType, "fi_aShadowDirection", "11", "FLOAT"},
      {CFontInstance::md_pdtClassType, "fi_fShadowFactorY", "14", "FLOAT"},
      {CFontInstance::md_pdtClassType, "fi_slTracking", "16", "SLONG"},
      {CFontInstance::md_pdtClassType, "fi_idName", "15", "IDENT"},
      {CFont::md_pdtClassType, "fnt_pixScrCellHeight", "3", "PIX"},
      {CFont::md_pdtClassType, "fnt_ptexFont", "5", "Ptr<CTexture>"},
      {CFont::md_pdtClassType, "fnt_afcFontCharacters", "6", "CStaticStackArray<CFontCharacter>"},
      {CFont::md_pdtClassType, "fnt_aiCharacterLUT", "7", "CStaticStackArray<INDEX>"},
      {CFont::md_pdtClassType, "fnt_pefEdit", "10", "CEditFont*"},
      {CFontCharacter::md_pdtClassType, "fc_ulScrCellWidth", "7", "ULONG"},
      {CFontCharacter::md_pdtClassType, "fc_sbTexIndex", "8", "SBYTE"},
  };
  for (const Case &c : cases) {
    ASSERT_NE(c.pdt, nullptr);
    const CDataType_StructMember *psm = FindMember(c.pdt, c.strMember);
    // Stops the test before the null pointer is used; the message names the member that was not
    // found.
    ASSERT_NE(psm, nullptr) << c.strMember;
    EXPECT_STREQ(psm->sm_idID.ConstData(), c.strID) << c.strMember;
    EXPECT_STREQ(psm->sm_tpType.GetName().ConstData(), c.strType) << c.strMember;
  }
  // The editor's data is never stored.
  EXPECT_EQ(FindMember(CFont::md_pdtClassType, "fnt_pefEdit")->sm_ulFlags, SMF_OWNED | SMF_EDIT);
  // The format number belongs to the type, 3 for the instance and 1 for the font.
  EXPECT_EQ(CFontInstance::md_pdtClassType->dt_iFormat, 3);
  EXPECT_EQ(CFont::md_pdtClassType->dt_iFormat, 1);
  EXPECT_STREQ(CFont::md_pdtClassType->AsStruct()->dst_tpBase.GetName().ConstData(), "CResource");
}

TEST_F(FontTest, NameIsTheIdentifiersTextAndTheTypesDescription) {
  CFontInstance fi;
  // An identifier that was never set gives empty text and not a null pointer, which EXPECT_STREQ
  // would tell apart.
  EXPECT_STREQ(fi.GetName().ConstData(), "");
  fi.fi_idName = IDENT("Caption");
  EXPECT_STREQ(fi.GetName().ConstData(), "Caption");
  CDataType *pdt = CFontInstance::md_pdtClassType;
  const FTypeDescribe pfDescribe = reinterpret_cast<FTypeDescribe>(pdt->GetOperation(DTFN_DESCRIBE));
  ASSERT_NE(pfDescribe, nullptr);
  EXPECT_STREQ(pfDescribe(pdt, &fi).ConstData(), "Caption");
}

// The destructor clears the global font only when the instance going away is the current one;
// otherwise a short-lived instance would switch off the text output of another.
TEST_F(FontTest, DestroyingTheCurrentInstanceLeavesTextOutputWithoutOne) {
  CFontInstance fiOther;
  // On the heap, so that it can be destroyed at a chosen point while it is still current.
  CFontInstance *pfi = new CFontInstance;
  gfuSetFont(pfi);
  delete pfi;
  EXPECT_EQ(gfuGetFont(), nullptr);
  // Another instance going away leaves the current one alone.
  gfuSetFont(&fiOther);
  { CFontInstance fiTemporary; }
  EXPECT_EQ(gfuGetFont(), &fiOther);
}

// Notes each pointer and deletes nothing, so a test may hand over the address of an object on its
// stack.
class CRecordingEditFontHandler : public CEditFontHandler {
public:
  void DeleteEditFont(CEditFont *pef) override { efh_apefDeleted.push_back(pef); }
  std::vector<CEditFont *> efh_apefDeleted;
};

TEST_F(FontTest, DestroyedFontHandsItsEditDataToTheHandler) {
  CRecordingEditFontHandler efh;
  // The handler is global and the call returns the previous one, which has to be kept for putting
  // back.
  CEditFontHandler *pefhOld = fntSetEditFontHandler(&efh);
  CEditFont ef;
  {
    Ptr<CFont> pf = memNew<CFont>();
    // The font only holds the pointer. The handler is called when the last reference goes at the
    // end of this scope.
    pf->fnt_pefEdit = &ef;
  }
  { Ptr<CFont> pf = memNew<CFont>(); }
  // Put back once both fonts are gone but before efh leaves scope, or the global would point at a
  // dead object.
  fntSetEditFontHandler(pefhOld);
  // Two fonts were destroyed but one call is expected: a font without edit data does not reach the
  // handler.
  ASSERT_EQ(efh.efh_apefDeleted.size(), 1u);
  EXPECT_EQ(efh.efh_apefDeleted[0], &ef);
}

// ---------------------------------------------------------------------------------------------------------
// Font files.

// Font files saved and loaded under the root of the font-file fixture.
class FontFileTest : public CFontFileFixture {
protected:
  // Paper becomes '.' and full white '#', so expected pictures can be written as rows of text.
  std::vector<std::string> Picture(const Box2l &box) const {
    return CSoftwareCanvasFixture::Picture(box, {{'.', PAPER}, {'#', 0xFFFFFFFF}});
  }

};

// The default font saved with its texture, the lookup entry of "A" pointing at the glyph of "!".
TEST_F(FontFileTest, FontFileHoldsTheFontAndItsTexture) {
  {
    CResourceFile *prf = memNew<CResourceFile>();
    prf->SetFileName("Data/Small.fnt");
    Ptr<CFont> pf = fntCreateDefaultFont();
    // Sets the saved font apart from a freshly made default one, so the check after loading shows
    // that the table came from the file.
    pf->fnt_aiCharacterLUT['A'] = 2;
    prf->AddResource(pf.Get(), -1);
    prf->AddResource(pf->fnt_ptexFont.Get(), -1);
    prf->Save();
    // The reference and the file object are both gone before the load, so the font checked below
    // is built from the saved bytes.
    pf = nullptr;
    memDeleteObject(prf);
  }
  Ptr<CResource> prs = resObtainResource(CFont::md_pdtClassType, "Data/Small.fnt", "");
  // pf only borrows the font; prs holds the reference and has to stay alive as long as pf is used.
  CFont *pf = dynamic_cast<CFont *>(prs.Get());
  ASSERT_NE(pf, nullptr);
  EXPECT_EQ(pf->fnt_pixScrCellBaseLine, 7);
  EXPECT_EQ(pf->fnt_pixScrCellFixWidth, 5);
  EXPECT_EQ(pf->fnt_pixScrCellHeight, 9);
  EXPECT_EQ(pf->fnt_pixTexOriginalWidth, 128);
  ASSERT_EQ(pf->fnt_afcFontCharacters.Count(), 96);
  // 127 entries cover the codes 0 to 126, so '~' is the last character with an entry of its own.
  ASSERT_EQ(pf->fnt_aiCharacterLUT.Count(), 127);
  EXPECT_EQ(pf->fnt_aiCharacterLUT['A'], 2);
  // This record starts at 123 and is 3 wide, so it ends at 126, inside the 128 texels of the
  // texture.
  const CFontCharacter &fc = pf->fnt_afcFontCharacters[62];
  EXPECT_EQ(fc.fc_slTexOffsetX, 123);
  EXPECT_EQ(fc.fc_slTexOffsetY, 9);
  EXPECT_EQ(fc.fc_slTexCharSizeX, 3);
  EXPECT_EQ(fc.fc_slScrCellOffsetX, 1);
  EXPECT_EQ(pf->fnt_afcFontCharacters[95].fc_sbTexIndex, -1);
  CTexture *ptx = pf->fnt_ptexFont;
  ASSERT_NE(ptx, nullptr);
  EXPECT_EQ(ptx->GetWidth(), 128);
  EXPECT_EQ(ptx->GetHeight(), 32);

  // "A" draws the "!" in its cell, the file's texture giving the shape.
  CFontInstance fi;
  fi.SetFont(pf);
  gfuSetFont(&fi);
  // Both letters use the same record and the cell is 5 wide, so the strokes fall in columns 2 and
  // 7 of a picture 10 wide and 9 high.
  gfuPutText("A!", {0, 0, 0}, 0xFFFFFFFF);
  const std::vector<std::string> astrExpected = {
      "..#....#..", "..#....#..", "..#....#..", "..#....#..", "..#....#..",
      "..........", "..#....#..", "..........", "..........",
  };
  EXPECT_EQ(Picture({0, 0, 10, 9}), astrExpected);
  gfuSetFont(nullptr);
}

// The default font (texture 128 x 32) saved with one glyph record changed.
TEST_F(FontFileTest, AGlyphRecordOutsideItsTextureIsARefusedFont) {
  struct Case {
    const char *strName;
    SLONG slOffsetX, slOffsetY, slSizeX, slSizeY;
    bool bLoads;
  };
  // A record fits when offset plus size is at most the texture's size: 125 + 3 = 128 and 29 + 3 =
  // 32 load, 126 + 3 = 129 and 30 + 3 = 33 do not. 0x7FFFFFF0 + 100 overflows 32 bits and would
  // turn negative, so a plain sum cannot be relied on. Negative values need their own check, as -1
  // + 3 = 2 and 10 - 3 = 7 both look small enough.
  const Case cases[] = {
      {"touching the right and bottom edges", 125, 29, 3, 3, true},
      {"an empty image in the far corner", 128, 32, 0, 0, true},
      {"one texel past the right edge", 126, 0, 3, 3, false},
      {"one texel past the bottom edge", 0, 30, 3, 3, false},
      {"an offset near the 32-bit limit", 0x7FFFFFF0, 0, 100, 3, false},
      {"a negative offset", -1, 0, 3, 3, false},
      {"a negative size", 10, 0, -3, 3, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    {
      CResourceFile *prf = memNew<CResourceFile>();
      prf->SetFileName("Data/Edited.fnt");
      Ptr<CFont> pf = fntCreateDefaultFont();
      CFontCharacter &fc = pf->fnt_afcFontCharacters[62];
      fc.fc_slTexOffsetX = c.slOffsetX;
      fc.fc_slTexOffsetY = c.slOffsetY;
      fc.fc_slTexCharSizeX = c.slSizeX;
      fc.fc_slTexCharSizeY = c.slSizeY;
      prf->AddResource(pf.Get(), -1);
      prf->AddResource(pf->fnt_ptexFont.Get(), -1);
      prf->Save();
      pf = nullptr;
      memDeleteObject(prf);
    }
    // Stays empty when the load succeeds, so this one string carries the outcome out of the try
    // block.
    std::string strError;
    try {
      Ptr<CResource> prs = resObtainResource(CFont::md_pdtClassType, "Data/Edited.fnt", "");
      CFont *pf = dynamic_cast<CFont *>(prs.Get());
      ASSERT_NE(pf, nullptr);
      // What loads draws without leaving the texture.
      CFontInstance fi;
      fi.SetFont(pf);
      gfuSetFont(&fi);
      gfuPutText("A~", {0, 0, 0}, 0xFFFFFFFF);
      gfuSetFont(nullptr);
    } catch (const CException &ex) {
      strError = ex.GetMessage();
    }
    if (c.bLoads) {
      EXPECT_EQ(strError, "");
    } else {
      // The error has to name the damaged record by its index.
      EXPECT_NE(strError.find("Glyph record 62 of font "), std::string::npos) << strError;
    }
    // The cases share one file name. A font still in stock could be handed out again in the next
    // round instead of the newly saved file being read.
    resFreeUnusedStock();
  }
}

// A font file cut at each of its chunks (a font's texture is in its file and counted by the font) fails to
// load and leaves nothing registered; the sanitizer sees that each object of the failed read is freed once.
TEST_F(FontFileTest, AFontFileCutAtAnyChunkFailsCleanly) {
  {
    CResourceFile *prf = memNew<CResourceFile>();
    prf->SetFileName("Data/Whole.fnt");
    Ptr<CFont> pf = fntCreateDefaultFont();
    prf->AddResource(pf.Get(), -1);
    prf->AddResource(pf->fnt_ptexFont.Get(), -1);
    prf->Save();
    pf = nullptr;
    memDeleteObject(prf);
  }
  const std::string strWhole = fff_gr.Read("Data/Whole.fnt");
  std::vector<size_t> actCuts;
  // Written as i + 4 <= size because size() - 4 would wrap around for a file shorter than four
  // bytes. The scan moves byte by byte, so it needs no knowledge of chunk lengths.
  for (size_t i = 0; i + 4 <= strWhole.size(); i++) {
    const std::string strID = strWhole.substr(i, 4);
    for (const char *strChunk : {"INFO", "RFIL", "IDNT", "EXTY", "INTY", "DTTY", "STMB", "ADIM", "EXOB", "OBTY",
                                 "EDTY", "OBJS", "DCON", "STAR", "SSAR"}) {
      if (strID == strChunk) {
        // Two cuts for each ID: one just before it, where the chunk is absent, and one after two
        // of its four letters.
        actCuts.push_back(i);
        actCuts.push_back(i + 2);
      }
    }
  }
  // Without this, a scan that found no IDs would leave the loop below empty and the test would
  // pass without trying a cut.
  ASSERT_GT(actCuts.size(), 20u);
  for (size_t ctCut : actCuts) {
    fff_gr.Write("Data/Cut.fnt", strWhole.substr(0, ctCut));
    // Counted anew for each cut and compared after the failure. A file left registered under this
    // name could answer the next request without being read.
    const INDEX ctFiles = resGetFiles().Count();
    try {
      resObtainFile("Data/Cut.fnt");
      ADD_FAILURE() << "cut at " << ctCut << " loaded";
    } catch (const CException &ex) {
      EXPECT_NE(std::string(ex.GetMessage()).find("Cut.fnt"), std::string::npos) << ex.GetMessage();
    }
    ASSERT_EQ(resGetFiles().Count(), ctFiles) << "cut at " << ctCut;
  }
}

// resObtainNamedResourceRef, called with these arguments, hands back a substitute where
// resObtainResource and resObtainFile throw in the tests above. A missing file and an unreadable
// one end the same way.
TEST_F(FontFileTest, FontThatCannotBeLoadedIsReplacedByTheDefaultFont) {
  fff_gr.Write("Data/Broken.fnt", "KRKVMETA and then nothing a reader can use");
  for (const char *strPath : {"Data/Missing.fnt", "Data/Broken.fnt"}) {
    Ptr<CResource> prs = resObtainNamedResourceRef(CFont::md_pdtClassType, RPM_WAIT, TRUE, FALSE, strPath, "");
    CFont *pf = dynamic_cast<CFont *>(prs.Get());
    ASSERT_NE(pf, nullptr) << strPath;
    // 96 records and a cell height of 9 are the figures of the default font, as in the first file
    // test.
    EXPECT_EQ(pf->fnt_afcFontCharacters.Count(), 96) << strPath;
    EXPECT_EQ(pf->fnt_pixScrCellHeight, 9) << strPath;
  }
}

} // namespace
