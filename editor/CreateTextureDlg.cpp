// The create-texture dialog: the source's names, the pictures and the format they suggest, the dialog and
// the saving of the texture file.

#include "editor/CreateTextureDlg.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TexturePixelChecks.h"
#include "engine/gfx/TgaFile.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/valuecontrols/TextureDisplayControl.h"

#include <cctype>
#include <memory>
#include <string>

// Turns a TGA picture, or six cube face pictures, into a texture file through a modal dialog. A
// source name is resolved to a texture file and a picture base, the pictures are loaded and
// checked, and a texture is built with the settings of an existing texture file or with a format
// suggested by the pixels. The dialog shows that texture and its properties, and a change to the
// texture reads the pictures again. Accepting saves it. One dialog can be open at a time, and the
// change listener finds it through the shared OpenDialog reference.
MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CCreateTexturePreferences, CBasePreferences, 2, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CCreateTextureDlg, CDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Control rectangles are written as offsets back from this edge: the display ends at FAR_EDGE -
// 258 and the tree starts at FAR_EDGE - 256, which leaves a gap of 2.
constexpr SLONG FAR_EDGE = 300000;
// The order here is the order in which the faces' pixels are appended and handed to the texture.
const char *const FACE_SUFFIXES[6] = {"E", "W", "C", "F", "N", "S"};

// The dialog while it is open; the reference keeps it for the modal run.
Ptr<CCreateTextureDlg> &OpenDialog() {
  static Ptr<CCreateTextureDlg> s_pctd;
  return s_pctd;
}

// A power of two has a single bit set, so clearing its lowest bit gives zero: 64 & 63 is 0, but 96
// & 95 is 64. Zero and negative sizes are refused first.
BOOL IsPowerOf2(PIX pix) { return pix > 0 && (pix & (pix - 1)) == 0; }

// SetPixels gets no count, so tp must hold width times height colours for each face that ulFlags
// asks for.
Ptr<CBaseTexture> MakeTexture(const CTexturePictures &tp, TexFormat txf, ULONG ulFlags) {
  Ptr<CBaseTexture> ptx(memNew<CStaticTexture>());
  ptx->Create(tp.tp_pixWidth, tp.tp_pixHeight, txf, ulFlags);
  ptx->SetPixels(tp.tp_acolPixels.data());
  return ptx;
}

} // namespace

