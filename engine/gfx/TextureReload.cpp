// texReloadTextures: every texture gets its content back and is uploaded again, after a new graphics API has
// started or when the quality settings changed. A long list shows a progress bar in the main window.

#include "core/meta/CallStub.h"
#include "core/platform/SystemWindow.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/ConnectionCheck.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/Texture.h"

namespace {

constexpr INDEX PROGRESS_MIN_TEXTURES = 10;
constexpr PIX PROGRESS_HEIGHT = 16;
constexpr COLOR PROGRESS_BACKGROUND = 0x7F;
constexpr COLOR PROGRESS_TRACK = 0;
constexpr COLOR PROGRESS_BAR = 0x000000FF;
constexpr COLOR PROGRESS_LINES = 0x0000FFFF;

// The bar: a track across the middle half of the window at three quarters of its height, filled as far as
// the textures done, with an outline and a line at the filled end. Lines are one-pixel rectangles.
class CReloadProgress {
public:
  explicit CReloadProgress(INDEX ctTextures) : rp_ctTextures(ctTextures) {
    CSystemWindow *pswMain = sysGetMainWindow();
    if (pswMain == nullptr || ctTextures < PROGRESS_MIN_TEXTURES) return;
    rp_pwc = gfxCreateWindowCanvas(pswMain, GFX_DMAIN);
    if (rp_pwc == nullptr) return;
    gfuPushDrawPort();
    gfxSelectDrawPort(rp_pwc->cv_pdpDrawPort);
    gfxDisableDepthTest();
    gfxDisableAlphaTest();
    gfxDisableBlend();
    gfuSetOrthoProjection();
    rp_pixW = rp_pwc->cv_pixWidth;
    rp_pixH = rp_pwc->cv_pixHeight;
  }
  ~CReloadProgress() {
    if (rp_pwc == nullptr) return;
    gfxDestroyCanvas(rp_pwc);
    gfuPopDrawPort();
  }
  CReloadProgress(const CReloadProgress &) = delete;
  CReloadProgress &operator=(const CReloadProgress &) = delete;

  void Show(INDEX iTexture) {
    if (rp_pwc == nullptr || rp_pwc->cv_pdpDrawPort == nullptr) return;
    gfxSelectDrawPort(rp_pwc->cv_pdpDrawPort);
    gfxClearDrawPort(GFX_COLOR_BUFFER, PROGRESS_BACKGROUND, 1.0f, 0);
    const PIX pixX = rp_pixW / 4, pixY = 3 * rp_pixH / 4, pixWidth = rp_pixW / 2;
    const PIX pixLength = PIX(SQUAD(pixWidth) * (iTexture + 1) / rp_ctTextures);
    Fill(pixX, pixY, pixWidth, PROGRESS_HEIGHT, PROGRESS_TRACK);
    Fill(pixX, pixY, pixLength, PROGRESS_HEIGHT, PROGRESS_BAR);
    Fill(pixX + pixLength, pixY, 1, PROGRESS_HEIGHT, PROGRESS_LINES);
    Fill(pixX, pixY, pixWidth, 1, PROGRESS_LINES);
    Fill(pixX, pixY + PROGRESS_HEIGHT - 1, pixWidth, 1, PROGRESS_LINES);
    Fill(pixX, pixY, 1, PROGRESS_HEIGHT, PROGRESS_LINES);
    Fill(pixX + pixWidth - 1, pixY, 1, PROGRESS_HEIGHT, PROGRESS_LINES);
    gfxSwapBuffers(rp_pwc, FALSE);
  }

private:
  static void Fill(PIX pixX, PIX pixY, PIX pixW, PIX pixH, COLOR col) {
    if (pixW < 1 || pixH < 1) return;
    gfxClearRectangle(GFX_COLOR_BUFFER, pixX, pixY, pixW, pixH, col, 1.0f, 0);
  }

  INDEX rp_ctTextures;
  CWindowCanvas *rp_pwc = nullptr;
  PIX rp_pixW = 0;
  PIX rp_pixH = 0;
};

} // namespace

void texReloadTextures() {
  // Reloading reads files and may reach the resource stock, so no list lock is held: the textures are held
  // by references instead, let go after the walk.
  const std::vector<Ptr<CTexture>> aptx = texTakeOwnedTextures();
  const INDEX ctTextures = INDEX(aptx.size());
  CReloadProgress rp(ctTextures);
  CConnectionCheckPacer ccp;
  for (INDEX i = 0; i < ctTextures; i++) {
    ccp.Tick();
    CTexture *ptx = static_cast<CTexture *>(aptx[size_t(i)].GetRawObject());
    if (ptx->ReloadContent(FALSE)) ptx->Upload();
    rp.Show(i);
  }
}
