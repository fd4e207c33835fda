#pragma once
// The image control ("Control.Image"): one registered icon at its natural size in the top-left corner of its
// node, neither stretched nor centred; a smaller node clips it. Message boxes show their symbol with it and
// installer pages their pictures. No caption, background, data or input of its own.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"

class CImageControl : public CBaseControl {
  MD_DECLARE_CLASS(CImageControl)
public:
  IDENT ic_idImage; // empty: nothing is drawn

  // Null (reported) when the kind is missing.
  static class IImageControl *Create(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);

  // (-1, -1) without an image, else the icon's size.
  Vector2l GetPreferredSize() override;
  // 0 without an image.
  BOOL OnPaint(CDrawPort *pdp) override;
  IDENT GetControlIdent() override { return IDENT("Control.Image"); }
  // The intent is not used: a changed image is shown at once.
  void SetImage(IDENT idIntent, IDENT idImage) override;
};

class IImageControl : public IBaseControl {
  MD_DECLARE_CLASS(IImageControl)
public:
  // A changed image repaints the node. A null interface or one of another control is reported once.
  static void SetImage(IImageControl *piic, IDENT idImage);
};

void guiRegisterImageControlKind();
