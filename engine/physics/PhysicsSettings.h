#pragma once
// The console variables of the physics subsystem: the solver's configuration surface and the factors the
// joints' equations read. Most are read only by a solver; the joints read phy_fJointFriction, phy_fBallCsp,
// phy_fGlobalSp and phy_fLimitSp, the contact phy_bFrictionIndex.

#include "core/base/Types.h"

extern BOOL phy_bAdaptiveIterations;
// A choice of equation order, declared as a BOOL but holding a count: 2 stays 2.
extern BOOL phy_iEquationOrder;
extern FLOAT phy_fSolutionThreshold;
extern INDEX phy_iAccIterations;
extern FLOAT phy_fSORFactor;
extern BOOL phy_bWarmStarting;
extern FLOAT phy_fWarmStartFactor;
extern BOOL phy_bTransferAngularMomentum;
extern BOOL phy_bFrictionIndex;
extern INDEX phy_iSolverSubsteps;
extern FLOAT phy_fSubstepSize;
extern FLOAT phy_fJointFriction;
extern BOOL phy_bSleeping;
extern FLOAT phy_fLinearVelocityThreshold;
extern FLOAT phy_fAngularVelocityThreshold;
extern FLOAT phy_fQuickSleepLinearVelocityThreshold;
extern FLOAT phy_fQuickSleepAngularVelocityThreshold;
extern FLOAT phy_fSleepDelta;
extern FLOAT phy_fGlobalCsp;
extern FLOAT phy_fBallCsp;
extern FLOAT phy_fGlobalSp;
extern FLOAT phy_fLimitSp;
extern BOOL phy_bTunnelingProtection;
extern BOOL phy_bContactReduction;
// A count of contact clusters, declared as a BOOL: 3 stays 3.
extern BOOL phy_iContactClusters;
extern BOOL phy_bDisableSphereInertiaForcing;

// The contact joint's switches: restitution, randomly turned friction directions for bodies that ask for
// them, contacts without friction, and the depth brought up to date from the bodies' current positions.
extern BOOL phy_bBouncing;
extern BOOL phy_bFrictionRandomized;
extern BOOL phy_bFrictionlessContact;
extern BOOL phy_bDepthCorrection;

// Puts every variable back to its start-up value.
void phyResetSettings();
