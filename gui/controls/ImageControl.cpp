/*
 * Shows a single icon, unscaled, and nothing else. Create builds the interface and its node in the
 * order the toolkit expects but sets no picture; that follows through SetImage, either on the
 * control or through the static interface function, which checks the object and passes the call
 * on. ic_idImage is the only state, and both the preferred size and the painting depend on it.
 */
#include "gui/controls/ImageControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CImageControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(ic_idImage, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(IImageControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

IImageControl *CImageControl::Create(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  IGuiObject *pgoi = guiCreateObject(IDENT("Control.Image"));
  IImageControl *piic = guiIsOfClass(pgoi, IImageControl::mdGetStaticType()) ? static_cast<IImageControl *>(pgoi)
                                                                                 : nullptr;
  // Both halves are checked, the interface and the object behind it, as the kind's factories could
  // supply either one with another class.
  if (piic == nullptr || !guiIsOfClass(IGuiObject::GetObject(piic), CImageControl::mdGetStaticType())) {
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiInitializeObject(piic);
  CGuiNode *pgn = piic->GetNode();
  guiPreInitializeNode(pgn);
  // Parent, identifier and rectangle are set between the node's pre-initialization and its
  // initialization, so that they are in place when guiInitializeNode runs. The object is completed
  // last.
  guiSetParent(pgn, pgnParent);
  guiSetNodeIdent(pgn, idIdentifier);
  guiSetRelativeRect(pgn, rc);
  guiInitializeNode(pgn);
  guiCompleteObject(piic);
  return piic;
}

Vector2l CImageControl::GetPreferredSize() {
  if (ic_idImage == IDENT()) return {-1, -1};
  return guiGetIconSize(ic_idImage);
}

BOOL CImageControl::OnPaint(CDrawPort *pdp) {
  if (ic_idImage == IDENT()) return FALSE;
  guiDrawIcon(pdp, 0, 0, ic_idImage);
  return TRUE;
}

void CImageControl::SetImage(IDENT, IDENT idImage) {
  // Without this, setting the same picture repeatedly would repaint the node each time.
  if (ic_idImage == idImage) return;
  ic_idImage = idImage;
  // Callers also change the picture of a page already on screen; it must show without waiting for
  // something else to repaint the node.
  Invalidate();
}

void IImageControl::SetImage(IImageControl *piic, IDENT idImage) {
  // A null interface becomes a null object, so the class test below handles both failures in one
  // place.
  CGuiObject *pgo = piic == nullptr ? nullptr : IGuiObject::GetObject(piic);
  if (!guiIsOfClass(pgo, CImageControl::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The intent is left empty because CImageControl::SetImage does not look at it.
  static_cast<CImageControl *>(pgo)->SetImage(IDENT(), idImage);
}

namespace {

CGuiObject *CreateImage() { return memNew<CImageControl>(); }
IGuiObject *CreateImageInterface() { return memNew<IImageControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

} // namespace

void guiRegisterImageControlKind() {
  guiRegisterObjectKind(IDENT("Control.Image"), IDENT("Control.Base"), &CreateImage, &CreateImageInterface,
                        &InitializeNothing, nullptr, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(ImageControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterImageControlKind, nullptr);
