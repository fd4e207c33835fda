#include "gui/core/LayoutQueues.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Service.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"

#include <algorithm>
#include <unordered_map>

MD_MODULE("EngineGui");

void guiStartNodeQueues();
void guiStopNodeQueues();
SVC_DECLARE_SERVICE(GNodeMisc, EngineGUI, 1, 100, SST_AUTOMATIC, guiStartNodeQueues, guiStopNodeQueues);

namespace {

// A queue's storage starts small and doubles as it fills: a GUI start queues a handful of nodes, a large
// layout many thousands, and a first storage of the largest size cost every start a large block to clear.
constexpr INDEX QUEUE_FIRST_SIZE = 64;

struct CQueue {
  CStaticStackArray<CGuiNode *> q_agn;
  ULONG q_ulFlag;
};

CQueue &RepaintQueue() {
  static CQueue q{{}, GNF_QUEUED_INV};
  return q;
}
CQueue &ResizeQueue() {
  static CQueue q{{}, GNF_QUEUED_RES};
  return q;
}
CQueue &ReorderQueue() {
  static CQueue q{{}, GNF_QUEUED_SRT};
  return q;
}

// One node of a layout run. A level is one more than the sum of the levels of the nodes that depend on it, so
// levels grow quickly where nodes share targets; they are kept in floating point, which orders such sums far
// beyond any integer's range, and capped so that a cycle cannot make them infinite.
struct CLayoutRecord {
  double lr_dLevel = 1.0;
  double lr_dPreviousLevel = 0.0;
  CGuiNode *lr_pgn = nullptr;
  CStaticStackArray<INDEX> lr_aiDependencies;
};

struct CLayoutRun {
  CStaticStackArray<CGuiNode *> lr_agnPending;
  CStaticStackArray<CLayoutRecord> lr_alr;
  std::unordered_map<CGuiNode *, INDEX> lr_mapRecords;
};

BOOL g_bLayoutBusy = FALSE;

// Clears the busy flag on every way out of a run.
class CLayoutBusy {
public:
  CLayoutBusy() { g_bLayoutBusy = TRUE; }
  ~CLayoutBusy() { g_bLayoutBusy = FALSE; }
  CLayoutBusy(const CLayoutBusy &) = delete;
  CLayoutBusy &operator=(const CLayoutBusy &) = delete;
};

BOOL IsLive(CGuiNode *pgn) {
  return !CGuiObject::IsTerminating(pgn);
}

BOOL HasFlag(CGuiNode *pgn, ULONG ulFlag) {
  return (pgn->gn_pgnp->gnp_ulFlags & ulFlag) != 0;
}

void Enqueue(CQueue &q, CGuiNode *pgn) {
  if (!IsLive(pgn) || HasFlag(pgn, q.q_ulFlag)) return;
  if (q.q_agn.Count() == q.q_agn.ssa_ctAllocated) {
    q.q_agn.Resize(q.q_agn.ssa_ctAllocated < QUEUE_FIRST_SIZE ? QUEUE_FIRST_SIZE : q.q_agn.ssa_ctAllocated * 2);
  }
  q.q_agn.Push(pgn);
  pgn->gn_pgnp->gnp_ulFlags |= q.q_ulFlag;
}

// The common frame of emptying a queue: the queue's contents move to a local list, the flags are cleared,
// the nodes processed in queue order; the storage goes back to the queue when nothing was queued meanwhile.
template <class FProcess> void EmptyQueue(CQueue &q, FProcess fProcess) {
  if (q.q_agn.Count() == 0) return;
  CStaticStackArray<CGuiNode *> agnTaken(std::move(q.q_agn));
  for (CGuiNode *pgn : agnTaken) {
    pgn->gn_pgnp->gnp_ulFlags &= ~q.q_ulFlag;
  }
  fProcess(agnTaken);
  if (q.q_agn.Count() == 0) {
    agnTaken.ssa_ctUsed = 0;
    q.q_agn = std::move(agnTaken);
  }
}

BOOL BoxesAllInvalid(CGuiNode *pgn) {
  const CGNodePrivate &gnp = *pgn->gn_pgnp;
  return gnp.gnp_boxAbsolute == GN_INVALID_BOX && gnp.gnp_boxClient == GN_INVALID_BOX &&
         gnp.gnp_vLogicalSize == GN_INVALID_VECTOR;
}

BOOL BoxesInvalid(CGuiNode *pgn) {
  const CGNodePrivate &gnp = *pgn->gn_pgnp;
  return gnp.gnp_boxAbsolute == GN_INVALID_BOX || gnp.gnp_boxClient == GN_INVALID_BOX ||
         gnp.gnp_vLogicalSize == GN_INVALID_VECTOR;
}

void InvalidateBoxes(CGuiNode *pgn) {
  if (BoxesAllInvalid(pgn)) return;
  CGNodePrivate &gnp = *pgn->gn_pgnp;
  gnp.gnp_boxAbsolute = GN_INVALID_BOX;
  gnp.gnp_boxClient = GN_INVALID_BOX;
  gnp.gnp_vLogicalSize = GN_INVALID_VECTOR;
  for (CGuiNode *pgnChild : gnp.gnp_cgnChildNodes) {
    if (!HasFlag(pgnChild, GNF_HIDDEN)) InvalidateBoxes(pgnChild);
  }
}

// Adds a record for a node unless it is terminated, hidden or recorded already.
BOOL AddRecord(CLayoutRun &run, CGuiNode *pgn) {
  if (!IsLive(pgn) || HasFlag(pgn, GNF_HIDDEN | GNF_HIDDENBP)) return FALSE;
  if (run.lr_mapRecords.count(pgn) != 0) return FALSE;
  run.lr_mapRecords[pgn] = run.lr_alr.Count();
  CLayoutRecord lr;
  lr.lr_pgn = pgn;
  run.lr_alr.Push(lr);
  return TRUE;
}

void GatherCoordinateTargets(CGuiNode *pgn, CStaticStackArray<CGuiNode *> &agn) {
  const CGNodeRect &rc = pgn->gn_pgnp->gnp_rcRelative;
  for (INDEX iSide = 0; iSide < 4; iSide++) {
    CGNodeCoord *pgnc = rc.GetSide(iSide);
    if (pgnc == nullptr) {
      DBG_CODEGUARD_ONCE();
      continue;
    }
    pgnc->GatherDependencies(agn);
  }
}

void AddDependency(CLayoutRecord &lr, INDEX iRecord) {
  for (INDEX i : lr.lr_aiDependencies) {
    if (i == iRecord) return;
  }
  lr.lr_aiDependencies.Push(iRecord);
}

void GatherEdges(CLayoutRun &run) {
  for (INDEX iRecord = 0; iRecord < run.lr_alr.Count(); iRecord++) {
    CGuiNode *pgn = run.lr_alr[iRecord].lr_pgn;
    CStaticStackArray<CGuiNode *> agnTargets;
    if (pgn->gn_pgnp->gnp_pgnParent != nullptr) agnTargets.Push(pgn->gn_pgnp->gnp_pgnParent);
    GatherCoordinateTargets(pgn, agnTargets);
    for (CGuiNode *pgnTarget : agnTargets) {
      auto it = run.lr_mapRecords.find(pgnTarget);
      // A node that refers to its own box under construction does not wait for itself.
      if (it != run.lr_mapRecords.end() && it->second != iRecord) AddDependency(run.lr_alr[iRecord], it->second);
    }
  }
}

double CappedSum(double d1, double d2) {
  constexpr double LEVEL_CAP = 1e300;
  const double d = d1 + d2;
  return d > LEVEL_CAP ? LEVEL_CAP : d;
}

// Each node's level becomes one more than the sum of the levels of the nodes that depend on it, so the nodes
// depended on sort first. Without cycles a change travels at most one step per record, so the levels settle
// within as many passes as there are records; when they have not settled by then the dependencies form a
// cycle, which has no order: it is reported once and the nodes are laid out in the order the levels reached.
void PropagateLevels(CLayoutRun &run) {
  const INDEX ctRecords = run.lr_alr.Count();
  for (INDEX iPass = 0;; iPass++) {
    if (iPass > ctRecords + 1) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    BOOL bChanged = FALSE;
    for (CLayoutRecord &lr : run.lr_alr) {
      if (lr.lr_dLevel == lr.lr_dPreviousLevel) continue;
      const double dDifference = lr.lr_dLevel - lr.lr_dPreviousLevel;
      for (INDEX iDependency : lr.lr_aiDependencies) {
        CLayoutRecord &lrDependency = run.lr_alr[iDependency];
        lrDependency.lr_dLevel = CappedSum(lrDependency.lr_dLevel, dDifference);
      }
      lr.lr_dPreviousLevel = lr.lr_dLevel;
      bChanged = TRUE;
    }
    if (!bChanged) return;
  }
}

CStaticStackArray<CGuiNode *> NodesByLevel(CLayoutRun &run) {
  CStaticStackArray<INDEX> aiOrder;
  for (INDEX i = 0; i < run.lr_alr.Count(); i++) aiOrder.Push(i);
  std::stable_sort(aiOrder.begin(), aiOrder.end(),
                   [&run](INDEX i1, INDEX i2) { return run.lr_alr[i1].lr_dLevel > run.lr_alr[i2].lr_dLevel; });
  CStaticStackArray<CGuiNode *> agn;
  for (INDEX i : aiOrder) agn.Push(run.lr_alr[i].lr_pgn);
  return agn;
}

void ComputeNode(CGuiNode *pgn) {
  CGNodePrivate &gnp = *pgn->gn_pgnp;
  Box2l boxAbsolute = pgn->CalculateBox();
  // A box that cannot be calculated (a side of the rectangle is missing, reported where that was found) lays
  // out as an empty box at the origin: the sentinel's corners are far apart, and its extent overflows.
  if (boxAbsolute == GN_INVALID_BOX) boxAbsolute = Box2l{0, 0, 0, 0};
  Box2l boxClient = {0, 0, boxAbsolute.GetWidth(), boxAbsolute.GetHeight()};
  const Vector2l vKeptOffset = gnp.gnp_vPhysicalOffset;
  gnp.gnp_vPhysicalOffset = GN_INVALID_VECTOR;
  for (INDEX i = 0; i < gnp.gnp_cgnChildNodes.Count(); i++) {
    CGuiNode *pgnChild = gnp.gnp_cgnChildNodes[i];
    if (!HasFlag(pgnChild, GNF_HIDDEN)) pgnChild->AdjustParentClientBox(boxClient);
  }
  const Vector2l vLogical = guiCalculateLogicalSize(pgn, boxClient);
  const Vector2l vOffset = pgn->ClampPhysicalOffset(boxClient, vLogical, vKeptOffset);
  gnp.gnp_boxAbsolute = boxAbsolute;
  gnp.gnp_boxClient = boxClient;
  gnp.gnp_vLogicalSize = vLogical;
  gnp.gnp_vPhysicalOffset = vOffset;
}

// Orders the recorded nodes and computes the invalid ones; returns them in layout order.
CStaticStackArray<CGuiNode *> LayOut(CLayoutRun &run) {
  GatherEdges(run);
  PropagateLevels(run);
  CStaticStackArray<CGuiNode *> agn = NodesByLevel(run);
  for (CGuiNode *pgn : agn) {
    if (BoxesInvalid(pgn)) ComputeNode(pgn);
  }
  return agn;
}

Box2l MovedBox(const Box2l &box, const Vector2l &v) {
  return {box.x0 + v.x, box.y0 + v.y, box.x1 + v.x, box.y1 + v.y};
}

BOOL BoxHolds(const Box2l &box, const Vector2l &v) {
  return box.x0 <= v.x && v.x <= box.x1 && box.y0 <= v.y && v.y <= box.y1;
}

void NodesUnderPoint(CGuiNode *pgn, CStaticStackArray<CGuiNode *> &agn, const Vector2l &vPoint) {
  if (!BoxHolds(guiGetNodeScreenBox(pgn), vPoint)) return;
  agn.Push(pgn);
  CDynamicContainer<CGuiNode> &cgn = pgn->gn_pgnp->gnp_cgnChildNodes;
  for (INDEX i = cgn.Count() - 1; i >= 0; i--) {
    CGuiNode *pgnChild = cgn[i];
    if (HasFlag(pgnChild, GNF_HIDDEN) || !IsLive(pgnChild)) continue;
    NodesUnderPoint(pgnChild, agn, vPoint);
  }
}

} // namespace

