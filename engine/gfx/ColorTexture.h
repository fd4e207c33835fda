#pragma once
// A colour texture: another texture put through colour correction (hue shift, saturation, brightness,
// contrast, gamma, level count and per-channel bias), so that variants of a picture need no new picture. Its
// pixels live in the resident copy (with TXF_MODIFIED set, so upload and saving use them). Editing a setting
// only marks the texture; the next GetAPIObject or LockPixels recomputes and uploads it.

#include "core/resources/SmartObject.h"
#include "engine/gfx/Texture.h"

// The update state of a colour texture.
enum : INDEX {
  TXC_UP_TO_DATE = 0,
  TXC_SETTINGS_CHANGED = 1,
  TXC_SOURCE_CHANGED = 2,
};

class CColorTexture : public CBaseTexture {
  MD_DECLARE_CLASS(CColorTexture)
public:
  Ptr<CTexture> txc_ptxTexture;
  INDEX txc_iHueShift = 0;       // 0..255 (masked)
  FLOAT txc_fSaturation = 1.0f;  // 0..10
  FLOAT txc_fBrightness = 0.0f;  // -1..1
  FLOAT txc_fContrast = 1.0f;    // 0.1..10
  FLOAT txc_fGamma = 1.0f;       // 0.1..10
  INDEX txc_iLevels = 256;       // 2..256
  FLOAT txc_fRedBias = 1.0f;     // 0..10
  FLOAT txc_fGreenBias = 1.0f;   // 0..10
  FLOAT txc_fBlueBias = 1.0f;    // 0..10
  // Not saved: TXC_UP_TO_DATE, TXC_SETTINGS_CHANGED or TXC_SOURCE_CHANGED.
  INDEX txc_iUpdateState = TXC_UP_TO_DATE;

  CColorTexture() = default;

  ULONG GetAPIObject() override;
  COLOR *LockPixels(BOOL bReadOnly) override;
  // Holds every setting to its range and marks the texture: the source changed, or a setting.
  void OnMemberChanged(void *pMember) override;

  // Recomputes the pixels from the source and uploads them; nothing while up to date or without a source.
  void Update();
  // Every setting held to its range (values beyond a bound become the bound; the hue keeps its low 8 bits).
  void ClampSettings();

private:
  BOOL txc_bUpdating = FALSE; // an update is running (a source chain that loops comes back here)
};
