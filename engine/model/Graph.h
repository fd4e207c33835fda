#pragma once
// Graphs: a FLOAT argument (a time, a ratio) mapped to a FLOAT value through editable control points. Owners
// hold a graph through a CGraph* member; the graph editors of the GUI reach it through that member's data
// path and edit it only through the virtual operations below, so every shape edits the same way:
//
//   CLinearGraph *plg = memNew<CLinearGraph>();
//   plg->AddControlPoint(1.0f, 2.0f, -1);     // stretched coordinates
//   FLOAT f = plg->GetValue(0.5f);            // 1.0
//
// Positions come in two units. A control point as stored (GetControlPoint) is unstretched; the operations
// that take or give positions work in stretched units: x times gr_fStretchX and y times gr_fStretchY.
// Every modifying operation raises gr_ctChanges, so a viewer notices an edit by comparing counters.
//
// Operations a shape does not support refuse with a line in the log and change nothing; nothing throws.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"

class CDataType;

// What an editor lets the user move of a point; declared for the editors, no graph operation reads it.
enum ControlPointType : ULONG {
  CPT_NONE = 0,
  CPT_VERTICAL = 1,
  CPT_HORIZONTAL = 2,
  CPT_BOTH = 3,
};
MD_DECLARE_ENUM(ControlPointType);

// The editing flags of gr_ulFlags that the graphs themselves read; the other bits are the editors'.
inline constexpr ULONG GRF_GUIDE_LINES = 0x4; // the editor draws guide lines through every point
inline constexpr ULONG GRF_SNAP_X = 0x8;      // x of moved and added points snaps to a whole number

struct CControlPoint {
  MD_DECLARE_STRUCT(CControlPoint)
public:
  Vector2f cp_vPos;   // x the argument, y the value, unstretched
  INDEX cp_iID = -1;  // survives reordering, so an editor can keep its selection; -1 until assigned
};

class CGraph : public CObject {
  MD_DECLARE_CLASS(CGraph)
public:
  CGraph() = default;
  CGraph(const CGraph &) = default;
  CGraph &operator=(const CGraph &) = default;
  ~CGraph() override = default;

  virtual void UpdateInverseStretch();
  // What the metadata runs after reading a graph: an unusable stretch becomes 1.0 (with a warning), and the
  // cached inverse, which is never saved, is recomputed.
  void AfterLoad();
  // After a property editor changed a member of this graph (the metadata's member-changed operation).
  virtual void OnMemberChanged(const void *pMember);
  // A stretch of 0 or one that is no finite number is refused (logged) and the old one kept.
  virtual void SetStretchX(FLOAT fStretch);
  virtual void SetStretchY(FLOAT fStretch);
  virtual void DeleteControlPoint(INDEX iPoint);
  virtual BOOL DeleteControlPoints(CStaticStackArray<INDEX> &aiPoints);
  // Stretched coordinates; 0 when there is no such point or the shape refuses the move.
  virtual BOOL MoveControlPoint(INDEX iPoint, FLOAT fX, FLOAT fY, BOOL bNoCheck);
  virtual BOOL GetStretchedControlPoint(INDEX iPoint, Vector2f &vPos);
  virtual FLOAT GetValue(FLOAT fX);
  virtual BOOL IsValid() { return TRUE; }
  virtual FLOAT GetMinValue();
  virtual FLOAT GetMaxValue();
  // Moves the listed points by a stretched offset; 0 when the shape refuses.
  virtual BOOL MoveControlPoints(FLOAT fDX, FLOAT fDY, const CStaticStackArray<INDEX> &aiPoints);
  // The new point's index, or -1 when the shape takes no new points. iID -1 hands out the next ID.
  virtual INDEX AddControlPoint(FLOAT fX, FLOAT fY, INDEX iID);
  virtual CControlPoint *GetControlPoint(INDEX /*iPoint*/) { return nullptr; }
  virtual INDEX GetControlPointCount() { return 0; }
  virtual BOOL HasSingleValue() { return FALSE; }
  // gr_fSingleValue to the point, and the point to gr_fSingleValue.
  virtual void ApplySingleValue() {}
  virtual void UpdateSingleValue() {}
  virtual CString GetDisplayName() { return "Base"; }
  // gr is of this graph's class.
  virtual void CopyFrom(const CGraph &gr) = 0;
  virtual CGraph *Clone() = 0;

  FLOAT gr_fStretchY = 1.0f;
  FLOAT gr_fStretchX = 1.0f;
  ULONG gr_ulFlags = 0;
  INDEX gr_ctChanges = 0;
  INDEX gr_ctControlPointsID = 0;
  FLOAT gr_fSingleValue = 0.0f;
  FLOAT gr_fInvStretchX = 1.0f; // not reflected: recomputed after loading, never saved

protected:
  // The stretched position unstretched into a point, x snapped first when the flags ask for it.
  Vector2f Unstretch(FLOAT fX, FLOAT fY) const;
  void CopyGraphFields(const CGraph &gr);
  void NoteChange() {
    gr_ctChanges++;
    UpdateSingleValue();
  }
};

// An owned graph beside a plain value: the editors offer either.
struct CGraphHolder {
  MD_DECLARE_STRUCT(CGraphHolder)
public:
  CGraphHolder() = default;
  CGraphHolder(const CGraphHolder &) = delete;
  CGraphHolder &operator=(const CGraphHolder &) = delete;
  ~CGraphHolder();

  FLOAT gh_fValue = 0.0f;
  CGraph *gh_pgrGraph = nullptr; // owned
};

// One constant value: the point's y (its x is not used).
class CValueGraph : public CGraph {
  MD_DECLARE_CLASS(CValueGraph)
public:
  CValueGraph() = default;
  explicit CValueGraph(FLOAT fValue) { vg_cpControlPoint.cp_vPos.y = fValue; }

  FLOAT GetValue(FLOAT fX) override;
  CControlPoint *GetControlPoint(INDEX iPoint) override { return iPoint == 0 ? &vg_cpControlPoint : nullptr; }
  INDEX GetControlPointCount() override { return 1; }
  BOOL HasSingleValue() override { return TRUE; }
  void ApplySingleValue() override;
  void UpdateSingleValue() override;
  CString GetDisplayName() override;
  void CopyFrom(const CGraph &gr) override;
  CGraph *Clone() override;

  CControlPoint vg_cpControlPoint;
};
