/*
 * Draws a texture through a movable view, kept as a centre in texture coordinates and a zoom.
 * GetVisibleRect turns these into the part of the texture that fills the box; OnPaint draws that
 * part and GetTexCoordAt finds the texture position under a pixel from it, so picture and mouse
 * agree. Mouse drags, commands and the flat API end in the same setters, which keep the numbers
 * usable, send the view event and ask for a repaint. The commands find their control through the
 * context pointer, and the checkerboard behind transparent textures comes from shared preferences.
 */
#include "gui/valuecontrols/TextureDisplayControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/platform/KeyboardState.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureFormat.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/TextureLayerShader.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinRegistries.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventControllers.h"
#include "gui/panels/MenuPanel.h"
#include "gui/valuecontrols/ValueControlKinds.h"

#include <cmath>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CTextureDisplayControlPreferences, CBasePreferences, 1, MDO_CREATABLE)
  MD_MEMBER(tdcp_bBcgChecks, "1").Type("BOOL").Label("Checks for canvas")
  MD_MEMBER(tdcp_colChecksColor1, "2").Type("COLOR").Label("Checks color 1")
  MD_MEMBER(tdcp_colChecksColor2, "3").Type("COLOR").Label("Checks color 2")
  MD_MEMBER(tdcp_pixCheckSize, "4").Type("PIX").Label("Checks size")
MD_END_CLASS();