// Nothing to set up: the queues take storage as nodes come.
void guiStartNodeQueues() {}

void guiStopNodeQueues() {
  for (CQueue *pq : {&RepaintQueue(), &ResizeQueue(), &ReorderQueue()}) {
    for (CGuiNode *pgn : pq->q_agn) {
      pgn->gn_pgnp->gnp_ulFlags &= ~pq->q_ulFlag;
    }
    pq->q_agn.Clear();
  }
}

void guiQueueRepaint(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  Enqueue(RepaintQueue(), pgn);
}

void guiQueueResize(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (!IsLive(pgn)) return;
  Enqueue(ResizeQueue(), pgn);
  InvalidateBoxes(pgn);
}

void guiQueueReorder(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  Enqueue(ReorderQueue(), pgn);
}

INDEX guiGetQueuedRepaintCount() {
  return RepaintQueue().q_agn.Count();
}
INDEX guiGetQueuedResizeCount() {
  return ResizeQueue().q_agn.Count();
}
INDEX guiGetQueuedReorderCount() {
  return ReorderQueue().q_agn.Count();
}

void guiProcessInvalidations() {
  EmptyQueue(RepaintQueue(), [](CStaticStackArray<CGuiNode *> &agn) {
    for (CGuiNode *pgn : agn) {
      if (!IsLive(pgn)) continue;
      for (CGuiNode *pgnAt = pgn; pgnAt != nullptr; pgnAt = pgnAt->gn_pgnp->gnp_pgnParent) {
        if (guiSendMessage(pgnAt, IDENT("Message.Invalidate")) != 0) break;
      }
    }
  });
}

