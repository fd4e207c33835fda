/*
 * Computes the sides of a node's box from coordinate objects: a fixed value, a distance from the
 * parent's far edge, a share of the parent, a preferred size, a side of another node, a place in a
 * row of siblings, or whatever a linked coordinate gives. Calculate writes one side of the box and
 * may read sides written earlier, so left and top go before right and bottom. Move shifts the
 * stored parameters, not the box. Sums are made in a wider type and clamped to SLONG. Size hints
 * and named values come through hooks that must be installed first.
 */
#include "gui/core/NodeCoordinates.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"

#include <cmath>

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(GNodeSide)
  MD_VALUE(GNS_LEFT)
  MD_VALUE(GNS_TOP)
  MD_VALUE(GNS_RIGHT)
  MD_VALUE(GNS_BOTTOM)
MD_END_ENUM();

MD_BEGIN_ENUM(GNodeDirection)
  MD_VALUE(GND_HORIZONTAL)
  MD_VALUE(GND_VERTICAL)
MD_END_ENUM();

MD_BEGIN_ENUM(GNodeCoordMode)
  MD_VALUE(GNCM_LOGICAL)
  MD_VALUE(GNCM_CLIENT)
  MD_VALUE(GNCM_ABSOLUTE)
MD_END_ENUM();

MD_BEGIN_CLASS(CGNodeCoord, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CGNCFixed, CGNodeCoord, 1, MDO_CREATABLE)
  MD_MEMBER(gncf_slCoord, "1").Type("SLONG")
MD_END_CLASS();

MD_BEGIN_CLASS(CGNCGlued, CGNodeCoord, 1, MDO_CREATABLE)
  MD_MEMBER(gncg_slGlueOffset, "1").Type("SLONG")
MD_END_CLASS();

