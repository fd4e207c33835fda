#pragma once
// The colour controls. CColorControl ("Control.Color") shows a COLOR member as a swatch with component bars
// (hue, saturation, value; red, green, blue; alpha) dragged sideways to change a component, opens the colour
// picker when the swatch is clicked, and copies and pastes colours. The colour picker's own controls:
// CColorSpectrumControl ("Control.ColorSpectrum") sets two components of a CColorComponents at once,
// CColorSliderControl ("Control.ColorSlider") one, and CColorSwatchesControl ("Control.Swatches") is a grid
// of stored colours to pick from, add to, edit and reset.
//
// Every write to a bound member is announced (PreChange/PostChange). A drag in the colour box writes its
// member once, when the button is released. The swatches' picker edits one stored colour through the
// swatches' own data source, which names the colour by its place in the list, never by its address, so
// that colours added meanwhile cannot leave it pointing into freed storage.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/DataSource.h"

enum ColorComponent : INDEX {
  GUI_CC_R = 0,
  GUI_CC_G = 1,
  GUI_CC_B = 2,
  GUI_CC_H = 3,
  GUI_CC_S = 4,
  GUI_CC_V = 5,
  GUI_CC_A = 6,
  GUI_CC_NONE = 7,
};
MD_DECLARE_ENUM(ColorComponent);

enum ColorControlFlags : ULONG {
  CCF_BOX_RGB = 1,
  CCF_BOX_HSV = 2,
  CCF_BOX_A = 4,
  CCF_DUMMY = 8,
  CCF_NOPICKER = 8,
};
MD_DECLARE_ENUM(ColorControlFlags);

// The components of one colour as the colour picker edits them, each 0 to 255, and the colour. A new record
// is all 0 (transparent black); its owner keeps the two halves consistent with the conversions below.
class CColorComponents : public CObject {
  MD_DECLARE_CLASS(CColorComponents)
public:
  SLONG cc_slH = 0, cc_slS = 0, cc_slV = 0;
  SLONG cc_slR = 0, cc_slG = 0, cc_slB = 0;
  SLONG cc_slA = 0;
  COLOR cc_col = 0;

  // The colour from hue, saturation and value, or from red, green and blue (not masked: the callers clamp
  // the components first), each with the alpha.
  void UpdateColorFromHSV();
  void UpdateColorFromRGB();
  // Red, green, blue and alpha, or hue, saturation, value and alpha, from the colour.
  void UpdateRGBFromColor();
  void UpdateHSVFromColor();

  // Component i by the numbers of ColorComponent; 0 for any other number.
  static SLONG GetComponent(const CColorComponents &ccs, INDEX iComponent);
  // Writes component i, clamped to 0..255, of the record the path names, announced along the path so that
  // whoever shows the record follows; FALSE, and nothing written, for another number or when the path does
  // not reach the member.
  static BOOL SetComponent(const CDataPath &dp, INDEX iComponent, SLONG slValue);
};

// What the colour controls ask of the dialogs above them: the colour picker on a path to a COLOR. The dialogs
// layer installs it; without it a click on a colour box's swatch opens nothing. (The question before the
// swatches are reset goes through the message-box runner.)
using FPickColor = void (*)(const CDataPath &dp);
FPickColor guiSetColorPicker(FPickColor pfPick);

class CColorControl : public CBaseControl {
  MD_DECLARE_CLASS(CColorControl)
public:
  SLONG cc_slR = 255, cc_slG = 255, cc_slB = 255;
  SLONG cc_slH = 0, cc_slS = 0, cc_slV = 255;
  SLONG cc_slA = 255;
  SLONG cc_iEditedComponent = -1;
  Vector2l cc_ptDragHitPoint = {0, 0};
  ULONG cc_ulFlags = CCF_BOX_HSV | CCF_BOX_A;

  CColorControl();

  INDEX HandleMessage(IDENT idMessage) override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  IDENT GetControlIdent() override { return IDENT("Control.Color"); }
  void ApplyStyle(IDENT idStyle) override;
  void LoadFromData() override;
  void StoreToData() override;
  BOOL UpdateFromData() override;
  BOOL OnCreateInfoTip() override;
  BOOL OnUpdateInfoTip() override;

