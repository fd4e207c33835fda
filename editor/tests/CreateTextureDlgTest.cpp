// The create-texture dialog: the names a source leads to, the format the pictures suggest, refused and
// damaged sources, odd cube sets, and Create and Cancel of an open dialog.

#include "editor/CreateTextureDlg.h"

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/resources/ResourceFile.h"
#include "gui/core/EngineGui.h"
#include "core/testing/LogWatch.h"
#include "editor/tests/MetaTreeTestSupport.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TgaFile.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/MessageBoxRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes small TGA pictures and checks the create-texture functions against them, from the naming
// of a source up to the saved file. The path runs from ctxNameSource, which gives the base name,
// through ctxLoadPictures and ctxChooseFormat to a dialog that holds the finished texture. Some
// tests call these steps one by one, others take a ready dialog from ctxPrepareDialog or go in
// through guiCreateTextureFromSource. Where a test loops over two answers, the refusing one comes
// first, because the file on disk carries over from pass to pass.
class CreateTextureDlgTest : public CMetaTreeTest {
protected:
  // A picture of one colour, or of a greyscale ramp with the alpha varying when bRamp.
  static void WritePicture(const char *strFile, PIX pixW, PIX pixH, COLOR col, BOOL bAlpha, BOOL bRamp = FALSE) {
    std::vector<COLOR> acol(size_t(pixW * pixH), col);
    if (bRamp) {
      for (size_t i = 0; i < acol.size(); i++) {
        const ULONG ul = ULONG(i % 256);
        // All four channels take the same value: pixel 300 gets 300 % 256 = 44 = 0x2C and so the
        // colour 0x2C2C2C2C, a grey whose alpha varies along with it.
        acol[i] = (ul << 24) | (ul << 16) | (ul << 8) | ul;
      }
    }
    texSaveTGA(strFile, acol.data(), pixW, pixH, bAlpha);
  }
  // Looks for a part of a line, so the logged line may hold more text around the expected words.
  static BOOL Logged(const CLogWatch &lw, const std::string &strPart) {
    for (const std::string &str : lw.Texts()) {
      if (str.find(strPart) != std::string::npos) return TRUE;
    }
    return FALSE;
  }
};

TEST_F(CreateTextureDlgTest, SourcesNameTheirTextureFileAndPictures) {
  struct Case {
    const char *strSource, *strTexture, *strBase;
    BOOL bCube;
  };
  // The base is what picture names are built from: the source without its extension or, for a cube
  // map, everything up to the end of the marker. The marker is found in either case but comes back
  // in small letters, so Sky_CUBE_n.TGA has the base Data/Sky_cube_.
  const Case acase[] = {
      {"Data/Wall.tga", "Data/Wall.tex", "Data/Wall", FALSE},
      {"Data/Wall.tex", "Data/Wall.tex", "Data/Wall", FALSE},
      {"Data/Sky_cube_E.tga", "Data/Sky.tex", "Data/Sky_cube_", TRUE},
      {"Data/Sky_CUBE_n.TGA", "Data/Sky.tex", "Data/Sky_cube_", TRUE},
      // The marker at the very start names no cube map.
      {"_cube_E.tga", "_cube_E.tex", "_cube_E", FALSE},
  };
  for (const Case &c : acase) {
    const CTextureSourceNames tsn = ctxNameSource(c.strSource);
    EXPECT_EQ(tsn.tsn_strTextureFile, CString(c.strTexture)) << c.strSource;
    EXPECT_EQ(tsn.tsn_strBase, CString(c.strBase)) << c.strSource;
    EXPECT_EQ(tsn.tsn_bCubeMap, c.bCube) << c.strSource;
  }
  // The base already ends in an underscore, so only the face letter and the extension are added:
  // index 0 gives E, index 5 gives S.
  EXPECT_EQ(ctxFacePicture("Data/Sky_cube_", 0), CString("Data/Sky_cube_E.tga"));
  EXPECT_EQ(ctxFacePicture("Data/Sky_cube_", 5), CString("Data/Sky_cube_S.tga"));
}