// "Sky_Cube_E.tga" gives the file "Sky.tex" and the base "Sky_cube_"; "Wood.tga" gives "Wood.tex"
// and "Wood". The search runs on a lower-case copy of the same length, so the index found also
// fits the original, whose letter case is kept in the file name.
CTextureSourceNames ctxNameSource(const CString &strSource) {
  CTextureSourceNames tsn;
  std::string strLower = strSource.ConstData();
  for (char &ch : strLower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  const size_t iCube = strLower.find("_cube_");
  // A name that starts with "_cube_" would leave nothing for the texture's name, so it counts as a
  // plain picture.
  if (iCube != std::string::npos && iCube > 0) {
    tsn.tsn_bCubeMap = TRUE;
    tsn.tsn_strTextureFile = CString(std::string(strSource.ConstData(), iCube).c_str()) + ".tex";
  } else {
    tsn.tsn_strTextureFile = strNoExt(strSource.ConstData()) + ".tex";
  }
  const CString strName = strNoExt(tsn.tsn_strTextureFile.ConstData());
  tsn.tsn_strBase = tsn.tsn_bCubeMap ? strName + "_cube_" : strName;
  return tsn;
}

// Base "Sky_cube_" with face 2 gives "Sky_cube_C.tga". An index outside 0 to 5 falls back to face
// 0.
CString ctxFacePicture(const CString &strBase, INDEX iFace) {
  return strBase + FACE_SUFFIXES[iFace < 0 || iFace > 5 ? 0 : iFace] + ".tga";
}

// Appends the pictures to one pixel array: six 256x256 faces give 6 * 65536 = 393216 colours. It
// throws CFileException on a size it can't take, and tp may then be partly filled, so callers must
// not use it after a throw.
void ctxLoadPictures(const CString &strBase, BOOL bCubeMap, CTexturePictures &tp) {
  tp = CTexturePictures();
  const INDEX ctFaces = bCubeMap ? 6 : 1;
  BOOL bReportsAlpha = FALSE;
  for (INDEX iFace = 0; iFace < ctFaces; iFace++) {
    const CString strPicture = bCubeMap ? ctxFacePicture(strBase, iFace) : strBase + ".tga";
    PIX pixW = 0, pixH = 0;
    BOOL bAlpha = FALSE;
    COLOR *pcol = texLoadTGA(strPicture, pixW, pixH, bAlpha);
    // The holder frees the loaded pixels at the end of each pass, also when the size check below
    // throws.
    std::unique_ptr<COLOR, void (*)(COLOR *)> pcolHeld(pcol, [](COLOR *p) { memHeapFree(p); });
    // Faces are copied one after the other at one size: a face of another size would be read past its end.
    if (iFace > 0 && (pixW != tp.tp_pixWidth || pixH != tp.tp_pixHeight)) {
      CString strError;
      strError.PrintF("Cube map faces differ in size [%1x%2 and %3x%4].", tp.tp_pixWidth, tp.tp_pixHeight, pixW,
                      pixH);
      throw CFileException(strError.ConstData(), strPicture);
    }
    tp.tp_pixWidth = pixW;
    tp.tp_pixHeight = pixH;
    bReportsAlpha = bReportsAlpha || bAlpha;
    tp.tp_acolPixels.insert(tp.tp_acolPixels.end(), pcol, pcol + size_t(pixW) * size_t(pixH));
  }
  // Checking the last size is enough, because the loop let through only faces of equal size.
  if (!IsPowerOf2(tp.tp_pixWidth) || !IsPowerOf2(tp.tp_pixHeight)) {
    CString strError;
    strError.PrintF("Non-power-of-2 dimensions are not supported [%1x%2].", tp.tp_pixWidth, tp.tp_pixHeight);
    throw CFileException(strError.ConstData(), strBase + ".tga");
  }
  // An alpha channel in the file isn't enough: the pixels must also make use of it, or a format
  // without alpha is suggested. They are scanned only when some picture reported alpha.
  tp.tp_bAlpha = bReportsAlpha && texUsesAlpha(tp.tp_acolPixels.data(), INDEX(tp.tp_acolPixels.size()));
}

// Coloured pictures get a "c" format only when both sides exceed 8: without alpha, 64x16 gives
// TXF_RGBc and 64x8 gives TXF_RGB8. Greyscale ones get TXF_L8 without alpha; with alpha they get
// TXF_LA8, or TXF_A8 when the colour is all black or all white and so carries nothing.
TexFormat ctxChooseFormat(const CTexturePictures &tp) {
  const COLOR *pcol = tp.tp_acolPixels.data();
  const INDEX ct = INDEX(tp.tp_acolPixels.size());
  if (!texIsGreyscale(pcol, ct)) {
    if (tp.tp_pixWidth > 8 && tp.tp_pixHeight > 8) return tp.tp_bAlpha ? TXF_RGBAc : TXF_RGBc;
    return tp.tp_bAlpha ? TXF_RGBA8 : TXF_RGB8;
  }
  if (!tp.tp_bAlpha) return TXF_L8;
  if (texIsAllBlack(pcol, ct) || texIsAllWhite(pcol, ct)) return TXF_A8;
  return TXF_LA8;
}

// Hands out the texture under its run-time type. Once the texture is forgotten the pointer
// returned is empty.
CMetaPointer CCreateTextureSource::GetObject(INDEX i) {
  if (i != 0 || ctsrc_ptx == nullptr) return CMetaPointer();
  return CMetaPointer(ctsrc_ptx->mdGetDataType(), ctsrc_ptx);
}

// ---- Dialog ----

CCreateTextureDlg::~CCreateTextureDlg() { ForgetTexture(); }

// The source's pointer is taken from the dialog's reference, so both are cleared together;
// otherwise the property tree could be given a texture that is gone.
void CCreateTextureDlg::ForgetTexture() {
  ctd_ptxTexture = nullptr;
  ctd_dsTexture.ctsrc_ptx = nullptr;
}

// 43008 bytes read as "Texture size: 42.00 KB"; without a texture the size is 0.00.
CString CCreateTextureDlg::SizeCaption() {
  const double dKB = ctd_ptxTexture.Get() != nullptr ? double(ctd_ptxTexture->GetDeviceMemorySize()) / 1024.0 : 0.0;
  char achNumber[64];
  std::snprintf(achNumber, sizeof(achNumber), "%.2f", dKB);
  return CString("Texture size: ") + achNumber + " KB";
}

// Needs a host and a texture, so ctxPrepareDialog has to run first. A control that can't be
// created is left out and the others still appear.
BOOL CCreateTextureDlg::CreateControls() {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr || ctd_ptxTexture.Get() == nullptr) return FALSE;
  const SLONG aslDisplay[4] = {2, 2, FAR_EDGE - 258, FAR_EDGE - 1};
  if (CBaseControl *pbc = guiCreateControlLegacy(pgnHost, IDENT("Control.TextureDisplay"), aslDisplay, IDENT())) {
    // The control is created by name, so its class is checked before the cast.
    if (guiIsOfClass(pbc, CTextureDisplayControl::mdGetStaticType()))
      static_cast<CTextureDisplayControl *>(pbc)->SetTexture(ctd_ptxTexture.Get());
  }
  const SLONG aslTree[4] = {FAR_EDGE - 256, 2, FAR_EDGE, FAR_EDGE - 44};
  if (CBaseControl *pbc = guiCreateControlLegacy(pgnHost, IDENT("Control.MetaTree"), aslTree, IDENT()))
    guiControlSetDataPath(CGuiObject::GetInterface(pbc), &ctd_dsTexture, IDENT());
  const SLONG aslLabel[4] = {FAR_EDGE - 167, FAR_EDGE - 42, FAR_EDGE - 7, FAR_EDGE - 22};
  if (CBaseControl *pbc =
          guiCreateControlLegacy(pgnHost, IDENT("Control.Label"), aslLabel, IDENT("TextureSizeLabel")))
    guiSetControlCaption(CGuiObject::GetInterface(pbc), SizeCaption());
  const SLONG aslCreate[4] = {FAR_EDGE - 165, FAR_EDGE - 22, FAR_EDGE - 85, FAR_EDGE - 2};
  if (CBaseControl *pbc = guiCreateControlLegacy(pgnHost, IDENT("Control.Button"), aslCreate, IDENT("Create"))) {
    guiSetControlCaption(CGuiObject::GetInterface(pbc), "Create");
    guiSetControlCommand(CGuiObject::GetInterface(pbc), IDENT("Command.Accept"), "");
  }
  const SLONG aslCancel[4] = {FAR_EDGE - 75, FAR_EDGE - 22, FAR_EDGE - 5, FAR_EDGE - 2};
  if (CBaseControl *pbc = guiCreateControlLegacy(pgnHost, IDENT("Control.Button"), aslCancel, IDENT("Cancel"))) {
    guiSetControlCaption(CGuiObject::GetInterface(pbc), "Cancel");
    guiSetControlCommand(CGuiObject::GetInterface(pbc), IDENT("Command.Reject"), "");
  }
  return TRUE;
}