  // Red, green, blue and alpha from the colour, hue, saturation and value worked out from them.
  void SetColor(COLOR col);
  COLOR GetColor() const;
  void SetFlags(ULONG ulFlags) { cc_ulFlags = ulFlags & 0xF; }
  // The box of a part (0 hue, 1 saturation, 2 value, 3 red, 4 green, 5 blue, 6 alpha, 7 the swatch) in the
  // client box of the size; FALSE for a part that is not shown.
  BOOL GetPartBox(INDEX iPart, const Vector2l &vClient, Box2l &box) const;
  CString GetInfoTipText() const;

private:
  SLONG *Component(INDEX iPart);
  COLOR *BoundColor();
  COLOR cc_colTip = 0;
};

class CColorSpectrumControl : public CBaseControl {
  MD_DECLARE_CLASS(CColorSpectrumControl)
public:
  ColorComponent csc_ccX = GUI_CC_S;
  ColorComponent csc_ccY = GUI_CC_V;
  BOOL csc_bDragging = FALSE;

  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  IDENT GetControlIdent() override { return IDENT("Control.ColorSpectrum"); }
  // Sets the two components from a point of the client box.
  void SetFromPoint(const Vector2l &vPoint);
};

class CColorSliderControl : public CBaseControl {
  MD_DECLARE_CLASS(CColorSliderControl)
public:
  ColorComponent csl_ccComponent = GUI_CC_NONE;
  SLONG csl_slBarHeight = 8;
  SLONG csl_slMarkerHeight = 4;
  SLONG csl_slMarkerWidth = 8;
  BOOL csl_bDragging = FALSE;

  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  IDENT GetControlIdent() override { return IDENT("Control.ColorSlider"); }
  void SetFromPoint(const Vector2l &vPoint);
};

class CColorSwatchesControl : public CBaseControl {
  MD_DECLARE_CLASS(CColorSwatchesControl)
public:
  CColorSwatchesControl();
  ~CColorSwatchesControl() override;

  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  IDENT GetControlIdent() override { return IDENT("Control.Swatches"); }
  void ApplyStyle(IDENT idStyle) override;
  // The storage and the secondary target go with their sources as the own path does: the swatches then keep
  // their own colours and pick into nothing with the right button.
  void OnDataSourceDestroyed(CDataSource *pds) override;

  // The secondary target (right button) and the colours; without a list the default palette.
  void SetSwatches(const CDataPath &dpSecondary, const CStaticStackArray<COLOR> *pacol);
  // Where the swatches keep their colours: a colour list (CStaticStackArray<COLOR>) that the path names, which
  // the swatches then show and edit in place, so the palette lives with its owner (preferences, a document)
  // rather than with the control. A given list replaces the colours; without one, a storage that holds colours
  // keeps them and an empty one (or none: an unbound path or one of another type) takes the default palette.
  void SetStorage(const CDataPath &dpStorage, const CStaticStackArray<COLOR> *pacol);
  // The list the swatches show: the stored one when the storage path names a colour list, else their own.
  CStaticStackArray<COLOR> &GetColors();
  void BuildDefaultPalette();
  // The cell under a point of the content frame, by the last painted width.
  INDEX CellAt(const Vector2l &vPoint) const;
  SLONG ColumnCount() const;

  // The embedded source of the picker's path: one object, the colour at an index of the list.
  class CSwatchSource : public CDataSource {
  public:
    CColorSwatchesControl *ss_pcsc = nullptr;
    CStaticStackArray<INDEX> ss_aiColors;
    INDEX GetObjectCount() override { return ss_aiColors.Count(); }
    CMetaPointer GetObject(INDEX i) override;
  };

  SLONG csc_slCellSize = 10;
  SLONG csc_slPaintedWidth = 0;
  SLONG csc_slPaintedHeight = 0;
  CDataPath *csc_pdpSecondary;
  CDataPath *csc_pdpStorage;
  CStaticStackArray<COLOR> csc_acolColors; // the colours while no storage names a list
  CSwatchSource csc_ssSource;

private:
  // Points a path of the swatches' own elsewhere, moving the swatches' entry from the old root's list of
  // controls to the new root's, so that a dying source can clear the path.
  void RebindPath(CDataPath &dpOwn, const CDataPath &dpNew);
  // The storage's list, or null when the path names none.
  CStaticStackArray<COLOR> *ResolveStorage() const;
  // The list is about to change as a whole (a colour added or removed, a reset): the storage's owner hears of
  // it first; TRUE when it did, which ColorsChanged then completes after the edit.
  BOOL ColorsChanging();
  void ColorsChanged(BOOL bAnnounced);
};

// The kinds of the four controls; the service start calls it.
void guiRegisterColorControlKinds();
