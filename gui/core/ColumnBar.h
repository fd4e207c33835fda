#pragma once
// The column bar: a header strip on one side of a node with columns whose widths are fractions of the strip,
// each headed by a label control with the column's caption (when the controls' layer is there to make one).
// A column's fraction changes by a drag displacement; the fractions are kept in the preserved node data under
// the bar's identifier, and every bar of that identifier picks them up when the change is announced, so bars
// of one identifier stay in step. Fractions never go below zero: a column dragged past its left edge keeps
// no width instead of a negative one.
//
// Each column ends in a narrow drag handle (an extender across the column's right edge); dragging it moves
// that edge and every later column. The bar scrolls with its node across itself: a bar at the top or bottom
// follows the node's horizontal scroll offset, one at the left or right its vertical one.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/resources/Handle.h"
#include "gui/core/Decorators.h"
#include "gui/core/Profiles.h"

class CColumnBarItem {
  MD_DECLARE_STRUCT(CColumnBarItem)
public:
  IDENT cbi_idIdent;
  FLOAT cbi_fSizeRatio = 0.0f; // the width as a fraction of the bar's client width, never below zero
  CString cbi_strCaption;
  IDENT cbi_idIcon; // stored only
  // The header's label control, a child of the bar; by handle, so that a label destroyed by someone else
  // is never touched.
  Handle<CGuiNode> cbi_hgnLabel;
  // The column's drag handle, a child of the bar; by handle for the same reason.
  Handle<CGuiNode> cbi_hgnExtender;
};

class CColumnPData {
  MD_DECLARE_STRUCT(CColumnPData)
public:
  IDENT cpd_idIdentifier;
  FLOAT cpd_fSizeRatio = 0.0f;
};

class CColumnBarPData : public CCustomData {
  MD_DECLARE_CLASS(CColumnBarPData)
public:
  CStaticStackArray<CColumnPData> cbpd_acpdColumns;
};

class CColumnBar : public CBaseDecorator {
  MD_DECLARE_CLASS(CColumnBar)
public:
  SLONG cb_slSize = 10;    // the strip's thickness in pixels
  GNodeSide cb_gns = GNS_TOP;
  CStaticStackArray<CColumnBarItem> cb_acbiItems;

  // Sets the strip's rectangle along the side, cb_slSize thick, and has the bar follow its node's scrolling
  // across the strip.
  void UpdatePlacement();
  // The column whose drag handle is the node; -1 for none.
  INDEX FindColumnOfHandle(CGuiObject *pgoHandle);
  // Places every header label and drag handle side by side, each its fraction of the bar's client width, and announces
  // "Event.ColumnsModified".
  void LayOutColumns();
  // The bar's client width: the width the ratios are fractions of.
  SLONG GetClientWidth();
  // Moves the right edge of a column by a displacement in pixels, then stores the ratios; FALSE (reported)
  // for a column that does not exist. Nothing changes on a bar without width.
  BOOL ResizeColumn(INDEX iColumn, SLONG slDelta);
  // Applies the stored ratios of the bar's identifier; TRUE when a ratio changed.
  BOOL LoadColumns();
  // Writes every column's ratio under the bar's identifier and announces the change.
  void StoreColumns();

  INDEX HandleMessage(IDENT idMessage) override;
  void AdjustParentClientBox(Box2l &boxParentClient) override;
  Vector2l CalculateLogicalSize(const Box2l &boxClient) override;
  BOOL OnPaint(CDrawPort *pdp) override;
};

class IColumnBar : public IBaseDecorator {
  MD_DECLARE_CLASS(IColumnBar)
public:
  static IColumnBar *Attach(IGuiNode *piParent, GNodeSide gns, SLONG slSize, IDENT idIdentifier);
  static IColumnBar *Find(IGuiNode *piParent, IDENT idIdentifier);
  static void SetSide(IColumnBar *pi, GNodeSide gns);
  static void SetSize(IColumnBar *pi, SLONG slSize);
  static void AddItem(IColumnBar *pi, const CString &strCaption, IDENT idIcon, FLOAT fRatio, IDENT idIdent);
  static INDEX GetItemCount(IColumnBar *pi);
  static INDEX FindItem(IColumnBar *pi, IDENT idIdent);
  // trunc(total width x the column's ratio); 0 (reported) for an absent column.
  static SLONG GetColumnWidth(IColumnBar *pi, IDENT idIdent, SLONG slTotal);
  static FLOAT GetTotalRatio(IColumnBar *pi);
  static void GetColumnIdents(IColumnBar *pi, CStaticStackArray<IDENT> &aidOut);
  static void LoadColumns(IColumnBar *pi);
};

// Registers the kind "Decorator.ColumnBar" (the "ColumnBar" service does this at start).
void guiRegisterColumnBar();