// Runs after the texture's properties change. The flags and format now set on the texture are
// kept, and size and pixels come from the pictures again, so repeated format changes don't build
// on already converted pixels.
void CCreateTextureDlg::ReloadFromSource() {
  if (ctd_ptxTexture.Get() == nullptr) return;
  try {
    const ULONG ulFlags = ctd_ptxTexture->GetFlags();
    CTexturePictures tp;
    ctxLoadPictures(ctd_strSourceBase, (ulFlags & TXF_CUBEMAP) != 0, tp);
    ctd_ptxTexture->Create(tp.tp_pixWidth, tp.tp_pixHeight, ctd_ptxTexture->GetFormat(), ulFlags);
    ctd_ptxTexture->SetPixels(tp.tp_acolPixels.data());
    ctd_ptxTexture->Upload();
  } catch (const CException &e) {
    // With the texture gone, the label below shows 0.00 KB and a later Save returns FALSE.
    ForgetTexture();
    conWarning("Can't load texture from its source file: %1\n", e.GetMessage());
  }
  if (CGuiNode *pgnHost = GetHost()) {
    if (CBaseControl *pbc = guiFindControl(pgnHost, IDENT("TextureSizeLabel")))
      guiSetControlCaption(CGuiObject::GetInterface(pbc), SizeCaption());
  }
  Invalidate();
}