TEST_F(CreateTextureDlgTest, PicturesSuggestTheirFormat) {
  struct Case {
    const char *strName;
    PIX pixW, pixH;
    COLOR col;
    BOOL bAlpha, bRamp;
    TexFormat txf;
  };
  // Several rows differ in one property only, which shows what decides. The same colour stays
  // uncompressed at 8 x 8 and is compressed at 16 x 16, and an alpha of 0x80 turns the RGB formats
  // into their RGBA counterparts. Grey and white pictures get L8, LA8 or A8 even at sizes where a
  // coloured one is compressed.
  const Case acase[] = {
      {"GreyRamp", 256, 256, 0, TRUE, TRUE, TXF_LA8},
      {"White", 256, 256, 0x80FFFFFF, TRUE, FALSE, TXF_A8},
      {"Small", 8, 8, 0xFF3080C0, FALSE, FALSE, TXF_RGB8},
      {"Medium", 16, 16, 0xFF3080C0, FALSE, FALSE, TXF_RGBc},
      {"SmallAlpha", 8, 8, 0x803080C0, TRUE, FALSE, TXF_RGBA8},
      {"MediumAlpha", 16, 16, 0x803080C0, TRUE, FALSE, TXF_RGBAc},
      // Alpha 255 everywhere counts as opaque.
      {"OpaqueAlpha", 16, 16, 0xFF3080C0, TRUE, FALSE, TXF_RGBc},
      {"Grey", 16, 16, 0xFF808080, FALSE, FALSE, TXF_L8},
  };
  for (const Case &c : acase) {
    const std::string strFile = std::string("Data/") + c.strName + ".tga";
    WritePicture(strFile.c_str(), c.pixW, c.pixH, c.col, c.bAlpha, c.bRamp);
    CTexturePictures tp;
    // The loader takes the base without ".tga"; FALSE asks for a single picture instead of a set
    // of six faces.
    ctxLoadPictures((std::string("Data/") + c.strName).c_str(), FALSE, tp);
    EXPECT_EQ(tp.tp_pixWidth, c.pixW) << c.strName;
    EXPECT_EQ(ctxChooseFormat(tp), c.txf) << c.strName;
  }
}

TEST_F(CreateTextureDlgTest, RefusedSourcesOpenNoDialog) {
  WritePicture("Data/Odd.tga", 100, 64, 0xFF102030, FALSE);
  for (INDEX i = 0; i < 6; i++) {
    // Face 3 is 8 x 8 while the other five are 16 x 16. Both sizes are powers of two, so the check
    // on dimensions cannot be what refuses this set.
    const PIX pix = i == 3 ? 8 : 16;
    WritePicture(ctxFacePicture("Data/Mixed_cube_", i).ConstData(), pix, pix, 0xFF102030, FALSE);
  }
  // The length is given because the bytes start with zeros: built from the literal alone, the
  // string would end at the first zero and be empty. Three bytes and the seven letters of
  // "garbage" make 10.
  gtf_tdPrefix.Write("Data/Broken.tga", std::string("\x00\x00\x02garbage", 10));
  struct Case {
    const char *strSource, *strLogged;
  };
  // Neither Odd.bmp nor Missing.tga is written. The first is refused for its extension, the second
  // because loading fails, with the same line as the damaged file.
  const Case acase[] = {
      {"Data/Odd.bmp", "Wrong extension provided for create texture. File: Data/Odd.bmp."},
      {"Data/Odd.tga", "Non-power-of-2 dimensions are not supported [100x64]."},
      {"Data/Mixed_cube_E.tga", "Cube map faces differ in size"},
      {"Data/Broken.tga", "Can't load texture from its source file"},
      {"Data/Missing.tga", "Can't load texture from its source file"},
  };
  for (const Case &c : acase) {
    // A watch for each case keeps the line of one source from passing for that of the next; the
    // last two cases expect the same text.
    CLogWatch lw;
    EXPECT_FALSE(guiCreateTextureFromSource(c.strSource)) << c.strSource;
    EXPECT_TRUE(Logged(lw, c.strLogged)) << c.strSource;
    EXPECT_EQ(guiFindCreateTextureDialog(), nullptr) << c.strSource;
  }
}

