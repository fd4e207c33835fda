#pragma once
// Node coordinates: each side of a node's relative rectangle is an object that computes that side of the
// node's box from its parent's boxes. The layout asks the sides in the order left, top, right, bottom, so a
// side may read the sides computed before it.
//
// A coordinate works in the node's own frame: the parent's content frame for a client node, the parent's own
// frame for a non-client one. It is given the parent's absolute box, client box and logical size.

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "core/resources/Handle.h"

class CGuiNode;

enum GNodeSide : INDEX { GNS_LEFT = 0, GNS_TOP = 1, GNS_RIGHT = 2, GNS_BOTTOM = 3 };
MD_DECLARE_ENUM(GNodeSide);

// An axis: a progress bar grows along it from the left or the top, a drag handle measures along it.
enum GNodeDirection : INDEX {
  GND_HORIZONTAL = 0, // x, from the left
  GND_VERTICAL = 1,   // y, from the top
};
MD_DECLARE_ENUM(GNodeDirection);

enum GNodeCoordMode : INDEX { GNCM_LOGICAL = 0, GNCM_CLIENT = 1, GNCM_ABSOLUTE = 2 };
MD_DECLARE_ENUM(GNodeCoordMode);

// A coordinate that has no fixed value answers this from GetFixedValue.
inline constexpr SLONG GNC_NO_FIXED_VALUE = SLONG(0x80000000);

// The element of a box for a side (0 left, 1 top, 2 right, 3 bottom); null for a side outside 0 to 3.
SLONG *gncBoxSide(Box2l &box, INDEX iSide);
SLONG gncBoxSideValue(const Box2l &box, INDEX iSide);

class CGNodeCoord : public CObject {
  MD_DECLARE_CLASS(CGNodeCoord)
public:
  virtual void CopyFrom(const CGNodeCoord &gnc) = 0;
  // A new coordinate of the same class with the same values.
  virtual CGNodeCoord *Clone() const = 0;
  virtual SLONG GetFixedValue() const { return GNC_NO_FIXED_VALUE; }
  // Writes box[side] only.
  virtual void Calculate(CGuiNode *pgn, Box2l &box, GNodeSide gns, const Box2l &boxParentAbsolute,
                         const Box2l &boxParentClient, const Vector2l &vParentLogical) = 0;
  // Moves the side by a pixel delta; the extents are the parent's along the side's axis.
  virtual void Move(SLONG slDelta, SLONG slAbsoluteExtent, SLONG slLogicalExtent, SLONG slClientExtent,
                    GNodeSide gns, BOOL bMoveOffset) = 0;
  // Appends the nodes whose boxes this coordinate reads.
  virtual void GatherDependencies(CStaticStackArray<CGuiNode *> & /*agnDependencies*/) const {}
};

// Fixed pixels.
class CGNCFixed : public CGNodeCoord {
  MD_DECLARE_CLASS(CGNCFixed)
public:
  CGNCFixed() = default;
  explicit CGNCFixed(SLONG slCoord) : gncf_slCoord(slCoord) {}
  void CopyFrom(const CGNodeCoord &gnc) override;
  CGNodeCoord *Clone() const override;
  SLONG GetFixedValue() const override { return gncf_slCoord; }
  void Calculate(CGuiNode *pgn, Box2l &box, GNodeSide gns, const Box2l &boxParentAbsolute,
                 const Box2l &boxParentClient, const Vector2l &vParentLogical) override;
  void Move(SLONG slDelta, SLONG slAbsoluteExtent, SLONG slLogicalExtent, SLONG slClientExtent, GNodeSide gns,
            BOOL bMoveOffset) override;

  SLONG gncf_slCoord = 0;
};

// At a distance from the far edge of the parent's content.
class CGNCGlued : public CGNodeCoord {
  MD_DECLARE_CLASS(CGNCGlued)
public:
  CGNCGlued() = default;
  explicit CGNCGlued(SLONG slGlueOffset) : gncg_slGlueOffset(slGlueOffset) {}
  void CopyFrom(const CGNodeCoord &gnc) override;
  CGNodeCoord *Clone() const override;
  void Calculate(CGuiNode *pgn, Box2l &box, GNodeSide gns, const Box2l &boxParentAbsolute,
                 const Box2l &boxParentClient, const Vector2l &vParentLogical) override;
  void Move(SLONG slDelta, SLONG slAbsoluteExtent, SLONG slLogicalExtent, SLONG slClientExtent, GNodeSide gns,
            BOOL bMoveOffset) override;

  SLONG gncg_slGlueOffset = 0;
};

// A ratio of the parent's logical, client or absolute size, plus an offset.
class CGNCRatio : public CGNodeCoord {
  MD_DECLARE_CLASS(CGNCRatio)
public:
  CGNCRatio() = default;
  CGNCRatio(FLOAT fRatio, SLONG slOffset, GNodeCoordMode gncm)
      : gncr_fRatio(fRatio), gncr_slOffset(slOffset), gncr_gncmMode(gncm) {}
  void CopyFrom(const CGNodeCoord &gnc) override;
  CGNodeCoord *Clone() const override;
  void Calculate(CGuiNode *pgn, Box2l &box, GNodeSide gns, const Box2l &boxParentAbsolute,
                 const Box2l &boxParentClient, const Vector2l &vParentLogical) override;
  void Move(SLONG slDelta, SLONG slAbsoluteExtent, SLONG slLogicalExtent, SLONG slClientExtent, GNodeSide gns,
            BOOL bMoveOffset) override;

  FLOAT gncr_fRatio = 0.0f;
  SLONG gncr_slOffset = 0;
  GNodeCoordMode gncr_gncmMode = GNCM_LOGICAL;
};

