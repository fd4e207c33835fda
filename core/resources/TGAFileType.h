#pragma once
// The file-type handler that imports uncompressed TGA pictures ("*.tga" of image type 2 or 3). A loaded
// picture becomes the one resource of its file: by default a CImage; the engine installs a maker that turns
// the picture into a texture instead.

#include "core/resources/Image.h"
#include "core/resources/ResourceFileType.h"

class CTGAFileType : public CResourceFileType {
  MD_DECLARE_CLASS(CTGAFileType)
public:
  // Never saves.
  BOOL CanSave(CResourceFile *prf) override;
  void Save(CResourceFile *prf) override;
  // "*.tga", without case.
  BOOL MatchesFileName(const CString &strFileName) override;
  // No image ID, no colour map, image type 2 (true colour) or 3 (black and white), uncompressed, and the
  // colour map fields 0: a run-length encoded picture is not taken.
  BOOL RecognizeStream(CStream &strm) override;
  // Decodes the picture (failures are thrown naming the file) and adds its resource with the next free ID.
  CResourceFile *LoadFile(CStream &strm) override;
};

// Builds the resource of a decoded picture, which it takes over (also when it throws); returns the resource
// (the picture itself will do).
using FTGAResourceMaker = CResource *(*)(CImage *pimg);
// Installs a maker (null restores the default, which keeps the CImage); returns the previous one.
FTGAResourceMaker resSetTGAResourceMaker(FTGAResourceMaker pfMaker);

// The engine's start-up: creates the handler once; it lives until the program ends.
CTGAFileType *resCreateTGAFileType();
