#pragma once
// The create-texture dialog: makes a ".tex" file from a TGA picture, or from the six face pictures of a cube
// map, with its properties set in a property tree, and saves it. One at a time; it runs modally. It is the
// "Recreate" action of texture resources.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/SmartObject.h"
#include "engine/gfx/TextureFormat.h"
#include "gui/core/BasePreferences.h"
#include "gui/core/DataSource.h"
#include "gui/dialogs/Dialog.h"

#include <vector>

class CBaseTexture;

// Where a source path leads: the ".tex" file, the pictures' path without ".tga" or the face letter, and the kind.
struct CTextureSourceNames {
  CString tsn_strTextureFile;
  CString tsn_strBase;
  BOOL tsn_bCubeMap = FALSE;
};
// "_cube_" (any case) past the first character names a cube map after the part before it; anything else a
// plain texture after its own name.
CTextureSourceNames ctxNameSource(const CString &strSource);
// The six face pictures of a cube map's base, in loading order.
CString ctxFacePicture(const CString &strBase, INDEX iFace);

// The pictures of a source, one face after the other.
struct CTexturePictures {
  PIX tp_pixWidth = 0;
  PIX tp_pixHeight = 0;
  BOOL tp_bAlpha = FALSE; // the pictures have alpha and really use it
  std::vector<COLOR> tp_acolPixels;
};
// Loads the base's picture, or its six faces; throws the load's CException for a missing or damaged picture,
// faces of different sizes, or sides that are not powers of two.
void ctxLoadPictures(const CString &strBase, BOOL bCubeMap, CTexturePictures &tp);
// The format a new texture gets from its pixels.
TexFormat ctxChooseFormat(const CTexturePictures &tp);

class CCreateTexturePreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CCreateTexturePreferences)
};

// The texture as the property tree's one object.
class CCreateTextureSource : public CDataSource {
public:
  CBaseTexture *ctsrc_ptx = nullptr;
  INDEX GetObjectCount() override { return ctsrc_ptx != nullptr ? 1 : 0; }
  CMetaPointer GetObject(INDEX i) override;
};

class CCreateTextureDlg : public CDialog {
  MD_DECLARE_CLASS(CCreateTextureDlg)
public:
  CCreateTextureDlg() = default;
  ~CCreateTextureDlg() override;

  BOOL CreateControls() override;
  BOOL OnAccept() override;
  BOOL OnReject() override;

  // Makes the texture again from the pictures with its current format and flags.
  void ReloadFromSource();
  // Writes the texture file; TRUE when saved.
  BOOL Save();
  CString SizeCaption();
  // Lets the texture go (freed unless a file has it).
  void ForgetTexture();

  CCreateTextureSource ctd_dsTexture;
  BOOL ctd_bResult = FALSE;
  CString ctd_strTextureFile;
  CString ctd_strSourceBase;
  Ptr<CBaseTexture> ctd_ptxTexture; // a file keeps it once saved into one
};

// The dialog of a source with its new texture made from the pictures and the settings of an existing
// ".tex", not yet shown; null, with the warning logged, for a source that cannot make one.
Ptr<CCreateTextureDlg> ctxPrepareDialog(const CString &strSource);
// Makes a ".tex" from a ".tga" source, or again from the pictures of a ".tex"; TRUE when a file was written.
BOOL guiCreateTextureFromSource(const CString &strSource);
// The open create-texture dialog, or null.
CCreateTextureDlg *guiFindCreateTextureDialog();
void guiRegisterTextureRecreateAction();