// Updates the texture inside an existing file, or puts the dialog's texture into a new one. Once
// saving has been tried the dialog lets go of its texture, whether it worked or not; only a
// refused replacement leaves it in place.
BOOL CCreateTextureDlg::Save() {
  if (ctd_ptxTexture.Get() == nullptr) return FALSE;
  CResourceFile *prf = nullptr;
  if (filFileExists(ctd_strTextureFile)) {
    try {
      const Ptr<CResource> pres = resObtainResource(CStaticTexture::mdGetStaticType(), ctd_strTextureFile, "");
      if (pres.Get() != nullptr && mdtIsDerivedFrom(pres->mdGetDataType(), CStaticTexture::mdGetStaticType())) {
        CStaticTexture *pstx = static_cast<CStaticTexture *>(pres.Get());
        // The old API object goes before the contents are replaced, and Upload follows the copy so
        // that the device gets the new pixels. Copying into the loaded object lets its present
        // holders keep the same object.
        pstx->ReleaseAPIObject();
        CMetaPointer mpTarget(CStaticTexture::mdGetStaticType(), pstx);
        objCloneObject(mpTarget, ctd_ptxTexture->mdGetDataType(), ctd_ptxTexture.Get());
        pstx->Upload();
        prf = pstx->GetFile();
      }
    } catch (const CException &) {
      // A null file marks the failure and leads to the question below.
      prf = nullptr;
    }
    // A file that is there but could not be read would be lost: only the user may replace it.
    if (prf == nullptr) {
      CString strAsk;
      strAsk.PrintF("File: %1 already exists.\nDo you want to replace it?", ctd_strTextureFile);
      // No is the default button, and any answer but Yes leaves the file as it is.
      if (guiRunMessageBox(guiGetApplicationName().ConstData(), strAsk, MBF_YESNO | MBF_QUESTION_IMG, MBF_NO) !=
          MBF_YES) {
        return FALSE;
      }
    }
  }
  BOOL bNewFile = FALSE;
  if (prf == nullptr) {
    prf = memNew<CResourceFile>();
    prf->AddResource(ctd_ptxTexture.Get(), -1);
    prf->SetFileName(ctd_strTextureFile);
    bNewFile = TRUE;
  }
  BOOL bSaved = FALSE;
  try {
    prf->rf_ulFlags &= ~ULONG(1);
    prf->Save();
    // Reached only when Save didn't throw, so a failed write is reported as FALSE.
    bSaved = TRUE;
  } catch (const CException &e) {
    CString strText;
    strText.PrintF("%1", e.GetMessage());
    guiRunMessageBox((guiGetApplicationName() + ": Saving error!").ConstData(), strText, MBF_OK | MBF_STOP_IMG,
                     MBF_OK);
  }
  // A new file owns the texture now; an updated file has a copy of it.
  if (bNewFile) {
    ctd_ptxTexture = nullptr;
    ctd_dsTexture.ctsrc_ptx = nullptr;
  } else {
    ForgetTexture();
  }
  return bSaved;
}

BOOL CCreateTextureDlg::OnAccept() {
  ctd_bResult = Save();
  return TRUE;
}

BOOL CCreateTextureDlg::OnReject() {
  ctd_bResult = FALSE;
  return TRUE;
}

CCreateTextureDlg *guiFindCreateTextureDialog() { return OpenDialog().Get(); }

namespace {

// Reloads only for the texture the listener was registered with, and only while the dialog still
// holds it; after ForgetTexture the comparison fails and nothing happens.
void OnTextureChanged(void *pArgument, CDataType *, void *pParent, CDataType *, void *) {
  CCreateTextureDlg *pctd = OpenDialog().Get();
  if (pctd != nullptr && pParent == pArgument && pctd->ctd_ptxTexture.Get() == pArgument) pctd->ReloadFromSource();
}

} // namespace