MD_BEGIN_CLASS(CTextureDisplayControl, CBaseControl, 2, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const HANDLER = "CommandHandler.TextureDisplayControl";
// Sent for a change of centre or zoom and also when the command picks another channel, so a
// listener has to read the state again to learn what changed.
const char *const VIEW_CHANGED = "Texture view changed";
// The texture coordinates are bound under this name and the shader arguments refer to it; both
// uses in OnPaint have to agree.
const char *const UV_MAP = "Texture display control UVMap";
// The channel numbers that OnPaint treats in a special way. Numbers other than the none channel go
// to the shader as its mode without translation.
constexpr INDEX TC_A_CHANNEL = 6, TC_RGBA_CHANNEL = 1, TC_NONE_CHANNEL = 0;

// Returns a reference to the pointer itself, so InstallPreferences can replace it. It is null
// until preferences have been installed.
CTextureDisplayControlPreferences *&CurrentPreferences() {
  static CTextureDisplayControlPreferences *s_ptdcp = nullptr;
  return s_ptdcp;
}

CBasePreferences *CreatePreferences() { return memNew<CTextureDisplayControlPreferences>(); }
// Takes ownership of the new object and deletes the one before it, so a pointer from
// guiGetTextureDisplayPreferences must not be kept across an install.
void InstallPreferences(CBasePreferences *pbp) {
  memDeleteObject(CurrentPreferences());
  CurrentPreferences() = static_cast<CTextureDisplayControlPreferences *>(pbp);
}

// The context has to be a CGuiObject pointer, as the cast from void cannot adjust an address of
// another base. An object of another class gives null, and the commands then return 0.
CTextureDisplayControl *DisplayOf(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  return guiIsOfClass(pgo, CTextureDisplayControl::mdGetStaticType()) ? static_cast<CTextureDisplayControl *>(pgo)
                                                                       : nullptr;
}

INDEX CmdSetChannel(void *pContext) {
  CTextureDisplayControl *ptdc = DisplayOf(pContext);
  if (ptdc == nullptr) return 0;
  const INDEX iChannel = guiGetCmdArgINDEX(0);
  if (!guiCmdArgsOK()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  if (mdtFindType(IDENT("TextureChannels")) == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // The event goes out only for a real change, so choosing the current channel again does not
  // disturb listeners; the repaint is asked for either way.
  if (iChannel != ptdc->tdc_iChannel) {
    ptdc->tdc_iChannel = iChannel;
    guiSendEvent(ptdc, IDENT(VIEW_CHANGED));
  }
  ptdc->Invalidate();
  return 1;
}

INDEX CmdAlign(void *pContext) {
  CTextureDisplayControl *ptdc = DisplayOf(pContext);
  if (ptdc == nullptr) return 0;
  ptdc->AlignTextureToDrawPort();
  return 1;
}

INDEX CmdToggleTiling(void *pContext) {
  CTextureDisplayControl *ptdc = DisplayOf(pContext);
  if (ptdc == nullptr) return 0;
  ptdc->SetTiling(!ptdc->tdc_bTiling);
  return 1;
}

INDEX CmdToggleBilinear(void *pContext) {
  CTextureDisplayControl *ptdc = DisplayOf(pContext);
  if (ptdc == nullptr) return 0;
  ptdc->tdc_bBilinear = !ptdc->tdc_bBilinear;
  ptdc->Invalidate();
  return 1;
}

// Runs at registration and is also handed to the control kind as its init function, so it has to
// bear repeated calls.
INDEX InitTextureDisplayType(IDENT) {
  guiRegisterPreferencePage(IDENT("Gui/Controls/TextureDisplayControl"), "EngineGUI", &CreatePreferences,
                            &InstallPreferences, nullptr);
  // An existing handler already has the four commands; going on would create it and register them
  // again.
  if (guiFindCommandHandler(IDENT(HANDLER)) != nullptr) return 1;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(HANDLER));
  CCommandHandler::RegisterCommand(pch, "TextureDisplayControl.SetTextureChannel", "", &CmdSetChannel, nullptr);
  CCommandHandler::RegisterCommand(pch, "TextureDisplayControl.AlignTextureToDrawPort", "", &CmdAlign, nullptr);
  CCommandHandler::RegisterCommand(pch, "TextureDisplayControl.ToggleTextureTiling", "", &CmdToggleTiling, nullptr);
  CCommandHandler::RegisterCommand(pch, "TextureDisplayControl.ToggleBilinearFiltering", "", &CmdToggleBilinear,
                                   nullptr);
  return 1;
}

CGuiObject *CreateTextureDisplay() { return memNew<CTextureDisplayControl>(); }

// The flat API's forwarders reach the control through these.
CBaseControl *ResolveDisplay(IGuiObject *pi) { return DisplayOf(guiGetControl(pi)); }
// Unchecked cast: the forwarders rely on the control having come from ResolveDisplay, which tests
// the class.
CTextureDisplayControl *Display(CBaseControl *pbc) { return static_cast<CTextureDisplayControl *>(pbc); }
// The table is static because its address is handed out at registration and has to stay valid
// after that call.
const CTextureDisplayForwarders &Forwarders() {
  static const CTextureDisplayForwarders s_tdf{
      &ResolveDisplay,
      [](CBaseControl *pbc, CTexture *ptx) { Display(pbc)->SetTexture(ptx); },
      [](CBaseControl *pbc, TextureChannels tc) { Display(pbc)->SetChannel(tc); },
      [](CBaseControl *pbc) { return TextureChannels(Display(pbc)->GetChannel()); },
      [](CBaseControl *pbc, BOOL b) { Display(pbc)->SetTiling(b); },
      [](CBaseControl *pbc, FLOAT f) { Display(pbc)->SetZoom(f); },
      [](CBaseControl *pbc, FLOAT fU, FLOAT fV) { Display(pbc)->SetViewCenter(fU, fV); },
      [](CBaseControl *pbc) { Display(pbc)->AlignTextureToDrawPort(); },
      [](CBaseControl *pbc, Vector2f &vCenter, FLOAT &fZoom) { Display(pbc)->GetView(vCenter, fZoom); },
  };
  return s_tdf;
}

} // namespace

// Gives built-in defaults while nothing is installed, so the result is never null and OnPaint
// reads it without a test.
CTextureDisplayControlPreferences *guiGetTextureDisplayPreferences() {
  static CTextureDisplayControlPreferences s_tdcpDefaults;
  return CurrentPreferences() != nullptr ? CurrentPreferences() : &s_tdcpDefaults;
}

void CTextureDisplayControl::ApplyStyle(IDENT) {
  IBorderDecorator::Attach(guiGetNodeInterface(this), IDENT("ThinBorder"), FALSE, IDENT());
  IActivationAugment *piaa = IActivationAugment::Attach(this);
  if (piaa != nullptr) piaa->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
  // An augment that is already there is used again; one is requested only when none is found. The
  // route added to it names the handler that holds this control's commands.
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(this);
  if (picra == nullptr) picra = guiGetCommandRouterAugment(this);
  if (picra != nullptr) picra->AddRouter(guiGetGlobalCommandRouter(), 1000, FALSE, IDENT(HANDLER), TRUE);
}

void CTextureDisplayControl::SetTexture(CTexture *ptx) { tdc_ptxTexture = ptx; }

// Repaints but sends no view event; CmdSetChannel writes the field itself and sends one.
void CTextureDisplayControl::SetChannel(INDEX iChannel) {
  tdc_iChannel = iChannel;
  Invalidate();
}

void CTextureDisplayControl::GetView(Vector2f &vCenter, FLOAT &fZoom) const {
  vCenter = Vector2f{tdc_fCenterU, tdc_fCenterV};
  fZoom = tdc_fZoom;
}

void CTextureDisplayControl::SetTiling(BOOL bTiling) {
  tdc_bTiling = bTiling;
  Invalidate();
}

void CTextureDisplayControl::ViewChanged() {
  guiSendEvent(this, IDENT(VIEW_CHANGED));
  Invalidate();
}

// Each coordinate is judged alone: with U not a number and V = 0.3, U keeps its old value and V
// becomes 0.3.
void CTextureDisplayControl::SetViewCenter(FLOAT fU, FLOAT fV) {
  // A centre that is no number would make every coordinate of the view so.
  if (std::isfinite(fU)) tdc_fCenterU = fU;
  if (std::isfinite(fV)) tdc_fCenterV = fV;
  ViewChanged();
}

void CTextureDisplayControl::SetZoom(FLOAT fZoom) {
  // The limits keep the divisor in GetVisibleRect in range; infinity ends at TDC_MAX_ZOOM. The
  // test for NaN is needed because fmax would drop the NaN and return TDC_MIN_ZOOM, making the
  // view jump instead of leaving it alone.
  if (!std::isnan(fZoom)) tdc_fZoom = std::fmin(std::fmax(fZoom, TDC_MIN_ZOOM), TDC_MAX_ZOOM);
  ViewChanged();
}

// Sends the event twice, first with the new centre and the old zoom, then with both reset. At zoom
// 1 around the middle the whole texture fits in the box.
void CTextureDisplayControl::AlignTextureToDrawPort() {
  tdc_fCenterU = tdc_fCenterV = 0.5f;
  ViewChanged();
  tdc_fZoom = 1.0f;
  ViewChanged();
  Invalidate();
}

// The axis on which the box is relatively tighter spans 1 / zoom, the other one more, so the
// texture is not distorted. A box of 200 by 100 with a square texture gives fR = 2: at zoom 1
// around 0.5, U runs from -0.5 to 1.5 and V from 0 to 1. Zoom 2 halves both spans. Both aspects
// must be above zero, which the callers check first.
Box2f CTextureDisplayControl::GetVisibleRect(FLOAT fViewAspect, FLOAT fTextureAspect) const {
  const FLOAT fR = fViewAspect / fTextureAspect;
  FLOAT fHalfU, fHalfV;
  if (fR > 1.0f) {
    fHalfU = fR * (1.0f / tdc_fZoom) * 0.5f;
    fHalfV = (1.0f / tdc_fZoom) * 0.5f;
  } else {
    fHalfU = 0.5f / tdc_fZoom;
    fHalfV = 0.5f / (fR * tdc_fZoom);
  }
  return Box2f{tdc_fCenterU - fHalfU, tdc_fCenterV - fHalfV, tdc_fCenterU + fHalfU, tdc_fCenterV + fHalfV};
}

Vector2f CTextureDisplayControl::GetTexCoordAt(const Vector2l &vPoint) {
  const Box2l box = guiGetClientBox(this);
  CTexture *ptx = tdc_ptxTexture.Get();
  const SLONG slW = box.GetWidth(), slH = box.GetHeight();
  // Without a texture or a box there is nothing under the point: the centre stands for it.
  if (ptx == nullptr || slW <= 0 || slH <= 0 || ptx->GetWidth() <= 0 || ptx->GetHeight() <= 0) {
    return Vector2f{tdc_fCenterU, tdc_fCenterV};
  }
  const Box2f boxUV = GetVisibleRect(FLOAT(slW) / FLOAT(slH), FLOAT(ptx->GetWidth()) / FLOAT(ptx->GetHeight()));
  // Linear from pixel 0 at the left edge to the box width at the right. With U from -0.5 to 1.5 in
  // a box 200 wide, pixel 150 gives 2 * 150 / 200 - 0.5 = 1, the texture's right edge. Points
  // outside the box simply continue the line.
  return Vector2f{(boxUV.x1 - boxUV.x0) * FLOAT(vPoint.x) / FLOAT(slW) + boxUV.x0,
                  (boxUV.y1 - boxUV.y0) * FLOAT(vPoint.y) / FLOAT(slH) + boxUV.y0};
}

// Moving the pointer can itself cause a mouse event, which must not count as a movement by the
// user. The flag makes OnMouse swallow the next event, whatever its type.
void CTextureDisplayControl::CenterMouse() {
  const Box2l box = guiGetClientBox(this);
  guiSetMousePosition(guiClientToRoot(this, Vector2l{box.GetWidth() / 2, box.GetHeight() / 2}));
  tdc_bIgnoreNextMouseEvent = TRUE;
}

// The menu is built afresh at each opening, so its ticks show the channel, tiling and filtering of
// that moment.
void CTextureDisplayControl::OpenContextMenu() {
  // Looked up before the panel is made, so that a missing enum leaves no empty panel behind.
  CDataType *pdt = mdtFindType(IDENT("TextureChannels"));
  if (pdt == nullptr || pdt->dt_eKind != DTT_VALUEFIELD) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  IMenuPanel *pimp = guiCreateMenuPanel(guiGetNodeInterface(guiGetRootNode()), CGNodeRect(0, 0, 10, 10), this, IDENT());
  if (pimp == nullptr) return;
  const IDENT idCheck("Icon.Check_Enabled");
  // This cast is valid only because the kind was tested above.
  const CDataType_ValueField *pdvf = static_cast<const CDataType_ValueField *>(pdt);
  for (INDEX i = 0; i < pdvf->dvf_ctEntries; i++) {
    const CDataType_ValueFieldEntry &vfe = pdvf->dvf_pEntries[i];
    const CCmdArgHolder cah(i);
    pimp->AddItem(vfe.vfe_strDisplayName, IDENT("TextureDisplayControl.SetTextureChannel"), cah.cah_pcalList,
                  vfe.vfe_iValue == tdc_iChannel ? idCheck : IDENT());
  }
  pimp->AddSeparator();
  pimp->AddItem("&Auto align", IDENT("TextureDisplayControl.AlignTextureToDrawPort"), nullptr, IDENT());
  pimp->AddItem("&Tiling", IDENT("TextureDisplayControl.ToggleTextureTiling"), nullptr, tdc_bTiling ? idCheck : IDENT());
  pimp->AddItem("&Bilinear", IDENT("TextureDisplayControl.ToggleBilinearFiltering"), nullptr,
                tdc_bBilinear ? idCheck : IDENT());
  const Vector2l vMouse = guiGetMousePosition();
  // A box without size at the pointer, so the menu opens right beside it.
  pimp->Spawn(Box2l{vMouse.x, vMouse.y, vMouse.x, vMouse.y}, GNS_RIGHT);
}

BOOL CTextureDisplayControl::OnPaint(CDrawPort *pdp) {
  CTexture *ptx = tdc_ptxTexture.Get();
  if (ptx == nullptr || tdc_iChannel == TC_NONE_CHANNEL) return TRUE;
  const PIX pixW = pdp->GetWidth(), pixH = pdp->GetHeight();
  const PIX pixTexW = ptx->GetWidth(), pixTexH = ptx->GetHeight();
  // These sizes become divisors in the two aspects below. Leaving here is also simpler, since the
  // draw port has not been begun yet.
  if (pixW <= 0 || pixH <= 0 || pixTexW <= 0 || pixTexH <= 0) return TRUE;
  gfuBeginDrawPort(pdp, TRUE);
  const Box2f boxUV = GetVisibleRect(FLOAT(pixW) / FLOAT(pixH), FLOAT(pixTexW) / FLOAT(pixTexH));
  const BOOL bAlpha = ptx->HasAlpha();
  // A texture without alpha has nothing to show in this channel, so the box stays empty. From
  // gfuBeginDrawPort on, every way out has to pop the draw port.
  if (tdc_iChannel == TC_A_CHANNEL && !bAlpha) {
    gfuPopDrawPort();
    return TRUE;
  }
  const CTextureDisplayControlPreferences *ptdcp = guiGetTextureDisplayPreferences();
  // Drawn before the texture so that it shows through the transparent parts. Single channels and
  // textures without alpha get no checks.
  if (tdc_iChannel == TC_RGBA_CHANNEL && bAlpha && ptdcp->tdcp_bBcgChecks) {
    gfuFillCheckerboard(ptdcp->tdcp_pixCheckSize, ptdcp->tdcp_colChecksColor1, ptdcp->tdcp_colChecksColor2);
  }
  // Without the graphics group's shader service there is nothing to draw with.
  CTextureLayerShaderArgs *ptlsa = shaTextureLayerShaderArgs;
  if (ptlsa == nullptr || shaTextureLayerShader.Get() == nullptr) {
    gfuPopDrawPort();
    return TRUE;
  }
  // The argument object is shared, so each field used here is set anew at every paint and not
  // assumed to hold its last value.
  ptlsa->tlsa_valMode.value = tdc_iChannel;
  ptlsa->tlsa_valTexture.value = ptx;
  ptlsa->tlsa_valUVMap.value = IDENT(UV_MAP);
  ptlsa->tlsa_valTint.value = 0xFFFFFFFF;
  ptlsa->tlsa_valRepeat.value = tdc_bTiling;
  ptlsa->tlsa_valBilinear.value = tdc_bBilinear;
  const FLOAT fW = FLOAT(pixW), fH = FLOAT(pixH);
  // Positions and texture coordinates match by index: corner (0, 0) gets (x0, y0) and corner (fW,
  // fH) gets (x1, y1). Changing the order of one array without the other would turn or mirror the
  // picture.
  const Vector3f avPositions[4] = {{0, 0, 0}, {0, fH, 0}, {fW, fH, 0}, {fW, 0, 0}};
  Vector3f avTexCoords[4] = {
      {boxUV.x0, boxUV.y0, 0}, {boxUV.x0, boxUV.y1, 0}, {boxUV.x1, boxUV.y1, 0}, {boxUV.x1, boxUV.y0, 0}};
  // A cube map is sampled by direction, not by a flat position, so fixed directions replace the
  // coordinates. Centre and zoom therefore have no effect on its picture.
  if (ptx->IsCubeMap()) {
    const Vector3f avCube[4] = {{-1, 1, -0.5f}, {-1, -1, -0.5f}, {1, -1, -0.5f}, {1, 1, -0.5f}};
    for (INDEX i = 0; i < 4; i++) avTexCoords[i] = avCube[i];
  }
  shaClearInputArrays();
  // Four corners of three floats: 12 bytes from one to the next, 48 in all.
  shaSetInputArray(0, 0, GFX_FLOAT3, avPositions, 48, 12, IDENT());
  shaSetInputArray(5, 0, GFX_FLOAT3, avTexCoords, 48, 12, IDENT(UV_MAP));
  shaSetPrimitives(GFX_QUADS, 1);
  gfuSetOrthoProjection();
  ExecShader(shaTextureLayerShader, ptlsa);
  // The shared arguments hold no texture between paints: a texture lives only as long as its owners keep it.
  ptlsa->tlsa_valTexture.value = nullptr;
  // The arrays are locals of this function, so they must not stay bound after it returns.
  shaClearInputArrays();
  gfuPopDrawPort();
  return TRUE;
}

// Space turns the buttons into view tools: left drags the picture, right drags the zoom, and with
// the control key a click zooms in or out one step. A drag lives in tdc_bPanning or tdc_bZooming
// from the press to the release, with tdc_vLastMouse as the start of each movement.
BOOL CTextureDisplayControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  if (tdc_bIgnoreNextMouseEvent) {
    tdc_bIgnoreNextMouseEvent = FALSE;
    return TRUE;
  }
  const ULONG ulModifiers = guiGetModifierState();
  const BOOL bCtrl = (ulModifiers & (1UL << 31)) != 0;
  const BOOL bSpace = (ulModifiers & MOD_SPACE) != 0;
  switch (met) {
  case MET_LMOUSE_DOWN:
  case MET_LMOUSE_DOWN2X:
    if (bCtrl && bSpace) {
      // The position is read first, while the old view still holds. It then becomes the centre and
      // the pointer follows it there, so the same spot stays under the pointer when the zoom
      // doubles.
      const Vector2f vUV = GetTexCoordAt(vPoint);
      SetViewCenter(vUV.x, vUV.y);
      CenterMouse();
      SetZoom(tdc_fZoom * 2.0f);
      return TRUE;
    }
    if (bSpace) {
      // If the capture fails no drag starts, since the release might otherwise never arrive here.
      if (!guiBeginMouseCapture(this, FALSE)) return FALSE;
      tdc_vLastMouse = vPoint;
      tdc_bPanning = TRUE;
      return TRUE;
    }
    if (met == MET_LMOUSE_DOWN2X) {
      AlignTextureToDrawPort();
      return TRUE;
    }
    return FALSE;
  case MET_RMOUSE_DOWN:
  case MET_RMOUSE_DOWN2X:
    if (bCtrl && bSpace) {
      SetZoom(tdc_fZoom * 0.5f);
      return TRUE;
    }
    if (bSpace) {
      if (!guiBeginMouseCapture(this, FALSE)) return FALSE;
      tdc_vLastMouse = vPoint;
      tdc_bZooming = TRUE;
      return TRUE;
    }
    // The first press of a double click has already opened the menu; the second must not open
    // another.
    if (met == MET_RMOUSE_DOWN2X) return FALSE;
    OpenContextMenu();
    return TRUE;
  case MET_MOUSE_MOVE:
    if (bSpace && tdc_bPanning) {
      // Both points are measured in the same view, and the centre moves against the mouse so that
      // the picture follows it. With a U span of 2 over 200 pixels, 10 pixels to the right lower
      // the centre by 0.1.
      const Vector2f a = GetTexCoordAt(tdc_vLastMouse), b = GetTexCoordAt(vPoint);
      SetViewCenter(tdc_fCenterU - (b.x - a.x), tdc_fCenterV - (b.y - a.y));
    }
    if (bSpace && tdc_bZooming) {
      const FLOAT fDY = FLOAT(vPoint.y - tdc_vLastMouse.y);
      // Down zooms in and up zooms out by matching factors: 50 pixels down multiply by 1.5, 50
      // pixels up divide by 1.5. The divisor is never below 1, as fDY is zero or negative there.
      SetZoom(fDY > 0.0f ? (1.0f + fDY * 0.01f) * tdc_fZoom : tdc_fZoom / (1.0f - fDY * 0.01f));
      // Measured after SetZoom, so the sideways movement is scaled by the new zoom. V is left
      // alone because vertical movement already serves as the zoom.
      const Vector2f a = GetTexCoordAt(tdc_vLastMouse), b = GetTexCoordAt(vPoint);
      SetViewCenter(tdc_fCenterU - (b.x - a.x), tdc_fCenterV);
    }
    // Stored on every move, even when space is not held; a drag that goes on after space is
    // pressed again starts from here and does not jump.
    tdc_vLastMouse = vPoint;
    return FALSE;
  case MET_LMOUSE_UP:
  case MET_RMOUSE_UP:
    if (guiIsMouseCaptured()) guiReleaseMouseCapture();
    // Releasing either button ends both kinds of drag.
    tdc_bPanning = tdc_bZooming = FALSE;
    return TRUE;
  default:
    return FALSE;
  }
}

// Makes the flat API, the commands and the control kind available together, with the commands in
// place before the kind can be created by name.
void guiRegisterTextureDisplayKind() {
  guiSetTextureDisplayForwarders(&Forwarders());
  InitTextureDisplayType(IDENT());
  vcRegisterControlKind("Control.TextureDisplay", &CreateTextureDisplay, &InitTextureDisplayType);
}

SVC_DECLARE_SERVICE(TextureDisplayControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterTextureDisplayKind,
                    nullptr);