void guiProcessReorderQueue() {
  EmptyQueue(ReorderQueue(), [](CStaticStackArray<CGuiNode *> &agn) {
    for (CGuiNode *pgn : agn) {
      CDynamicContainer<CGuiNode> &cgn = pgn->gn_pgnp->gnp_cgnChildNodes;
      const INDEX ct = cgn.Count();
      struct CKeyed {
        SQUAD k_sqKey;
        CGuiNode *k_pgn;
      };
      CStaticStackArray<CKeyed> ak;
      for (INDEX i = 0; i < ct; i++) {
        // The (count - index) term keeps the present order among equal priorities.
        ak.Push({SQUAD(guiBoostNodePriority(cgn[i])) + SQUAD(ct - i), cgn[i]});
      }
      std::stable_sort(ak.begin(), ak.end(), [](const CKeyed &k1, const CKeyed &k2) { return k1.k_sqKey > k2.k_sqKey; });
      // A priority handler may have changed the list; only a list of the same children is rewritten.
      if (cgn.Count() != ct) continue;
      for (INDEX i = 0; i < ct; i++) cgn[i] = ak[i].k_pgn;
      for (INDEX i = 0; i < ct; i++) guiSendMessage(ak[i].k_pgn, IDENT("Message.UpdateOrder"));
    }
  });
}