TEST_F(CreateTextureDlgTest, CreateSavesTheTextureAndCancelAnswersFalse) {
  WritePicture("Data/Crate.tga", 16, 16, 0xFF3080C0, FALSE);
  // Cancel has to run first: it expects that no Data/Crate.tex exists, and the create pass leaves
  // one behind.
  for (const BOOL bCreate : {FALSE, TRUE}) {
    SCOPED_TRACE(bCreate ? "create" : "cancel");
    CTexturePictures tp;
    ctxLoadPictures("Data/Crate", FALSE, tp);
    CStaticTexture *pstx = memNew<CStaticTexture>();
    // The test holds a reference of its own, so the texture outlives the dialog's letting go of it
    // on Create.
    Ptr<CTexture> ptxHeld(pstx);
    pstx->Create(tp.tp_pixWidth, tp.tp_pixHeight, ctxChooseFormat(tp), TXF_MIPMAPS);
    pstx->SetPixels(tp.tp_acolPixels.data());
    Ptr<CCreateTextureDlg> pctd(memNew<CCreateTextureDlg>());
    pctd->ctd_strTextureFile = "Data/Crate.tex";
    pctd->ctd_strSourceBase = "Data/Crate";
    pctd->ctd_ptxTexture = pstx;
    pctd->ctd_dsTexture.ctsrc_ptx = pstx;
    Box2l box;
    guiGetCenteredBox(box, 660, 404);
    ASSERT_NE(pctd->Create(CGNodeRect(box), "Create texture (Data/Crate.tga)", IDENT(), 0x1231, IDENT("Panel.Base"),
                           nullptr),
              nullptr);
    ASSERT_TRUE(StepUntilIdle());
    // The dialog's answers are called directly instead of clicking buttons. The messages are run
    // empty afterwards, before the result is read.
    if (bCreate) pctd->Accept();
    else pctd->Reject();
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(pctd->ctd_bResult, bCreate);
    EXPECT_EQ(filFileExists("Data/Crate.tex"), bCreate);
    // After Create the dialog no longer holds the texture; after Cancel it still holds the very
    // same object.
    EXPECT_EQ(pctd->ctd_ptxTexture.Get(), bCreate ? nullptr : static_cast<CBaseTexture *>(pstx));
    pctd->ForgetTexture();
  }
}

TEST_F(CreateTextureDlgTest, ACubeSourceMakesACubeMapNamedBeforeTheMarker) {
  for (INDEX i = 0; i < 6; i++) WritePicture(ctxFacePicture("Data/Sky_cube_", i).ConstData(), 16, 16, 0xFF3080C0, FALSE);
  // The source is the N face, not the first one: a single face of the set is enough to name all
  // six.
  Ptr<CCreateTextureDlg> pctd = ctxPrepareDialog("Data/Sky_cube_N.tga");
  ASSERT_NE(pctd.Get(), nullptr);
  CBaseTexture *ptx = pctd->ctd_ptxTexture.Get();
  ASSERT_NE(ptx, nullptr);
  EXPECT_EQ(pctd->ctd_strTextureFile, CString("Data/Sky.tex"));
  // Masking and comparing with both flags demands that both are set; a plain test for non-zero
  // would pass with one of them.
  EXPECT_EQ(ptx->GetFlags() & (TXF_CUBEMAP | TXF_MIPMAPS), ULONG(TXF_CUBEMAP | TXF_MIPMAPS));
  EXPECT_EQ(ptx->GetWrapU(), GFX_CLAMP);
  EXPECT_EQ(ptx->GetWrapV(), GFX_CLAMP);
  EXPECT_EQ(ptx->GetFormat(), TXF_RGBc);
  EXPECT_EQ(ptx->CountFaces(), 6);
  // A plain picture repeats.
  WritePicture("Data/Plain.tga", 16, 16, 0xFF3080C0, FALSE);
  Ptr<CCreateTextureDlg> pctdPlain = ctxPrepareDialog("Data/Plain.tga");
  ASSERT_NE(pctdPlain.Get(), nullptr);
  EXPECT_EQ(pctdPlain->ctd_ptxTexture->GetWrapU(), GFX_REPEAT);
  EXPECT_EQ(pctdPlain->ctd_ptxTexture->GetFlags() & TXF_CUBEMAP, 0u);
}

