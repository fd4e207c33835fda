#pragma once
// The splitter ("Node.Splitter"): the thin bar between two panes that the user drags to share the parent's
// space between them. The bar sits at a ratio of the parent's logical width (GND_HORIZONTAL: panes side by
// side, a vertical bar) or height (GND_VERTICAL: panes one above the other, a horizontal bar); the panes are
// its siblings, tied to its sides by target coordinates:
//
//   ISplitterNode *pisn = guiCreateSplitter(pgnHost, 0.3f, GND_HORIZONTAL, IDENT("Ident.PreferencesSplitter"));
//   ISplitterNode::RestoreRatio(pisn);
//   CGNodeRect rcLeft(CGNCFixed(4), CGNCFixed(4), CGNCTarget(pisn->GetNode(), GNS_LEFT, 0), CGNCGlued(4));
//
// Every step of a drag stores the ratio in the GUI's preserved data under the splitter's persistent
// identifier, so that a splitter of the same identifier made later restores it. A drag stops where the bar
// still lies wholly inside the parent, so that it can always be grabbed again. A parent without extent along
// the axis gives no ratio: the drag then changes and stores nothing.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/Profiles.h"

class CSplitterNode : public CGuiNode {
  MD_DECLARE_CLASS(CSplitterNode)
public:
  FLOAT sn_fRatio = 0.5f;
  GNodeDirection sn_gndDirection = GND_VERTICAL;
  BOOL sn_bPreserveData = TRUE; // kept for stored layouts; storing depends only on the identifier

  // The bar at the ratio of the parent with the cursor of its direction.
  void LayOut();
  // Keeps sn_fRatio in the preserved data under the persistent identifier.
  void StoreRatio();
  void RestoreRatio();

  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;

private:
  BOOL IsDragging();
  BOOL DragTo(const Vector2l &vMouse);
};

// The stored ratio of one splitter, under its persistent identifier.
class CPersistentSplitterData : public CCustomData {
  MD_DECLARE_CLASS(CPersistentSplitterData)
public:
  FLOAT psd_fRatio = 0.5f;
};

// Each operation reports a null or foreign interface once per call site and then does nothing.
class ISplitterNode : public IGuiNode {
  MD_DECLARE_CLASS(ISplitterNode)
public:
  static void SetRatio(ISplitterNode *pisn, FLOAT fRatio);
  static void SetDirection(ISplitterNode *pisn, GNodeDirection gnd);
  // The stored ratio of the splitter's persistent identifier, when there is one and it is a finite number;
  // otherwise nothing changes and nothing is created. A ratio outside 0 to 1, which would put the bar outside
  // its parent and out of reach, is brought to the nearer end.
  static void RestoreRatio(ISplitterNode *pisn);
};

// A new splitter under the parent: direction first, then ratio. Null (reported once) when the kind is not
// registered or makes another class.
ISplitterNode *guiCreateSplitter(CGuiNode *pgnParent, FLOAT fRatio, GNodeDirection gnd, IDENT idIdentifier);
// Registers the kind "Node.Splitter" (the "SplitterNode" service does this at start).
void guiRegisterSplitterNodeKind();
