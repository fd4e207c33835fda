// The two texture reports that the resource system asks every texture for: the one-line description of the
// resource browser and the row of the resource statistics files.

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/meta/ObjectCollection.h"
#include "engine/gfx/Texture.h"

namespace {

// The object size; a walk that fails is reported and counted as the largest size.
SLONG TextureObjectSize(CTexture *ptx) {
  try {
    return objGetMemorySize(ptx);
  } catch (const CException &ex) {
    conWarning("%1\n", ex.GetMessage());
    return 0x7FFFFFFF;
  }
}

BOOL IsCompressed(CTexture *ptx) {
  return texIsCompressedFormat(ptx->GetFormat());
}

} // namespace

CString CTexture::Describe() {
  const FLOAT fKB = FLOAT(TextureObjectSize(this)) / 1024.0f;
  CString strDescription = strPrintF("%1x%2 (%3 KB)", GetWidth(), GetHeight(), fmtSpec(fKB, ".1f"));
  if (HasAlpha()) strDescription += ", A";
  if (IsCompressed(this)) strDescription += ", C";
  if (!HasMipMaps()) strDescription += ", NoMips";
  if (IsCubeMap()) strDescription += ", Cube";
  if (IsConstant()) strDescription += ", Const";
  if (IsResident()) strDescription += ", Resident";
  return strDescription;
}

CResourceStatistics CTexture::GetStatistics() {
  const FLOAT fKB = FLOAT(TextureObjectSize(this)) / 1024.0f;
  CResourceStatistics rst;
  rst.rst_strFileName = "TextureRelated.csv";
  rst.rst_strHeader = strPrintF("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10", fmtSpec("Size [KB]", "9"), fmtSpec("Width", "6"),
                                fmtSpec("Height", "7"), fmtSpec("Alpha", "8"), fmtSpec("Compr", "8"),
                                fmtSpec("MipMaps", "8"), fmtSpec("Frames", "7"), fmtSpec("CubeMap", "9"),
                                fmtSpec("Constant", "10"), fmtSpec("Resident", "10"));
  CString strValues = strPrintF("%1,", fmtSpec(fKB, "9.1f"));
  strValues += strPrintF("%1,", fmtSpec(GetWidth(), "6"));
  strValues += strPrintF("%1,", fmtSpec(GetHeight(), "7"));
  strValues += HasAlpha() ? "   Alpha," : " NoAlpha,";
  strValues += IsCompressed(this) ? "   Compr," : " NoCompr,";
  strValues += HasMipMaps() ? "    Mips," : "  NoMips,";
  strValues += IsCubeMap() ? "     Cube," : " Non-Cube,";
  strValues += IsConstant() ? "     Const," : " Non-Const,";
  strValues += IsResident() ? "  Rsdnt" : " Non-Rsndt";
  rst.rst_strValues = strValues;
  return rst;
}