TEST_F(CreateTextureDlgTest, AnExistingTextureKeepsItsSettingsAndKind) {
  // Only one face is written, so a full cube set could not be loaded from these names.
  WritePicture("Data/Floor_cube_E.tga", 16, 16, 0xFF3080C0, FALSE);
  WritePicture("Data/Floor.tga", 16, 16, 0xFF3080C0, FALSE);
  // The file in the stock: a plain texture of its own format, wrapping and border.
  CResourceFile *prf = memNew<CResourceFile>();
  prf->SetFileName("Data/Floor.tex");
  CStaticTexture *pstx = memNew<CStaticTexture>();
  pstx->Create(16, 16, TXF_RGBA8, 0);
  pstx->SetWrap(GFX_CLAMP, GFX_CLAMP);
  pstx->SetBorderColor(0xFF112233);
  prf->AddResource(pstx, -1);
  // This text holds no texture settings, so the ones checked below must come from the object in
  // memory.
  gtf_tdPrefix.Write("Data/Floor.tex", "stands for the file on disk");
  {
    // The cube name loses to the file's plain kind; the pictures come from "Data/Floor.tga".
    Ptr<CCreateTextureDlg> pctd = ctxPrepareDialog("Data/Floor_cube_E.tga");
    ASSERT_NE(pctd.Get(), nullptr);
    CBaseTexture *ptx = pctd->ctd_ptxTexture.Get();
    EXPECT_EQ(pctd->ctd_strSourceBase, CString("Data/Floor"));
    // The pictures alone would suggest TXF_RGBc, being opaque, coloured and 16 x 16. TXF_RGBA8
    // therefore shows that the existing texture's format wins, and the missing mipmap flag below
    // shows the same for its flags.
    EXPECT_EQ(ptx->GetFormat(), TXF_RGBA8);
    EXPECT_EQ(ptx->GetFlags() & (TXF_CUBEMAP | TXF_MIPMAPS), 0u);
    EXPECT_EQ(ptx->GetWrapU(), GFX_CLAMP);
    EXPECT_EQ(ptx->GetBorderColor(), COLOR(0xFF112233));
  }
  // The dialog's pointer ended with the block above, so the dialog's reference is dropped before
  // the resource file is deleted.
  memDeleteObject(prf);
}

// The answer and the count are globals because the message box runner is a plain function and
// cannot capture a test's locals.
ULONG g_ulAnswer = 0;
INDEX g_ctAsked = 0;
ULONG AnswerReplaceBox(const char *, const CString &strText, ULONG, ULONG) {
  g_ctAsked++;
  EXPECT_EQ(strText, CString("File: Data/Bad.tex already exists.\nDo you want to replace it?"));
  return g_ulAnswer;
}

TEST_F(CreateTextureDlgTest, AnUnreadableTextureFileIsReplacedOnlyAfterYes) {
  WritePicture("Data/Bad.tga", 8, 8, 0xFF3080C0, FALSE);
  const std::string strDamaged = "damaged texture file";
  gtf_tdPrefix.Write("Data/Bad.tex", strDamaged);
  // The earlier runner is kept and put back at the end, since the replacement expects the text of
  // this one question.
  FMessageBoxRunner pfOld = guiSetMessageBoxRunner(&AnswerReplaceBox);
  // No comes before Yes, as Yes overwrites the damaged file that the No pass needs to find
  // unchanged.
  for (const ULONG ulAnswer : {ULONG(MBF_NO), ULONG(MBF_YES)}) {
    SCOPED_TRACE(ulAnswer == MBF_YES ? "yes" : "no");
    g_ulAnswer = ulAnswer;
    g_ctAsked = 0;
    Ptr<CCreateTextureDlg> pctd = ctxPrepareDialog("Data/Bad.tga");
    // An unreadable Data/Bad.tex does not keep the dialog from being prepared; the question comes
    // only with Save.
    ASSERT_NE(pctd.Get(), nullptr);
    EXPECT_EQ(pctd->Save(), ulAnswer == MBF_YES);
    EXPECT_EQ(g_ctAsked, 1);
    // Both sides are truth values: after No the bytes must equal the damaged text, after Yes they
    // must differ from it.
    EXPECT_EQ(gtf_tdPrefix.Read("Data/Bad.tex") == strDamaged, ulAnswer == MBF_NO);
  }
  guiSetMessageBoxRunner(pfOld);
}

} // namespace
