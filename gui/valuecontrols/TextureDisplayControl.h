#pragma once
// The texture display ("Control.TextureDisplay"): one texture shown by channel (RGBA, RGB, R, G, B or A) in
// the control, fitted with its proportions kept at zoom 1 and centred on the view centre, panned with Space
// and the left button, zoomed with Space and the right button or Ctrl+Space clicks; a double click aligns
// it again. Editors drive it through the guiTextureDisplay* functions of the flat control API. The texture
// is drawn by the texture-layer preview shader through the renderer's input arrays.
//
// "Texture view changed" goes to the control's subscribers whenever the centre or the zoom is set, and when
// the channel command changes the channel.

#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/resources/SmartObject.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/BasePreferences.h"

class CTexture;

class CTextureDisplayControlPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CTextureDisplayControlPreferences)
public:
  BOOL tdcp_bBcgChecks = TRUE;
  COLOR tdcp_colChecksColor1 = 0xFFFFFFFF;
  COLOR tdcp_colChecksColor2 = 0xFFC8C8C8;
  PIX tdcp_pixCheckSize = 8;
};
// The preferences that every texture display uses; the defaults before the page is registered.
CTextureDisplayControlPreferences *guiGetTextureDisplayPreferences();

// The zoom stays within these: beyond them the visible part of a texture is below a texel or beyond any
// number of repeats, and its coordinates lose their meaning.
inline constexpr FLOAT TDC_MIN_ZOOM = 1.0f / 1024.0f;
inline constexpr FLOAT TDC_MAX_ZOOM = 1024.0f;

class CTextureDisplayControl : public CBaseControl {
  MD_DECLARE_CLASS(CTextureDisplayControl)
public:
  CTextureDisplayControl() = default;

  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  IDENT GetControlIdent() override { return IDENT("Control.TextureDisplay"); }
  void ApplyStyle(IDENT idStyle) override;

  void SetTexture(CTexture *ptx);
  void SetChannel(INDEX iChannel);
  INDEX GetChannel() const { return tdc_iChannel; }
  void GetView(Vector2f &vCenter, FLOAT &fZoom) const;
  void SetTiling(BOOL bTiling);
  void SetViewCenter(FLOAT fU, FLOAT fV);
  // Kept within TDC_MIN_ZOOM .. TDC_MAX_ZOOM; a zoom that is no number keeps the old one.
  void SetZoom(FLOAT fZoom);
  void AlignTextureToDrawPort();
  // (uMin, vMin, uMax, vMax) of the texture that fills the control.
  Box2f GetVisibleRect(FLOAT fViewAspect, FLOAT fTextureAspect) const;
  Vector2f GetTexCoordAt(const Vector2l &vPoint);
  void CenterMouse();
  // The channels, alignment, tiling and filtering at the mouse cursor.
  void OpenContextMenu();

  Ptr<CTexture> tdc_ptxTexture;
  INDEX tdc_iChannel = 1; // TC_RGBA
  FLOAT tdc_fCenterU = 0.5f;
  FLOAT tdc_fCenterV = 0.5f;
  FLOAT tdc_fZoom = 1.0f;
  BOOL tdc_bPanning = FALSE;
  BOOL tdc_bZooming = FALSE;
  Vector2l tdc_vLastMouse;
  BOOL tdc_bIgnoreNextMouseEvent = FALSE;
  BOOL tdc_bTiling = FALSE;
  BOOL tdc_bBilinear = TRUE;

private:
  void ViewChanged();
};

// The kind, the control type and its command handler, the preference page and the flat API's forwarders;
// the service start calls it.
void guiRegisterTextureDisplayKind();