void guiProcessResizeQueue() {
  if (g_bLayoutBusy) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CLayoutBusy lb;
  CLayoutRun run;
  EmptyQueue(ResizeQueue(), [&run](CStaticStackArray<CGuiNode *> &agn) {
    for (CGuiNode *pgn : agn) run.lr_agnPending.Push(pgn);
  });
  for (INDEX i = 0; i < run.lr_agnPending.Count(); i++) {
    CGuiNode *pgn = run.lr_agnPending[i];
    if (!AddRecord(run, pgn)) continue;
    for (CGuiNode *pgnChild : pgn->gn_pgnp->gnp_cgnChildNodes) {
      if (!HasFlag(pgnChild, GNF_HIDDEN)) run.lr_agnPending.Push(pgnChild);
    }
  }
  const CStaticStackArray<CGuiNode *> agnOrder = LayOut(run);
  for (CGuiNode *pgn : agnOrder) {
    pgn->OnResized();
    guiSendEvent(pgn, IDENT("Event.Resized"));
  }
}

void guiRecalculateNode(CGuiNode *pgn) {
  if (pgn == nullptr || g_bLayoutBusy) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CLayoutBusy lb;
  CLayoutRun run;
  run.lr_agnPending.Push(pgn);
  for (INDEX i = 0; i < run.lr_agnPending.Count(); i++) {
    CGuiNode *pgnAt = run.lr_agnPending[i];
    if (!AddRecord(run, pgnAt)) continue;
    if (pgnAt->gn_pgnp->gnp_pgnParent != nullptr) run.lr_agnPending.Push(pgnAt->gn_pgnp->gnp_pgnParent);
    GatherCoordinateTargets(pgnAt, run.lr_agnPending);
  }
  if (run.lr_alr.Count() == 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  LayOut(run);
}

void guiRemoveNodeFromQueues(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (CQueue *pq : {&RepaintQueue(), &ResizeQueue(), &ReorderQueue()}) {
    if (!HasFlag(pgn, pq->q_ulFlag)) continue;
    CStaticStackArray<CGuiNode *> &agn = pq->q_agn;
    for (INDEX i = agn.Count() - 1; i >= 0; i--) {
      if (agn[i] != pgn) continue;
      agn[i] = agn[agn.Count() - 1];
      agn.ssa_ctUsed--;
      break;
    }
    pgn->gn_pgnp->gnp_ulFlags &= ~pq->q_ulFlag;
  }
}

Box2l guiCalculateRect(CGuiNode *pgn, const CGNodeRect &rc, const Box2l &boxParentAbsolute,
                       const Box2l &boxParentClient, const Vector2l &vParentLogical) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return GN_INVALID_BOX;
  }
  if (!rc.IsComplete()) {
    DBG_CODEGUARD_ONCE();
    return GN_INVALID_BOX;
  }
  Box2l box = GN_INVALID_BOX;
  for (INDEX iSide = 0; iSide < 4; iSide++) {
    rc.GetSide(iSide)->Calculate(pgn, box, GNodeSide(iSide), boxParentAbsolute, boxParentClient, vParentLogical);
  }
  return box;
}

