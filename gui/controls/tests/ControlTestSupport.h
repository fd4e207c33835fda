#pragma once
// What the control tests share: the GUI started on an offscreen window with the baked test font, the whole
// tree painted into the canvas for read-back, a data source over one typed value, and the count of
// code-guard reports.

#include "core/base/Ident.h"
#include "core/meta/DataType.h"
#include "core/testing/LogWatch.h"
#include "gui/core/DataSource.h"
#include "gui/core/GuiNode.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <memory>

// One object: the value of the named type at the address, or nothing while the address is null.
class CValueSource : public CDataSource {
public:
  const char *vs_strType = nullptr;
  void *vs_pValue = nullptr;

  CValueSource() = default;
  CValueSource(const char *strType, void *pValue) : vs_strType(strType), vs_pValue(pValue) {}
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX i) override;
};

// Counts the code-guard reports made while it lives; every call site may report once more.
class CGuardCount {
public:
  CGuardCount();
  int Count() const { return gc_lw.CountContaining("Code guard was activated"); }

private:
  CLogWatch gc_lw;
};

inline constexpr COLOR PAPER = 0xFF204060;

// A control of the kind in the toolkit's creation order, under the parent (the root for null); null when
// the kind makes no control.
CBaseControl *ctMakeControl(const char *strKind, CGuiNode *pgnParent, const Box2l &box, const char *strIdent);

class CScriptEditControl;

class CControlTest : public CGuiTestFixture {
protected:
  // The GUI on a window of the size; the canvas is cleared to black.
  void StartGui(PIX pixWidth, PIX pixHeight);
  void TearDown() override;
  // A control of the kind in the toolkit's creation order, under the parent (the root for null); null when
  // the kind makes no control.
  static CBaseControl *MakeControl(const char *strKind, CGuiNode *pgnParent, const Box2l &box, const char *strIdent) {
    return ctMakeControl(strKind, pgnParent, box, strIdent);
  }
  // "Icons.tex", 8 x 8 texels: rows 0 to 3 red in columns 0 to 3 and blue in 4 to 7, rows 4 to 7 white;
  // registered whole as "Icon.Sheet" and its blue quarter as "Icon.Blue".
  void MakeIconSheet();
  // Lays the tree out, fills the canvas with PAPER and paints the root into it. the root into the canvas.
  void PaintAll();
  // The pixels of the box (canvas coordinates, right and bottom exclusive) that have the colour.
  INDEX CountPixels(const Box2l &box, COLOR col) const;
  // A script edit control of 250 x 20 at the root's corner, in the test font and holding the focus.
  CScriptEditControl *MakeFocusedScriptEdit();
  // A key going down with the text it types, then up, each through the main window's messages.
  void KeyStroke(INDEX iScan, const char *strText);

  std::unique_ptr<CTestFont> ct_ptf;
};
