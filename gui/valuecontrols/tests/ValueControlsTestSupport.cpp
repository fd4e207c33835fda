/*
 * Gives the value control tests an owner of graphs that controls can reach and edit through data
 * paths. StartGui registers the metadata, connects the source to the owner and starts the canvas
 * and then the GUI, so it has to run before a control is made. Changes announced on the owner are
 * counted there, and PaintAll brings the GUI to rest before it draws.
 */
#include "gui/valuecontrols/tests/ValueControlsTestSupport.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/NodeRect.h"
#include "gui/core/EngineGui.h"
#include "gui/core/RootNode.h"

MD_MODULE("ValueControlsTest");

namespace {

// Called after a change to the owner; the tests read the count to see that an edit was announced.
INDEX OwnerChanged(CDataType *, void *pObject, CDataType *, void *) {
  static_cast<CGraphOwner *>(pObject)->go_ctAnnounced++;
  return 0;
}

} // namespace

MD_BEGIN_CLASS(CGraphOwner, void, 1, 0)
  MD_MEMBER(go_pgrFirst, "1").Label("First graph").Flags(SMF_NEW | SMF_NONE | SMF_OWNED)
  MD_MEMBER(go_pgrSecond, "2").Label("Second graph").Flags(SMF_NEW | SMF_NONE | SMF_OWNED)
  MD_MEMBER(go_ghHolder, "3").Label("Holder")
  MD_MEMBER(go_gradColors, "4").Label("Colors")
  MD_OPERATION(DTFN_POSTCHANGE, &OwnerChanged)
MD_END_CLASS();

CGraphOwner::~CGraphOwner() {
  memDeleteObject(go_pgrFirst);
  memDeleteObject(go_pgrSecond);
}

CMetaPointer COwnerSource::GetObject(INDEX i) {
  // The source has one object, so other indices, or no owner, give a null pointer.
  if (i != 0 || os_pgo == nullptr) return CMetaPointer();
  return CMetaPointer(CGraphOwner::mdGetStaticType(), os_pgo);
}

void CValueControlTest::StartGui(PIX pixWidth, PIX pixHeight) {
  // The static initializer runs once per process, however many tests start a GUI.
  static const bool s_bRegistered = [] {
    gtfRegisterMetadata();
    mdRunRegistrations("ValueControlsTest");
    return true;
  }();
  (void)s_bRegistered;
  vct_os.os_pgo = &vct_go;
  StartCanvas(pixWidth, pixHeight, 0xFF000000);
  StartEngineGui(pixWidth, pixHeight);
}

CBaseControl *CValueControlTest::MakeControl(const char *strType, const Box2l &box, const char *strIdent) {
  return guiCreateControl(guiGetRootNode(), IDENT(strType), CGNodeRect(box), IDENT(strIdent));
}

CDataPath CValueControlTest::PathTo(const char *strMember) {
  CDataPath dp;
  EXPECT_TRUE(CDataPath(&vct_os).AppendMember(dp, strMember)) << strMember;
  return dp;
}

void CValueControlTest::PaintAll() {
  EXPECT_TRUE(StepUntilIdle());
  // The canvas is filled first, so nothing of an earlier picture remains.
  gfuBeginDrawPort(CanvasDrawPort(), TRUE);
  gfuFillDrawPort(0xFF000000);
  gfuPopDrawPort();
  guiGetRootNode()->Paint(CanvasDrawPort());
}