Vector2l guiCalculateLogicalSizeFromChildren(CGuiNode *pgn, const Box2l &boxClient) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return GN_INVALID_VECTOR;
  }
  SQUAD sqMinX = 0, sqMinY = 0, sqMaxX = boxClient.GetWidth(), sqMaxY = boxClient.GetHeight();
  for (CGuiNode *pgnChild : pgn->gn_pgnp->gnp_cgnChildNodes) {
    if (HasFlag(pgnChild, GNF_HIDDEN)) continue;
    const CGNodeRect &rc = pgnChild->gn_pgnp->gnp_rcRelative;
    SLONG asl[4];
    for (INDEX iSide = 0; iSide < 4; iSide++) {
      const CGNodeCoord *pgnc = rc.GetSide(iSide);
      asl[iSide] = pgnc != nullptr ? pgnc->GetFixedValue() : GNC_NO_FIXED_VALUE;
    }
    if (asl[GNS_LEFT] != GNC_NO_FIXED_VALUE) sqMinX = std::min<SQUAD>(sqMinX, asl[GNS_LEFT]);
    if (asl[GNS_TOP] != GNC_NO_FIXED_VALUE) sqMinY = std::min<SQUAD>(sqMinY, asl[GNS_TOP]);
    if (asl[GNS_RIGHT] != GNC_NO_FIXED_VALUE) sqMaxX = std::max<SQUAD>(sqMaxX, asl[GNS_RIGHT]);
    if (asl[GNS_BOTTOM] != GNC_NO_FIXED_VALUE) sqMaxY = std::max<SQUAD>(sqMaxY, asl[GNS_BOTTOM]);
  }
  return {SLONG(sqMaxX - sqMinX), SLONG(sqMaxY - sqMinY)};
}

Box2l guiGetNodeScreenBox(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return GN_INVALID_BOX;
  }
  const Box2l box = guiGetAbsoluteBox(pgn);
  // The node's own origin in root coordinates: where its box's corner lands.
  const Vector2l vOrigin = guiLocalToRoot(pgn, {0, 0});
  return MovedBox(box, vOrigin - box.GetMin());
}

Box2l guiGetNodeScreenClientBox(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return GN_INVALID_BOX;
  }
  const Box2l box = guiGetNodeScreenBox(pgn);
  const Box2l boxClient = guiGetClientBox(pgn);
  const SLONG slX = box.x0 + boxClient.x0, slY = box.y0 + boxClient.y0;
  return {slX, slY, slX + boxClient.GetWidth(), slY + boxClient.GetHeight()};
}

void guiGetNodesUnderPoint(CStaticStackArray<CGuiNode *> &agn, const Vector2l &vPoint) {
  CGuiNode *pgnRoot = guiFindRootNode();
  if (pgnRoot == nullptr || !IsLive(pgnRoot)) return;
  NodesUnderPoint(pgnRoot, agn, vPoint);
}

BOOL guiIsDescendantOf(CGuiNode *pgn, CGuiNode *pgnAncestor, BOOL bRecursive) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  for (CGuiNode *pgnAt = pgn->gn_pgnp->gnp_pgnParent; pgnAt != nullptr; pgnAt = pgnAt->gn_pgnp->gnp_pgnParent) {
    if (pgnAt == pgnAncestor) return TRUE;
    if (!bRecursive) return FALSE;
  }
  return FALSE;
}
