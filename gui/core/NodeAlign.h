#pragma once
// How content sits in a node's box: horizontally and vertically. Shared by the node layout and the text
// adapter.

#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

enum GNodeAlignH : INDEX {
  GNAH_LEFT = 0,
  GNAH_CENTER = 1,
  GNAH_RIGHT = 2,
};
MD_DECLARE_ENUM(GNodeAlignH);

enum GNodeAlignV : INDEX {
  GNAV_TOP = 0,
  GNAV_CENTER = 1,
  GNAV_BOTTOM = 2,
};
MD_DECLARE_ENUM(GNodeAlignV);

struct CGNodeAlign {
  MD_DECLARE_STRUCT(CGNodeAlign)
public:
  GNodeAlignH gna_gnah = GNAH_LEFT;
  GNodeAlignV gna_gnav = GNAV_CENTER; // text and icons sit on a row's middle unless told otherwise

  bool operator==(const CGNodeAlign &gna) const { return gna_gnah == gna.gna_gnah && gna_gnav == gna.gna_gnav; }
  bool operator!=(const CGNodeAlign &gna) const { return !(*this == gna); }
};