MD_BEGIN_CLASS(CGNCRatio, CGNodeCoord, 2, MDO_CREATABLE)
  MD_MEMBER(gncr_fRatio, "1")
  MD_MEMBER(gncr_slOffset, "2").Type("SLONG")
  MD_MEMBER(gncr_gncmMode, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(CGNCAuto, CGNodeCoord, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CGNCTarget, CGNodeCoord, 1, MDO_CREATABLE)
  MD_MEMBER(gnct_hgnTarget, "1")
  MD_MEMBER(gnct_gnsSide, "2")
  MD_MEMBER(gnct_slOffset, "3").Type("SLONG")
  MD_MEMBER(gnct_idOffset, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(CGNCComposed, CGNodeCoord, 1, MDO_CREATABLE)
  MD_MEMBER(gncc_slOffset, "1").Type("SLONG")
MD_END_CLASS();

MD_BEGIN_CLASS(CGNCLinked, CGNodeCoord, 1, MDO_CREATABLE)
  MD_MEMBER(gncl_pgncLink, "1")
  MD_MEMBER(gncl_hgnOwner, "2")
  MD_MEMBER(gncl_gnsSide, "3")
MD_END_CLASS();

namespace {

// Without a size hint reader CGNCComposed finds no row and leaves the box as it was; without the
// value hooks a named value reads as 0 and an error is logged.
FGetNodeSizeHint g_pfGetSizeHint = nullptr;
FGetNamedValue g_pfGetNamedValue = nullptr;
FSetNamedValue g_pfSetNamedValue = nullptr;

// Sums of coordinates may leave the SLONG range when a parent's box is still invalid (its sides are the
// extreme values): the result saturates instead of wrapping.
SLONG ClampToSLONG(double d) {
  // NaN would pass both range checks below, and converting it to an integer is undefined, so it is
  // caught first.
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return SLONG(0x7FFFFFFF);
  if (d <= -2147483648.0) return SLONG(0x80000000);
  return SLONG(d); // toward zero
}
SLONG ClampToSLONG(SQUAD sq) {
  if (sq > SQUAD(0x7FFFFFFF)) return SLONG(0x7FFFFFFF);
  // Widened before the negation: the literal is unsigned in 32 bits, where negating it would give
  // +2147483648 as the lower limit.
  if (sq < -SQUAD(0x80000000)) return SLONG(0x80000000);
  return SLONG(sq);
}

bool IsHorizontal(GNodeSide gns) {
  return gns == GNS_LEFT || gns == GNS_RIGHT;
}

// Each side is widened before the subtraction: a box from -2000000000 to 2000000000 has an extent
// of 4000000000, which no SLONG holds.
SQUAD AxisExtent(const Box2l &box, GNodeSide gns) {
  return IsHorizontal(gns) ? SQUAD(box.x1) - SQUAD(box.x0) : SQUAD(box.y1) - SQUAD(box.y0);
}
SQUAD AxisValue(const Vector2l &v, GNodeSide gns) {
  return IsHorizontal(gns) ? SQUAD(v.x) : SQUAD(v.y);
}

// Copies through CopyFrom, so a field added to a coordinate class must be added there too or
// clones lose it. The new object belongs to the caller.
template <class T> CGNodeCoord *CloneOf(const T &gnc) {
  T *pgnc = memNew<T>();
  pgnc->CopyFrom(gnc);
  return pgnc;
}

// The coordinate to copy from when it is of the class; a coordinate of another class is a broken expectation.
template <class T> const T *SameClass(const CGNodeCoord &gnc) {
  const T *p = dynamic_cast<const T *>(&gnc);
  if (p == nullptr) DBG_CODEGUARD_ONCE();
  return p;
}

// A live node of a handle: a terminated node is as good as gone for the layout.
CGuiNode *LiveNode(const Handle<CGuiNode> &hgn) {
  CGuiNode *pgn = hgn.Get();
  if (pgn == nullptr || CGuiObject::IsTerminating(pgn)) return nullptr;
  return pgn;
}

// Links may form a loop (a link to itself, two links to each other): forwarding stops at this depth.
constexpr INDEX MAX_LINK_DEPTH = 32;
// Counted per thread and shared by the forwarding methods of all links: 32 nested links are
// followed and the 33rd is refused.
thread_local INDEX g_ctLinkDepth = 0;

// Holds one level for the length of a scope, so that early returns give it back too.
class CLinkDepth {
public:
  CLinkDepth() { g_ctLinkDepth++; }
  ~CLinkDepth() { g_ctLinkDepth--; }
  CLinkDepth(const CLinkDepth &) = delete;
  CLinkDepth &operator=(const CLinkDepth &) = delete;
  bool TooDeep() const { return g_ctLinkDepth > MAX_LINK_DEPTH; }
};

} // namespace

// The pointer leads into the caller's box and lives no longer than it. An index outside the four
// sides gives null, which the Calculate methods take as nothing to write.
SLONG *gncBoxSide(Box2l &box, INDEX iSide) {
  switch (iSide) {
  case GNS_LEFT: return &box.x0;
  case GNS_TOP: return &box.y0;
  case GNS_RIGHT: return &box.x1;
  case GNS_BOTTOM: return &box.y1;
  default: return nullptr;
  }
}

// gncBoxSide needs a writable box, so the value is read from a copy; an unknown side reads as 0.
SLONG gncBoxSideValue(const Box2l &box, INDEX iSide) {
  Box2l boxCopy = box;
  const SLONG *psl = gncBoxSide(boxCopy, iSide);
  return psl != nullptr ? *psl : 0;
}

FGetNodeSizeHint gncSetSizeHintReader(FGetNodeSizeHint pfReader) {
  const FGetNodeSizeHint pfOld = g_pfGetSizeHint;
  g_pfGetSizeHint = pfReader;
  return pfOld;
}

void gncSetNamedValueHooks(FGetNamedValue pfGet, FSetNamedValue pfSet) {
  g_pfGetNamedValue = pfGet;
  g_pfSetNamedValue = pfSet;
}

// A missing hook and a hook that does not know the name end alike, with an error in the log and 0,
// so the layout goes on with a zero offset.
FLOAT gncGetNamedValue(IDENT id) {
  FLOAT f = 0.0f;
  if (g_pfGetNamedValue != nullptr && g_pfGetNamedValue(id, f)) return f;
  conError("ERROR: Unregistered value '%1'\n", id);
  return 0.0f;
}

void gncSetNamedValue(IDENT id, FLOAT fValue) {
  if (g_pfSetNamedValue == nullptr) {
    conError("ERROR: Unregistered value '%1'\n", id);
    return;
  }
  g_pfSetNamedValue(id, fValue);
}

// Fixed.

void CGNCFixed::CopyFrom(const CGNodeCoord &gnc) {
  if (const CGNCFixed *p = SameClass<CGNCFixed>(gnc)) gncf_slCoord = p->gncf_slCoord;
}
CGNodeCoord *CGNCFixed::Clone() const {
  return CloneOf(*this);
}
void CGNCFixed::Calculate(CGuiNode *, Box2l &box, GNodeSide gns, const Box2l &, const Box2l &, const Vector2l &) {
  if (SLONG *psl = gncBoxSide(box, gns)) *psl = gncf_slCoord;
}
void CGNCFixed::Move(SLONG slDelta, SLONG, SLONG, SLONG, GNodeSide, BOOL) {
  // Added in the wide type and then clamped: 2147483600 moved by 100 stops at 2147483647.
  gncf_slCoord = ClampToSLONG(SQUAD(gncf_slCoord) + slDelta);
}

// Glued.

void CGNCGlued::CopyFrom(const CGNodeCoord &gnc) {
  if (const CGNCGlued *p = SameClass<CGNCGlued>(gnc)) gncg_slGlueOffset = p->gncg_slGlueOffset;
}
CGNodeCoord *CGNCGlued::Clone() const {
  return CloneOf(*this);
}
void CGNCGlued::Calculate(CGuiNode *, Box2l &box, GNodeSide gns, const Box2l &, const Box2l &,
                          const Vector2l &vParentLogical) {
  // Measured back from the far edge of the parent's logical size: an extent of 300 and an offset
  // of 20 put the side at 280.
  if (SLONG *psl = gncBoxSide(box, gns)) *psl = ClampToSLONG(AxisValue(vParentLogical, gns) - gncg_slGlueOffset);
}
void CGNCGlued::Move(SLONG slDelta, SLONG, SLONG, SLONG, GNodeSide, BOOL) {
  // Calculate subtracts the offset, so the delta is subtracted here: moving by 5 turns 20 into 15,
  // and the side goes from 280 to 285.
  gncg_slGlueOffset = ClampToSLONG(SQUAD(gncg_slGlueOffset) - slDelta);
}

// Ratio.

void CGNCRatio::CopyFrom(const CGNodeCoord &gnc) {
  if (const CGNCRatio *p = SameClass<CGNCRatio>(gnc)) {
    gncr_fRatio = p->gncr_fRatio;
    gncr_slOffset = p->gncr_slOffset;
    gncr_gncmMode = p->gncr_gncmMode;
  }
}
CGNodeCoord *CGNCRatio::Clone() const {
  return CloneOf(*this);
}
void CGNCRatio::Calculate(CGuiNode *, Box2l &box, GNodeSide gns, const Box2l &boxParentAbsolute,
                          const Box2l &boxParentClient, const Vector2l &vParentLogical) {
  SLONG *psl = gncBoxSide(box, gns);
  if (psl == nullptr) return;
  // An unknown mode leaves both values at zero, and the side is then the bare offset.
  SQUAD sqReference = 0;
  double dSubtract = 0.0;
  switch (gncr_gncmMode) {
  case GNCM_LOGICAL: sqReference = AxisValue(vParentLogical, gns); break;
  case GNCM_CLIENT: sqReference = AxisExtent(boxParentClient, gns); break;
  case GNCM_ABSOLUTE:
    sqReference = AxisExtent(boxParentAbsolute, gns);
    // The share is taken of the absolute extent, then turned into a distance from the client box's
    // origin: a width of 200, a ratio of 0.5 and a client left of 10 give 100 - 10 = 90.
    dSubtract = IsHorizontal(gns) ? double(boxParentClient.x0) : double(boxParentClient.y0);
    break;
  default: break;
  }
  // Single precision, as the stored ratio is: 0.5 of 201 is 100.5, truncated to 100.
  const FLOAT fValue = FLOAT(sqReference) * gncr_fRatio + FLOAT(gncr_slOffset);
  *psl = ClampToSLONG(double(fValue) - dSubtract);
}
void CGNCRatio::Move(SLONG slDelta, SLONG, SLONG slLogicalExtent, SLONG, GNodeSide, BOOL) {
  // A content of no extent has no ratio to move: the division would give infinity or NaN, which then
  // poisons every later box of the node.
  if (slLogicalExtent == 0) return;
  // The delta becomes part of the ratio and the offset stays: in logical mode 0.5 of 200 moved by
  // 20 gives (100 + 20) / 200 = 0.6.
  gncr_fRatio = (FLOAT(slLogicalExtent) * gncr_fRatio + FLOAT(slDelta)) / FLOAT(slLogicalExtent);
}

// Auto.

void CGNCAuto::CopyFrom(const CGNodeCoord &gnc) {
  // There is no field to copy; the call remains for its report on a coordinate of another class.
  SameClass<CGNCAuto>(gnc);
}
CGNodeCoord *CGNCAuto::Clone() const {
  return CloneOf(*this);
}
void CGNCAuto::Calculate(CGuiNode *pgn, Box2l &box, GNodeSide gns, const Box2l &, const Box2l &,
                         const Vector2l &) {
  Vector2l vSize = pgn != nullptr ? guiGetPreferredSize(pgn) : Vector2l{-1, -1};
  // A preferred size of -1 means no preference, judged for each axis alone: (-1, 35) becomes 100
  // by 35.
  if (vSize.x == -1) vSize.x = 100;
  if (vSize.y == -1) vSize.y = 20;
  switch (gns) {
  case GNS_LEFT: box.x0 = 0; break;
  case GNS_TOP: box.y0 = 0; break;
  // Builds on the left side already in the box, whichever coordinate put it there: left 40 and
  // width 100 give 140. The bottom relies on the top in the same way.
  case GNS_RIGHT: box.x1 = ClampToSLONG(SQUAD(box.x0) + vSize.x); break;
  case GNS_BOTTOM: box.y1 = ClampToSLONG(SQUAD(box.y0) + vSize.y); break;
  default: break;
  }
}
// The side follows from the preferred size and has no parameter of its own to shift.
void CGNCAuto::Move(SLONG, SLONG, SLONG, SLONG, GNodeSide, BOOL) {}

// Target.

CGNCTarget::CGNCTarget(CGuiNode *pgnTarget, GNodeSide gns, SLONG slOffset) : gnct_gnsSide(gns), gnct_slOffset(slOffset) {
  SetTarget(pgnTarget);
}
void CGNCTarget::SetTarget(CGuiNode *pgnTarget) {
  gnct_hgnTarget = pgnTarget;
}
CGuiNode *CGNCTarget::GetTarget() const {
  return LiveNode(gnct_hgnTarget);
}
void CGNCTarget::CopyFrom(const CGNodeCoord &gnc) {
  if (const CGNCTarget *p = SameClass<CGNCTarget>(gnc)) {
    gnct_hgnTarget = p->gnct_hgnTarget;
    gnct_gnsSide = p->gnct_gnsSide;
    gnct_slOffset = p->gnct_slOffset;
    gnct_idOffset = p->gnct_idOffset;
  }
}
CGNodeCoord *CGNCTarget::Clone() const {
  return CloneOf(*this);
}
void CGNCTarget::Calculate(CGuiNode *, Box2l &box, GNodeSide gns, const Box2l &, const Box2l &, const Vector2l &) {
  SLONG *psl = gncBoxSide(box, gns);
  if (psl == nullptr) return;
  CGuiNode *pgnTarget = GetTarget();
  // Without a live target the source is the box being filled, so a side can refer to one computed
  // before it: a right side that names GNS_LEFT with offset 80 lands at 90 when x0 is 10.
  const Box2l boxSource = pgnTarget != nullptr ? guiGetAbsoluteBox(pgnTarget) : box;
  // gnct_gnsSide picks the side to read and gns the side to write, and the two may differ: a left
  // side tied to a target's right side at 120 with offset 5 becomes 125.
  const SLONG slValue = gncBoxSideValue(boxSource, gnct_gnsSide);
  const SLONG slOffset = gnct_idOffset.IsEmpty() ? gnct_slOffset : ClampToSLONG(double(gncGetNamedValue(gnct_idOffset)));
  *psl = ClampToSLONG(SQUAD(slValue) + slOffset);
}
void CGNCTarget::Move(SLONG slDelta, SLONG, SLONG, SLONG, GNodeSide, BOOL bMoveOffset) {
  // A named offset is moved under its name, so other readers of that name see the change, and
  // bMoveOffset is not consulted. The fraction is dropped first: 12.7 moved by 5 is stored as 17.
  if (!gnct_idOffset.IsEmpty()) {
    const SLONG slValue = ClampToSLONG(double(gncGetNamedValue(gnct_idOffset)));
    gncSetNamedValue(gnct_idOffset, FLOAT(SQUAD(slValue) + slDelta));
    return;
  }
  if (bMoveOffset) gnct_slOffset = ClampToSLONG(SQUAD(gnct_slOffset) + slDelta);
}
void CGNCTarget::GatherDependencies(CStaticStackArray<CGuiNode *> &agnDependencies) const {
  // Calculate reads the target's absolute box, so the target has to be laid out before this node.
  // A target that is terminating adds nothing.
  if (CGuiNode *pgnTarget = GetTarget()) agnDependencies.Push(pgnTarget);
}

// Composed.

void CGNCComposed::CopyFrom(const CGNodeCoord &gnc) {
  if (const CGNCComposed *p = SameClass<CGNCComposed>(gnc)) gncc_slOffset = p->gncc_slOffset;
}
CGNodeCoord *CGNCComposed::Clone() const {
  return CloneOf(*this);
}
// Builds the row of the parent's visible children anew for each side, then places this node in it.
// Hint type 0 takes a fixed width and type 1 shares the rest by weight: in a parent 300 wide, a
// fixed child of 100 followed by weights 1 and 3 gives widths of 100, 50 and 150, so the last
// child starts at 150.
void CGNCComposed::Calculate(CGuiNode *pgn, Box2l &box, GNodeSide gns, const Box2l &, const Box2l &,
                             const Vector2l &vParentLogical) {
  CGuiNode *pgnParent = pgn != nullptr ? guiGetParent(pgn) : nullptr;
  if (pgnParent == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticStackArray<CGuiNode *> agnRow;
  CStaticStackArray<SQUAD> asqWidths;
  CStaticStackArray<FLOAT> afWeights;
  SQUAD sqFixedSum = 0;
  double dWeightSum = 0.0;
  for (CGuiNode *pgnChild : pgnParent->gn_pgnp->gnp_cgnChildNodes) {
    if (pgnChild->gn_pgnp->gnp_ulFlags & GNF_HIDDEN) continue;
    CGNodeSizeHint nsh;
    // A child without a hint takes no place in the row. If that child is pgn itself, the last loop
    // never meets it and the box stays unchanged.
    if (g_pfGetSizeHint == nullptr || !g_pfGetSizeHint(pgnChild, nsh)) continue;
    if (nsh.nsh_iType == 0) {
      // The three arrays grow together, so one index means the same child in each.
      agnRow.Push(pgnChild);
      asqWidths.Push(nsh.nsh_slSize);
      afWeights.Push(0.0f);
      sqFixedSum += nsh.nsh_slSize;
    } else if (nsh.nsh_iType == 1) {
      agnRow.Push(pgnChild);
      asqWidths.Push(-1); // marks a weighted child until the widths are shared out
      afWeights.Push(nsh.nsh_fWeight);
      dWeightSum += nsh.nsh_fWeight;
    }
  }
  // Fixed children that need 350 in a parent of 300 leave 0 to share, not a negative width.
  const SQUAD sqRemaining = std::max<SQUAD>(SQUAD(vParentLogical.x) - sqFixedSum, 0);
  for (INDEX i = 0; i < agnRow.Count(); i++) {
    if (asqWidths[i] != -1) continue;
    // Weights that sum to nothing share nothing out: each weighted child gets no width rather than a division
    // by zero.
    const double dShare = dWeightSum != 0.0 ? double(FLOAT(afWeights[i] / dWeightSum)) : 0.0;
    // Each share is cut toward zero, so the row may end short of the parent: three equal weights
    // over 100 get 33 each.
    asqWidths[i] = ClampToSLONG(dShare * double(sqRemaining));
  }
  SQUAD sqBefore = 0;
  for (INDEX i = 0; i < agnRow.Count(); i++) {
    if (agnRow[i] != pgn) {
      sqBefore += asqWidths[i];
      continue;
    }
    switch (gns) {
    // The offset insets the child at both ends: a place from 100 to 150 with offset 4 gives a left
    // side of 104 and a right side of 146.
    case GNS_LEFT: box.x0 = ClampToSLONG(sqBefore + gncc_slOffset); break;
    case GNS_TOP: box.y0 = 0; break;
    case GNS_RIGHT: box.x1 = ClampToSLONG(sqBefore + asqWidths[i] - gncc_slOffset); break;
    case GNS_BOTTOM: box.y1 = vParentLogical.y; break;
    default: break;
    }
    return;
  }
}
void CGNCComposed::Move(SLONG, SLONG, SLONG, SLONG, GNodeSide, BOOL) {}

// Linked.

CGNCLinked::CGNCLinked(CGuiNode *pgnOwner, GNodeSide gns) : gncl_hgnOwner(pgnOwner), gncl_gnsSide(gns) {}

CGNodeCoord *CGNCLinked::GetLink() const {
  // The stored pointer counts only while no owner is named. With an owner, the coordinate is
  // looked up in its rectangle on every call, so one that was replaced there is picked up without
  // linking again.
  if (gncl_hgnOwner.IsNull()) return gncl_pgncLink;
  CGuiNode *pgnOwner = LiveNode(gncl_hgnOwner);
  if (pgnOwner == nullptr) return nullptr;
  CGNodeRect &rc = pgnOwner->gn_pgnp->gnp_rcRelative;
  switch (gncl_gnsSide) {
  case GNS_LEFT: return rc.px0;
  case GNS_TOP: return rc.py0;
  case GNS_RIGHT: return rc.px1;
  case GNS_BOTTOM: return rc.py1;
  default: return nullptr;
  }
}
void CGNCLinked::CopyFrom(const CGNodeCoord &gnc) {
  if (const CGNCLinked *p = SameClass<CGNCLinked>(gnc)) {
    // Copies the reference and not the coordinate behind it, so a clone follows the same link.
    gncl_pgncLink = p->gncl_pgncLink;
    gncl_hgnOwner = p->gncl_hgnOwner;
    gncl_gnsSide = p->gncl_gnsSide;
  }
}
CGNodeCoord *CGNCLinked::Clone() const {
  return CloneOf(*this);
}
SLONG CGNCLinked::GetFixedValue() const {
  CLinkDepth ld;
  CGNodeCoord *pgnc = GetLink();
  // Two links to each other pass the call back and forth until the depth limit, and the marker
  // value then returns through all of them.
  if (pgnc == nullptr || ld.TooDeep()) {
    DBG_CODEGUARD_ONCE();
    return GNC_NO_FIXED_VALUE;
  }
  return pgnc->GetFixedValue();
}
void CGNCLinked::Calculate(CGuiNode *pgn, Box2l &box, GNodeSide gns, const Box2l &boxParentAbsolute,
                           const Box2l &boxParentClient, const Vector2l &vParentLogical) {
  CLinkDepth ld;
  CGNodeCoord *pgnc = GetLink();
  if (pgnc == nullptr || ld.TooDeep()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Only the parameters are shared, not the result: a link to a ratio of 0.5 gives half of this
  // node's own parent.
  pgnc->Calculate(pgn, box, gns, boxParentAbsolute, boxParentClient, vParentLogical);
}
void CGNCLinked::Move(SLONG slDelta, SLONG slAbsoluteExtent, SLONG slLogicalExtent, SLONG slClientExtent,
                      GNodeSide gns, BOOL bMoveOffset) {
  CLinkDepth ld;
  CGNodeCoord *pgnc = GetLink();
  if (pgnc == nullptr || ld.TooDeep()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Changes the linked coordinate itself, so its own node and other links to it are affected as
  // well.
  pgnc->Move(slDelta, slAbsoluteExtent, slLogicalExtent, slClientExtent, gns, bMoveOffset);
}
void CGNCLinked::GatherDependencies(CStaticStackArray<CGuiNode *> &agnDependencies) const {
  CLinkDepth ld;
  CGNodeCoord *pgnc = GetLink();
  if (pgnc == nullptr || ld.TooDeep()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The owner is not added as a dependency, because a link reads the parameters in its rectangle
  // and not its computed box.
  pgnc->GatherDependencies(agnDependencies);
}
