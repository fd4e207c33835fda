#pragma once
// Joints: constraints between two bodies of a mechanism, or between a body and the world, written as rows
// of an equation system. CJoint is the base of every joint kind; CJointLimit is the limit and motor of one
// free axis of a joint.
//
// A joint is in the joint list of each of its bodies exactly once. The link that continues a body's list is
// jo_pjoNextInSrc when the body is the joint's source and jo_pjoNextInDst when it is its destination. Lists
// come from mechanism files and may be damaged: every walk here counts the list first and stops at a joint
// that leads back into it or that does not name the body, with a code-guard report, so that nothing loops.
//
// The virtual operations keep this order, which the kinds share: mdGetDataType, SetPlacements,
// GetPlacements, Detach, the destructor, GetPlacementInSrc, GetMaxEquations, GetFixedEquations,
// BuildEquations, RenderDebug, SetTargetPlacement, WakeIfDriven, ReadSolution, WriteSolution.

#include "core/base/DenseMatrix.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

class CBody;
class CEntity;
class CDataType;
struct CEquationSystem;

enum JointFlags : ULONG {
  JOF_ENABLED = 1, // linked to its bodies, takes part in the simulation
  JOF_CLOSED = 2,
};
MD_DECLARE_ENUM(JointFlags);

// The limit and the motor of one joint axis (a position or an angle).
class CJointLimit {
  MD_DECLARE_STRUCT(CJointLimit)
public:
  FLOAT jol_fLoStop = -3e38f;                  // "1"
  FLOAT jol_fHiStop = 3e38f;                   // "2"
  FLOAT jol_fStopCsp = 1e-5f;                  // "3"; softness of the stops and of the linear motor
  FLOAT jol_fBounce = 0.0f;                    // "5"
  FLOAT jol_fFmax = 0.0f;                      // "6"; no motor while it is 0 or less
  FLOAT jol_fVelocity = 0.0f;                  // "7"
  FLOAT jol_fDesiredPosition = -3e38f;         // "8"; -3e38 for none
  BOOL jol_bSameAngPosition = TRUE;            // "12"
  BOOL jol_bAngVelocityUpdated = FALSE;        // "11"

  void SetFmax(FLOAT f) { jol_fFmax = f; }
  // A velocity above 0.0174533 in size counts as a change of the drive.
  void SetVelocity(FLOAT f);
  // A position more than 0.0174533 from the previous one (or one not comparable with it) counts as new.
  void SetDesiredPosition(FLOAT f);
  BOOL IsSamePosition() const { return jol_bSameAngPosition; }

  // Adds the equations about a unit world axis for a joint at an angle (radians): joint friction at bit
  // iBit, the stop at iBit + 1, the motor at iBit + 2. Each added equation takes row iRow (which then
  // advances) and sets its bit of uwMask; an equation not added clears its bit. The destination body gets
  // angular entries only when it has more than 3 degrees of freedom. The fourth argument is not used.
  void AddAngularEquations(CEquationSystem &eqs, const Vector3f &vAxis, FLOAT fAngle, ULONG ulUnused,
                           CBody *pboDst, INDEX &iRow, UWORD &uwMask, INDEX iBit) const;
  // The same for a sliding axis at a position: the stop at iBit, the motor at iBit + 1, linear entries.
  void AddLinearEquations(CEquationSystem &eqs, const Vector3f &vAxis, FLOAT fPosition, ULONG ulUnused,
                          CBody *pboDst, INDEX &iRow, UWORD &uwMask, INDEX iBit) const;
};

class CJoint {
  MD_DECLARE_CLASS_COMMON_(CJoint)
public:
  CJoint() = default;
  CJoint(const CJoint &) = delete;
  CJoint &operator=(const CJoint &) = delete;

  virtual CDataType *mdGetDataType() const = 0;
  virtual void SetPlacements(const QuatVect &qvInSrc, const QuatVect &qvInDst);
  // The base writes the identity into both.
  virtual void GetPlacements(QuatVect &qvInSrc, QuatVect &qvInDst);
  // With a body set: wakes the bodies, then unlinks the joint. With neither it does nothing at all.
  virtual void Detach();
  // Does what Detach does.
  virtual ~CJoint();
  virtual QuatVect &GetPlacementInSrc(QuatVect &qvOut);
  virtual INDEX GetMaxEquations() = 0;
  virtual INDEX GetFixedEquations() = 0;
  // Writes the equations from row eqs_iEquation on and returns how many; 0 without writing when both
  // bodies are null.
  virtual INDEX BuildEquations(CEquationSystem &eqs) = 0;
  virtual void RenderDebug();
  // Takes a placement of the destination frame relative to the source frame as the target of a drive.
  virtual void SetTargetPlacement(const QuatVect &qvTarget);
  // Wakes the bodies when the drive has changed.
  virtual void WakeIfDriven();
  // Takes the solved impulses of the active equations back (clearing their bits), from index iFirst.
  virtual void ReadSolution(const VectorXf &vSolution, INDEX iFirst);
  // Writes the cached impulses of the active equations into the vector from index iFirst.
  virtual void WriteSolution(VectorXf &vSolution, INDEX iFirst);

  void WakeBodies();
  // Takes the joint out of both bodies' lists, forgets both bodies and clears JOF_ENABLED.
  void Unlink();
  // The link that continues the body's list after this joint; null when the joint does not name the body.
  CJoint *GetNextJointOf(const CBody *pbo) const;
  // The joint before this one in the body's list; null when this one is first, is not in the list, or the
  // body is null.
  CJoint *FindPreviousInList(const CBody *pbo) const;

  CEntity *jo_penOwner = nullptr;  // "1"; may be null
  ULONG jo_ulFlags = 0;            // "2"; JointFlags
  CBody *jo_pboSrc = nullptr;      // "3"; null stands for the world
  CJoint *jo_pjoNextInSrc = nullptr; // "4"
  CBody *jo_pboDst = nullptr;      // "5"; null stands for the world
  CJoint *jo_pjoNextInDst = nullptr; // "6"
  FLOAT jo_fBreakForce = -1.0f;    // "7"

protected:
  // What the driven kinds do once their drive has changed: wake the bodies and mark them as just moved.
  void WakeDrivenBodies();
  // The warm-start exchange of the kinds over bits iFirstBit .. iFirstBit + ctBits - 1 of a mask: each set
  // bit reads the next value of the vector into its cached impulse and is cleared, a clear bit zeroes it.
  static void ReadSolutionBits(const VectorXf &vSolution, INDEX iFirst, FLOAT *afSolution, UWORD &uwActive,
                               INDEX iFirstBit, INDEX ctBits);
  static void WriteSolutionBits(VectorXf &vSolution, INDEX iFirst, const FLOAT *afSolution, UWORD uwActive,
                                INDEX iFirstBit, INDEX ctBits);
};

// How many joints a body's list holds, each once: the count ends at a joint whose link leads back into the
// list and after a joint that does not name the body (both reported). 0 for a null body.
INDEX phyCountJointList(const CBody *pbo);

// Deletes a joint through its most-derived class's statistics (null does nothing).
void memDeleteObject(CJoint *pjo);
