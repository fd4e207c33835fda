#pragma once
// CImage: a picture held as a resource, as the core's TGA file type loads it when nothing above the core
// turns pictures into something else (the engine makes textures of them).

#include "core/base/StaticArray.h"
#include "core/base/Types.h"
#include "core/resources/Resource.h"

class CImage : public CResource {
  MD_DECLARE_CLASS(CImage)
public:
  INDEX img_ctWidth;
  INDEX img_ctHeight;
  BOOL img_bAlpha;                    // the pixels carry alpha; without it they are opaque
  CStaticArray<COLOR> img_acolPixels; // width x height, the top row first, each row from left to right

  CImage() : img_ctWidth(0), img_ctHeight(0), img_bAlpha(FALSE) {}
};
