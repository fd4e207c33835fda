/*
 * Keeps the pointer to the current simulation and answers queries for the time and the world name
 * from it. The pointer holds no reference, so the destructor has to clear it. The world is reached
 * only through an installed hook, which may be null.
 */
#include "engine/world/Simulation.h"

#include "core/base/CodeGuard.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"

MD_MODULE("Engine");

FLOAT sim_fStepMin = 0.001f;
FLOAT sim_fStepMax = 0.1f;
FLOAT sim_fSyncRate = 0.0f;
FLOAT sim_fRealTimeFactor = 1.0f;
BOOL sim_bCheckWorldVersion = 1;
BOOL sim_bReportMemoryUsage = 0;
BOOL sim_bReportOpenedFiles = 0;

MD_VARIABLE(sim_fStepMin, 6, "Min allowed step");
MD_VARIABLE(sim_fStepMax, 6, "Max allowed step");
MD_VARIABLE(sim_fSyncRate, 6, "Sync rate");
MD_VARIABLE(sim_fRealTimeFactor, 6, "Real time factor");
MD_VARIABLE_AS(sim_bCheckWorldVersion, "BOOL", 6, "Check world version before simulation");
MD_VARIABLE_AS(sim_bReportMemoryUsage, "BOOL", 6, "Report memory usage");
MD_VARIABLE_AS(sim_bReportOpenedFiles, "BOOL", 6, "Report opened files");

namespace {

CSimulation *sim_psimCurrent = nullptr;
FSimulationClearWorld sim_pfClearWorld = nullptr;

// The given type is handed back unchanged, as CSimulation declares no virtual function that could
// name a more derived one.
CMetaPointer SimulationMostDerived(CDataType *pdt, void *pObject) { return CMetaPointer(pdt, pObject); }

} // namespace

// No members are described: the fields are the owning module's.
MD_BEGIN_CLASS(CSimulation, void, 1, MDO_CREATABLE)
  MD_OPERATION(DTFN_GETMOSTDERIVED, &SimulationMostDerived)
MD_END_CLASS();

CSimulation::~CSimulation() {
  if (sim_psimCurrent == this) {
    // The hook runs while this simulation is still current and its members still exist, so code
    // called from it can read the time and world name.
    if (sim_pfClearWorld != nullptr) sim_pfClearWorld();
    sim_psimCurrent = nullptr;
  }
}

CSimulation *simGetCurrentSimulation() { return sim_psimCurrent; }

Time simGetSimulationTime() {
  if (sim_psimCurrent == nullptr) {
    DBG_CODEGUARD_ONCE();
    return Time{};
  }
  return sim_psimCurrent->sim_tmCurrent;
}

CString simGetSimulationWorldName() {
  if (sim_psimCurrent == nullptr) return CString();
  return sim_psimCurrent->sim_strWorldFile;
}

// Only the pointer changes: the previous simulation is not destroyed and the clear-world hook is
// not called.
void simSetCurrentSimulation(CSimulation *psim) { sim_psimCurrent = psim; }

FSimulationClearWorld simSetClearWorldHook(FSimulationClearWorld pfHook) {
  FSimulationClearWorld pfOld = sim_pfClearWorld;
  sim_pfClearWorld = pfHook;
  return pfOld;
}
