/*
 * Defines the physics variables, gives them their start-up values and registers them by name with
 * the meta system. phyResetSettings alone holds the defaults: a static initialiser runs it once at
 * start-up, and a later call brings back the same values. A new variable therefore needs a
 * declaration in the header, a definition, a line in the reset and a registration.
 */
#include "engine/physics/PhysicsSettings.h"

#include "core/meta/Globals.h"
#include "core/meta/Registration.h"

MD_MODULE("Engine");

// The definitions carry no initialisers. Static storage starts them at zero, and phyResetSettings
// then supplies the real values, so a variable left out of that function would stay at zero.
BOOL phy_bAdaptiveIterations;
BOOL phy_iEquationOrder;
FLOAT phy_fSolutionThreshold;
INDEX phy_iAccIterations;
FLOAT phy_fSORFactor;
BOOL phy_bWarmStarting;
FLOAT phy_fWarmStartFactor;
BOOL phy_bTransferAngularMomentum;
BOOL phy_bFrictionIndex;
INDEX phy_iSolverSubsteps;
FLOAT phy_fSubstepSize;
FLOAT phy_fJointFriction;
BOOL phy_bSleeping;
FLOAT phy_fLinearVelocityThreshold;
FLOAT phy_fAngularVelocityThreshold;
FLOAT phy_fQuickSleepLinearVelocityThreshold;
FLOAT phy_fQuickSleepAngularVelocityThreshold;
FLOAT phy_fSleepDelta;
FLOAT phy_fGlobalCsp;
FLOAT phy_fBallCsp;
FLOAT phy_fGlobalSp;
FLOAT phy_fLimitSp;
BOOL phy_bTunnelingProtection;
BOOL phy_bContactReduction;
BOOL phy_iContactClusters;
BOOL phy_bDisableSphereInertiaForcing;
BOOL phy_bBouncing;
BOOL phy_bFrictionRandomized;
BOOL phy_bFrictionlessContact;
BOOL phy_bDepthCorrection;

void phyResetSettings() {
  phy_bAdaptiveIterations = TRUE;
  phy_iEquationOrder = 2;
  phy_fSolutionThreshold = 0.1f;
  phy_iAccIterations = 10;
  phy_fSORFactor = 1.0f;
  phy_bWarmStarting = TRUE;
  phy_fWarmStartFactor = 0.9f;
  phy_bTransferAngularMomentum = FALSE;
  phy_bFrictionIndex = TRUE;
  phy_iSolverSubsteps = 10;
  phy_fSubstepSize = 0.01f;
  phy_fJointFriction = 0.0f;
  phy_bSleeping = TRUE;
  // Sleeping compares against 1/sqrt(1000); the quick-sleep turn against 1/sqrt(2).
  phy_fLinearVelocityThreshold = 0.0316228f;
  // The square of 0.0316228 is about 0.001 and that of 0.707107 about 0.5; a changed threshold is
  // a plain velocity, not its square.
  phy_fAngularVelocityThreshold = 0.0316228f;
  phy_fQuickSleepLinearVelocityThreshold = 0.1f;
  phy_fQuickSleepAngularVelocityThreshold = 0.707107f;
  phy_fSleepDelta = 0.5f;
  phy_fGlobalCsp = 0.0f;
  phy_fBallCsp = 0.0f;
  phy_fGlobalSp = 0.2f;
  phy_fLimitSp = 0.2f;
  phy_bTunnelingProtection = TRUE;
  phy_bContactReduction = TRUE;
  phy_iContactClusters = 3;
  phy_bDisableSphereInertiaForcing = FALSE;
  phy_bBouncing = TRUE;
  phy_bFrictionRandomized = TRUE;
  phy_bFrictionlessContact = FALSE;
  phy_bDepthCorrection = TRUE;
}

namespace {
// The start-up values are in place before any registration or caller reads them.
const bool phy_bSettingsInitialised = [] {
  // Dynamic initialisers within one source file run from top to bottom, so this block has to stay
  // above the registrations that follow.
  phyResetSettings();
  return true;
}();
} // namespace

// Each type string repeats the type of the definition above, and the two have to change together.
// The two counts declared as BOOL are thus registered as "BOOL" in spite of their prefix.
MD_VARIABLE_AS(phy_bAdaptiveIterations, "BOOL", 6);
MD_VARIABLE_AS(phy_iEquationOrder, "BOOL", 6);
MD_VARIABLE_AS(phy_fSolutionThreshold, "FLOAT", 6);
MD_VARIABLE_AS(phy_iAccIterations, "INDEX", 6);
MD_VARIABLE_AS(phy_fSORFactor, "FLOAT", 6);
MD_VARIABLE_AS(phy_bWarmStarting, "BOOL", 6);
MD_VARIABLE_AS(phy_fWarmStartFactor, "FLOAT", 6);
MD_VARIABLE_AS(phy_bTransferAngularMomentum, "BOOL", 6);
MD_VARIABLE_AS(phy_bFrictionIndex, "BOOL", 6);
MD_VARIABLE_AS(phy_iSolverSubsteps, "INDEX", 6);
MD_VARIABLE_AS(phy_fSubstepSize, "FLOAT", 6);
MD_VARIABLE_AS(phy_fJointFriction, "FLOAT", 6);
MD_VARIABLE_AS(phy_bSleeping, "BOOL", 6);
MD_VARIABLE_AS(phy_fLinearVelocityThreshold, "FLOAT", 6);
MD_VARIABLE_AS(phy_fAngularVelocityThreshold, "FLOAT", 6);
MD_VARIABLE_AS(phy_fQuickSleepLinearVelocityThreshold, "FLOAT", 6);
MD_VARIABLE_AS(phy_fQuickSleepAngularVelocityThreshold, "FLOAT", 6);
MD_VARIABLE_AS(phy_fSleepDelta, "FLOAT", 6);
MD_VARIABLE_AS(phy_fGlobalCsp, "FLOAT", 6);
MD_VARIABLE_AS(phy_fBallCsp, "FLOAT", 6);
MD_VARIABLE_AS(phy_fGlobalSp, "FLOAT", 6);
MD_VARIABLE_AS(phy_fLimitSp, "FLOAT", 6);
MD_VARIABLE_AS(phy_bTunnelingProtection, "BOOL", 6);
MD_VARIABLE_AS(phy_bContactReduction, "BOOL", 6);
MD_VARIABLE_AS(phy_iContactClusters, "BOOL", 6);
MD_VARIABLE_AS(phy_bDisableSphereInertiaForcing, "BOOL", 6);
MD_VARIABLE_AS(phy_bBouncing, "BOOL", 6);
MD_VARIABLE_AS(phy_bFrictionRandomized, "BOOL", 6);
MD_VARIABLE_AS(phy_bFrictionlessContact, "BOOL", 6);
MD_VARIABLE_AS(phy_bDepthCorrection, "BOOL", 6);
