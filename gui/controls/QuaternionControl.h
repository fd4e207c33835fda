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
#include "gui/core/DataSource.h"

// A FLOAT that controls edit through its own data source, and whose changes are told to listeners in the
// GUI's idle step.
class CWatchedValue {
public:
  using FListener = void (*)(void *pObject);

  CWatchedValue();
  virtual ~CWatchedValue();
  CWatchedValue(const CWatchedValue &) = delete;
  CWatchedValue &operator=(const CWatchedValue &) = delete;

  // Holds the initial value and exposes it as the source's one object; bWatch asks for the idle check.
  void Setup(CDataType *pdt, const FLOAT *pfInitial, BOOL bWatch);
  // The first listener of a watched value registers the idle check.
  void AddListener(void *pObject, FListener pfListener);
  // Calls the listeners in order; one that is already running (a store that changes the value again) is
  // skipped.
  virtual void OnChanged();

  FLOAT Get() const { return wv_fValue; }
  // The program's own change: it counts as seen, so the listeners do not hear of it.
  void SetSeen(FLOAT fValue);
  CDataSource *GetSource() { return &wv_vsSource; }
  // One idle check: TRUE when the value changed since it was last seen (the listeners have been called).
  BOOL CheckChanged();

private:
  class CValueSource : public CDataSource {
  public:
    CWatchedValue *vs_pwv = nullptr;
    CStaticStackArray<FLOAT *> vs_apfValues;
    INDEX GetObjectCount() override { return vs_apfValues.Count(); }
    CMetaPointer GetObject(INDEX i) override;
  };
  struct Listener {
    void *l_pObject = nullptr;
    FListener l_pfListener = nullptr;
    ULONG l_ulFlags = 0; // bit 0: busy
  };
  static void IdleStep(void *pwv);

  ULONG wv_ulFlags = 0; // bit 0: watching wanted
  FLOAT wv_fValue = 0.0f;
  CDataType *wv_pdtType = nullptr;
  CValueSource wv_vsSource;
  FLOAT wv_fLastSeen = 0.0f;
  BOOL wv_bRegistered = FALSE;
  CStaticStackArray<Listener> wv_alListeners;
};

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
  CWatchedValue *GetWatchedValue(INDEX i) { return &qc_awvAngles[i]; }

  CWatchedValue qc_awvAngles[3];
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