// Builds the dialog object with its texture but doesn't show it. A wrong extension or unusable
// pictures give a warning and a null result.
Ptr<CCreateTextureDlg> ctxPrepareDialog(const CString &strSource) {
  const CString strExt = strFileExt(strSource.ConstData());
  if (!strExt.EqualsNoCase(".tga") && !strExt.EqualsNoCase(".tex")) {
    conWarning("Wrong extension provided for create texture. File: %1.\n", strSource);
    return Ptr<CCreateTextureDlg>();
  }
  Ptr<CCreateTextureDlg> pctd(memNew<CCreateTextureDlg>());
  CTextureSourceNames tsn = ctxNameSource(strSource);
  ULONG ulFlags = TXF_MIPMAPS;
  BOOL bFormatKnown = FALSE;
  TexFormat txf = TXF_RGB8;
  COLOR colBorder = 0;
  GfxTexWrap eWrapU = tsn.tsn_bCubeMap ? GFX_CLAMP : GFX_REPEAT, eWrapV = eWrapU;
  // An existing texture passes on its flags, format, wrapping and border colour, so recreating it
  // keeps its settings. If it can't be read, the defaults above stay and the format is chosen from
  // the pictures.
  if (filFileExists(tsn.tsn_strTextureFile)) {
    try {
      const Ptr<CResource> pres = resObtainResource(CTexture::md_pdtClassType, tsn.tsn_strTextureFile, "");
      if (pres.Get() != nullptr && mdtIsDerivedFrom(pres->mdGetDataType(), CTexture::md_pdtClassType)) {
        CTexture *ptx = static_cast<CTexture *>(pres.Get());
        ulFlags = ptx->GetFlags();
        txf = ptx->GetFormat();
        eWrapU = ptx->GetWrapU();
        eWrapV = ptx->GetWrapV();
        colBorder = ptx->GetBorderColor();
        // The file overrules the name: "Sky.tex" looks like a plain texture until its contents say
        // it is a cube map.
        tsn.tsn_bCubeMap = ptx->IsCubeMap();
        bFormatKnown = TRUE;
      }
    } catch (const CException &) {
    }
  }
  // Worked out again because the cube setting may just have changed: "Sky.tex" then leads to
  // "Sky_cube_" and its six faces.
  tsn.tsn_strBase = strNoExt(tsn.tsn_strTextureFile.ConstData()) + (tsn.tsn_bCubeMap ? "_cube_" : "");
  // The flag must agree with the pictures loaded, since ReloadFromSource decides from it whether
  // to read one picture or six.
  if (tsn.tsn_bCubeMap) ulFlags |= TXF_CUBEMAP;
  else ulFlags &= ~ULONG(TXF_CUBEMAP);
  Ptr<CBaseTexture> ptx;
  try {
    CTexturePictures tp;
    ctxLoadPictures(tsn.tsn_strBase, tsn.tsn_bCubeMap, tp);
    if (!bFormatKnown) txf = ctxChooseFormat(tp);
    ptx = MakeTexture(tp, txf, ulFlags);
    ptx->SetWrap(eWrapU, eWrapV);
    ptx->SetBorderColor(colBorder);
    ptx->Upload();
  } catch (const CException &e) {
    conWarning("Can't load texture from its source file: %1\n", e.GetMessage());
    return Ptr<CCreateTextureDlg>();
  }
  pctd->ctd_strTextureFile = tsn.tsn_strTextureFile;
  pctd->ctd_strSourceBase = tsn.tsn_strBase;
  pctd->ctd_ptxTexture = ptx;
  pctd->ctd_dsTexture.ctsrc_ptx = ptx.Get();
  return pctd;
}

// Returns FALSE when a dialog is already open or the source can't be prepared; otherwise it blocks
// until the dialog closes.
BOOL guiCreateTextureFromSource(const CString &strSource) {
  if (OpenDialog().Get() != nullptr) return FALSE;
  Ptr<CCreateTextureDlg> pctd = ctxPrepareDialog(strSource);
  if (pctd.Get() == nullptr) return FALSE;
  // Kept apart from the dialog's reference, which may be null by the end, because removing the
  // listener needs the same argument it was added with.
  CBaseTexture *ptx = pctd->ctd_ptxTexture.Get();
  // Set before the listener is added, as OnTextureChanged looks the dialog up here.
  OpenDialog() = pctd;
  guiAddDataPostChangeListener(&OnTextureChanged, ptx);
  Box2l box;
  guiGetCenteredBox(box, 660, 404);
  CString strCaption;
  strCaption.PrintF("Create texture (%1)", strSource);
  if (pctd->Create(CGNodeRect(box), strCaption, IDENT(), 0x1271, IDENT("Panel.Base"), nullptr) != nullptr) {
    pctd->Activate();
    pctd->DoModal();
  }
  const BOOL bResult = pctd->ctd_bResult;
  guiRemoveDataPostChangeListener(&OnTextureChanged, ptx);
  // A cancelled texture belongs to no file: it goes with the dialog.
  pctd->ForgetTexture();
  OpenDialog() = nullptr;
  return bResult;
}

namespace {

// Passes the texture's own file name as the source; ctxPrepareDialog accepts ".tex" and finds the
// pictures from it.
void RecreateAction(const CMetaPointer &mp) {
  if (!mp.IsValid() || !mdtIsDerivedFrom(mp.mp_pdtDataType, CTexture::md_pdtClassType)) return;
  guiCreateTextureFromSource(static_cast<CTexture *>(mp.mp_pObject)->GetFileName());
}

// The initialiser runs for its side effect, queuing the registration during static initialisation;
// the comma expression merely supplies a value for the constant.
[[maybe_unused]] const bool g_bRecreateRegistered =
    (guiAddStartRegistration(&guiRegisterTextureRecreateAction, FALSE), true);

} // namespace

void guiRegisterTextureRecreateAction() {
  guiRegisterResourceAction(CTexture::md_pdtClassType, "Recreate", &RecreateAction, 0);
}
