/*
 * Shows a bound quaternion in three angle boxes and writes it back when a box is edited.
 * ApplyStyle builds the boxes over the watched values; TakeMember carries data from the member to
 * those values, and StoreToData carries it the other way. Both leave the quaternion last read or
 * written in qc_qStored, which lets UpdateFromData tell a change made elsewhere from the control's
 * own store.
 */
#include "gui/controls/QuaternionControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/Rotation.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "gui/controls/EditControl.h"
#include "gui/core/DataPath.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinRegistries.h"

#include <cstring>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CQuaternionControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(IQuaternionControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// 180/pi and pi/180 as FLOATs.
constexpr FLOAT DEGREES_PER_RADIAN = 57.295776f;
constexpr FLOAT RADIANS_PER_DEGREE = 0.017453292f;

// Equal bits: a NaN equals the same NaN, so a member that holds one is taken once, not on every pass.
BOOL SameBits(FLOAT f1, FLOAT f2) { return std::memcmp(&f1, &f2, sizeof(FLOAT)) == 0; }

} // namespace

// ---- The control --------------------------------------------------------------------------------------------

CQuaternionControl::CQuaternionControl() { bc_ulControlFlags |= BCF_CANHAVEFOCUS; }

CQuaternionControl::~CQuaternionControl() = default;

void CQuaternionControl::ApplyStyle(IDENT) {
  // A second call would create three more boxes and add the listeners again.
  if (qc_bStyled) return;
  qc_bStyled = TRUE;
  // Each row gives left, top, right and bottom as shares of the control: the middle box runs from
  // one third to two thirds of the width, over the full height.
  static const FLOAT afRatios[3][4] = {
      {0.0f, 0.0f, 0.33333334f, 1.0f}, {0.33333334f, 0.0f, 0.6666667f, 1.0f}, {0.6666667f, 0.0f, 1.0f, 1.0f}};
  CDataType *pdtFloat = mdtFindTypeByName("FLOAT");
  for (INDEX i = 0; i < 3; i++) {
    INDEX aiRect[4];
    guiLegacyRectFromRatios(aiRect, afRatios[i][0], afRatios[i][1], afRatios[i][2], afRatios[i][3]);
    const SLONG aslRect[4] = {SLONG(aiRect[0]), SLONG(aiRect[1]), SLONG(aiRect[2]), SLONG(aiRect[3])};
    IEditControl *piec =
        guiCreateEditControl(this, IDENT("Control.TextBox_Thin_SL"), guiRectFromLegacyValues(aslRect), IDENT());
    const FLOAT fInitial = 0.0f;
    qc_awvAngles[i].Setup(pdtFloat, fInitial, TRUE);
    CEditControl *pec = guiGetEditControl(piec);
    if (pec != nullptr) pec->SetDataPath(CDataPath(qc_awvAngles[i].GetSource()), "");
  }
  // Added once all three values are set up, because StoreToData reads all of them whichever one
  // has changed.
  for (INDEX i = 0; i < 3; i++) qc_awvAngles[i].AddListener(this, &CQuaternionControl::OnAngleChanged);
}

void CQuaternionControl::OnAngleChanged(void *pqc) { static_cast<CQuaternionControl *>(pqc)->StoreToData(); }

FLOAT *CQuaternionControl::BoundMember() {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  if (!mp.IsValid()) return nullptr;
  // Four FLOATs are read and written: a member of another size would be read past its end.
  if (mp.mp_pdtDataType->dt_slSize != SLONG(sizeof(Quaternion4f))) return nullptr;
  return static_cast<FLOAT *>(mp.mp_pObject);
}

// Serves both loading paths: LoadFromData takes the member unconditionally, UpdateFromData only
// when its bits differ from qc_qStored. By bits 0.0 and -0.0 differ, so such a change is taken
// too. FALSE also means that no suitable member is bound.
BOOL CQuaternionControl::TakeMember(BOOL bCompare) {
  const FLOAT *pfMember = BoundMember();
  if (pfMember == nullptr) return FALSE;
  const Quaternion4f q = {pfMember[0], pfMember[1], pfMember[2], pfMember[3]};
  if (bCompare && SameBits(q.x, qc_qStored.x) && SameBits(q.y, qc_qStored.y) && SameBits(q.z, qc_qStored.z) &&
      SameBits(q.w, qc_qStored.w)) {
    return FALSE;
  }
  // The quaternion is kept as read, not as rebuilt from the angles, so rounding in the conversion
  // cannot make the next comparison see a change.
  qc_qStored = q;
  FLOAT afRadians[3];
  mthEulerFromQuaternion(afRadians[0], afRadians[1], afRadians[2], qc_qStored);
  for (INDEX i = 0; i < 3; i++) {
    qc_afAngles[i] = afRadians[i] * DEGREES_PER_RADIAN;
    // Shown, not edited: the value counts as seen, so no store follows.
    if (!SameBits(qc_awvAngles[i].Get(), qc_afAngles[i])) qc_awvAngles[i].SetSeen(qc_afAngles[i]);
  }
  return TRUE;
}

void CQuaternionControl::LoadFromData() { TakeMember(FALSE); }

BOOL CQuaternionControl::UpdateFromData() { return TakeMember(TRUE); }

void CQuaternionControl::StoreToData() {
  FLOAT *pfMember = BoundMember();
  if (pfMember == nullptr) return;
  // The missing member is dealt with above, so once PreChange has been called, PostChange follows
  // the write.
  CDataPath::PreChange(*bc_pdpDataPath, 0);
  for (INDEX i = 0; i < 3; i++) qc_afAngles[i] = qc_awvAngles[i].Get();
  // The result goes into qc_qStored and the member then gets the same bits, so the next
  // UpdateFromData finds no change and leaves the angles as typed instead of working them out
  // again.
  mthQuaternionFromEuler(qc_qStored, qc_afAngles[0] * RADIANS_PER_DEGREE, qc_afAngles[1] * RADIANS_PER_DEGREE,
                         qc_afAngles[2] * RADIANS_PER_DEGREE);
  pfMember[0] = qc_qStored.x;
  pfMember[1] = qc_qStored.y;
  pfMember[2] = qc_qStored.z;
  pfMember[3] = qc_qStored.w;
  CDataPath::PostChange(*bc_pdpDataPath, 0);
}

// ---- The kind -----------------------------------------------------------------------------------------------

namespace {

CGuiObject *CreateQuaternionControl() { return memNew<CQuaternionControl>(); }
IGuiObject *CreateQuaternionInterface() { return memNew<IQuaternionControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}
INDEX ControlTypeInitNothing(IDENT) { return 1; }

} // namespace

// The name goes into two registries with the same creator: the object kind also makes an
// interface, the control type is given the control alone.
void guiRegisterQuaternionControlKind() {
  guiRegisterObjectKind(IDENT("Control.Quaternion"), IDENT("Control.Base"), &CreateQuaternionControl,
                        &CreateQuaternionInterface, &InitializeNothing, nullptr, &ClassInitNothing);
  guiRegisterControlType(IDENT("Control.Quaternion"), IDENT("Control.Base"), &CreateQuaternionControl,
                         &ControlTypeInitNothing, nullptr);
}

SVC_DECLARE_SERVICE(QuaternionControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterQuaternionControlKind, nullptr);
