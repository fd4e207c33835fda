#pragma once
// CQuaternionControl ("Control.Quaternion"): a Quaternion4f member edited as three Euler angles in degrees
// (heading, pitch, banking), each in a single-line text box of its own. The boxes edit the control's watched
// values; when the user changes one, the next idle step rebuilds the quaternion and writes it to the member.
//
// Showing a rotation never writes it back: the angles worked out from the member are given to the watched
// values as already seen, so only an edit made through a box stores. Values are compared by their bits, so a
// member that holds a NaN is taken once and does not count as changed on every idle pass.

#include "core/base/Quaternion.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/WatchedValue.h"
#include "gui/core/DataSource.h"

class CQuaternionControl : public CBaseControl {
  MD_DECLARE_CLASS(CQuaternionControl)
public:
  CQuaternionControl();
  ~CQuaternionControl() override;

  IDENT GetControlIdent() override { return IDENT("Quaternion4f control"); }
  // Builds the three boxes and the watched values; the style is not looked at.
  void ApplyStyle(IDENT idStyle) override;
  void LoadFromData() override;
  void StoreToData() override;
  // TRUE when the member held another quaternion, which has been taken.
  BOOL UpdateFromData() override;

  FLOAT GetAngle(INDEX i) const { return qc_awvAngles[i].Get(); }
  CWatchedValue<FLOAT> *GetWatchedValue(INDEX i) { return &qc_awvAngles[i]; }

  CWatchedValue<FLOAT> qc_awvAngles[3];
  FLOAT qc_afAngles[3] = {0.0f, 0.0f, 0.0f};
  Quaternion4f qc_qStored;

private:
  // The member (four FLOATs) or null.
  FLOAT *BoundMember();
  // Takes the member's quaternion and shows its angles; with bCompare, nothing when the member is unchanged.
  BOOL TakeMember(BOOL bCompare);
  static void OnAngleChanged(void *pqc);
  BOOL qc_bStyled = FALSE;
};

class IQuaternionControl : public IBaseControl {
  MD_DECLARE_CLASS(IQuaternionControl)
};

// The kind "Control.Quaternion"; the service start calls it.
void guiRegisterQuaternionControlKind();
