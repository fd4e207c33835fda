#pragma once
// Lazy layout. A node whose size may have changed, whose children must be re-sorted or whose pixels must be
// redrawn goes on a queue; the GUI step and the window layer empty the queues in the order resize, reorder,
// repaint. The resize run lays out every visible descendant of a queued node, each after the nodes its
// coordinates read (its parent, the targets of its sides); a box read while still invalid is computed at once.
//
// Coordinates whose targets form a cycle have no order: the run reports the cycle once, stops ordering and
// lays the nodes out anyway.

#include "core/base/Box.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Vector.h"

class CGuiNode;
class CGNodeRect;

// A null node is reported; a terminated node is ignored. A node is on each queue at most once.
void guiQueueRepaint(CGuiNode *pgn);
// Also invalidates the node's boxes and those of its visible subtree, queued before or not.
void guiQueueResize(CGuiNode *pgn);
void guiQueueReorder(CGuiNode *pgn);

// Empty one queue; nodes queued meanwhile wait for the next run.
void guiProcessResizeQueue();
void guiProcessReorderQueue();
void guiProcessInvalidations();

// Computes the boxes of one node, and of the nodes it depends on, now; no OnResized follows.
void guiRecalculateNode(CGuiNode *pgn);
void guiRemoveNodeFromQueues(CGuiNode *pgn);

// The box that a rectangle gives inside a parent; the invalid box for a null node or a missing side.
Box2l guiCalculateRect(CGuiNode *pgn, const CGNodeRect &rc, const Box2l &boxParentAbsolute,
                       const Box2l &boxParentClient, const Vector2l &vParentLogical);
// The size needed to show every visible child by the fixed values of its sides.
Vector2l guiCalculateLogicalSizeFromChildren(CGuiNode *pgn, const Box2l &boxClient);

// The node's box in root (window) coordinates, and its client box there.
Box2l guiGetNodeScreenBox(CGuiNode *pgn);
Box2l guiGetNodeScreenClientBox(CGuiNode *pgn);
// Appends, from the root down, every node whose root box holds the point; children are searched from the
// last to the first, and only below a node that holds the point.
void guiGetNodesUnderPoint(CStaticStackArray<CGuiNode *> &agn, const Vector2l &vPoint);
BOOL guiIsDescendantOf(CGuiNode *pgn, CGuiNode *pgnAncestor, BOOL bRecursive);

// How many nodes wait on each queue (for tests and the GUI step's idle check).
INDEX guiGetQueuedRepaintCount();
INDEX guiGetQueuedResizeCount();
INDEX guiGetQueuedReorderCount();

// The service that owns the queues' storage.
void guiStartNodeQueues();
void guiStopNodeQueues();