// From the node's preferred size.
class CGNCAuto : public CGNodeCoord {
  MD_DECLARE_CLASS(CGNCAuto)
public:
  void CopyFrom(const CGNodeCoord &gnc) override;
  CGNodeCoord *Clone() const override;
  void Calculate(CGuiNode *pgn, Box2l &box, GNodeSide gns, const Box2l &boxParentAbsolute,
                 const Box2l &boxParentClient, const Vector2l &vParentLogical) override;
  void Move(SLONG slDelta, SLONG slAbsoluteExtent, SLONG slLogicalExtent, SLONG slClientExtent, GNodeSide gns,
            BOOL bMoveOffset) override;
};

// A side of another node's absolute box (or of this node's box under construction), plus an offset that may be
// a named GUI value. The target is held by handle: once it is terminated or gone, the coordinate computes as if
// it had no target.
class CGNCTarget : public CGNodeCoord {
  MD_DECLARE_CLASS(CGNCTarget)
public:
  CGNCTarget() = default;
  CGNCTarget(CGuiNode *pgnTarget, GNodeSide gns, SLONG slOffset);
  void CopyFrom(const CGNodeCoord &gnc) override;
  CGNodeCoord *Clone() const override;
  void Calculate(CGuiNode *pgn, Box2l &box, GNodeSide gns, const Box2l &boxParentAbsolute,
                 const Box2l &boxParentClient, const Vector2l &vParentLogical) override;
  void Move(SLONG slDelta, SLONG slAbsoluteExtent, SLONG slLogicalExtent, SLONG slClientExtent, GNodeSide gns,
            BOOL bMoveOffset) override;
  void GatherDependencies(CStaticStackArray<CGuiNode *> &agnDependencies) const override;

  void SetTarget(CGuiNode *pgnTarget);
  // The live target; null when none was set or it is terminated or deleted.
  CGuiNode *GetTarget() const;

  Handle<CGuiNode> gnct_hgnTarget;
  GNodeSide gnct_gnsSide = GNS_LEFT;
  SLONG gnct_slOffset = 0;
  IDENT gnct_idOffset;
};

// A row over the parent's visible children, sized by their size hints.
class CGNCComposed : public CGNodeCoord {
  MD_DECLARE_CLASS(CGNCComposed)
public:
  CGNCComposed() = default;
  explicit CGNCComposed(SLONG slOffset) : gncc_slOffset(slOffset) {}
  void CopyFrom(const CGNodeCoord &gnc) override;
  CGNodeCoord *Clone() const override;
  void Calculate(CGuiNode *pgn, Box2l &box, GNodeSide gns, const Box2l &boxParentAbsolute,
                 const Box2l &boxParentClient, const Vector2l &vParentLogical) override;
  void Move(SLONG slDelta, SLONG slAbsoluteExtent, SLONG slLogicalExtent, SLONG slClientExtent, GNodeSide gns,
            BOOL bMoveOffset) override;

  SLONG gncc_slOffset = 0;
};

// Forwards to another coordinate, which it shares. Linked by pointer, the other coordinate must outlive the
// link; linked by (node, side), the link is the node's current coordinate on that side, looked up through the
// node's handle at each use, so it never dangles: a terminated or deleted node leaves the link empty.
class CGNCLinked : public CGNodeCoord {
  MD_DECLARE_CLASS(CGNCLinked)
public:
  CGNCLinked() = default;
  explicit CGNCLinked(CGNodeCoord *pgncLink) : gncl_pgncLink(pgncLink) {}
  CGNCLinked(CGuiNode *pgnOwner, GNodeSide gns);
  void CopyFrom(const CGNodeCoord &gnc) override;
  CGNodeCoord *Clone() const override;
  SLONG GetFixedValue() const override;
  void Calculate(CGuiNode *pgn, Box2l &box, GNodeSide gns, const Box2l &boxParentAbsolute,
                 const Box2l &boxParentClient, const Vector2l &vParentLogical) override;
  void Move(SLONG slDelta, SLONG slAbsoluteExtent, SLONG slLogicalExtent, SLONG slClientExtent, GNodeSide gns,
            BOOL bMoveOffset) override;
  void GatherDependencies(CStaticStackArray<CGuiNode *> &agnDependencies) const override;

  // The coordinate forwarded to now; null when there is none.
  CGNodeCoord *GetLink() const;

  CGNodeCoord *gncl_pgncLink = nullptr;
  Handle<CGuiNode> gncl_hgnOwner;
  GNodeSide gncl_gnsSide = GNS_LEFT;
};

// What a node's size hint says about its place in a composed row. The augment layer answers it from the
// node's size-hint augment; without an answer (no layer, no augment) the node is not in the row.
// iType: 0 fixed (slSize is its width), 1 weighted (fWeight), anything else not in the row.
struct CGNodeSizeHint {
  INDEX nsh_iType = 2;
  SLONG nsh_slSize = 0;
  FLOAT nsh_fWeight = 0.0f;
};
using FGetNodeSizeHint = BOOL (*)(CGuiNode *pgn, CGNodeSizeHint &nsh);
// Installs the reader of size hints (null for none); returns the previous one.
FGetNodeSizeHint gncSetSizeHintReader(FGetNodeSizeHint pfReader);

// Named GUI values for target offsets, as the skin registries keep them. Without a reader every name is
// unregistered.
using FGetNamedValue = BOOL (*)(IDENT id, FLOAT &fValue);
using FSetNamedValue = void (*)(IDENT id, FLOAT fValue);
void gncSetNamedValueHooks(FGetNamedValue pfGet, FSetNamedValue pfSet);
// The value of a name; an unregistered name logs an error and gives 0.
FLOAT gncGetNamedValue(IDENT id);
void gncSetNamedValue(IDENT id, FLOAT fValue);
