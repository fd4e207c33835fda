#pragma once
// The simulation: one world run over time. The engine keeps at most one current simulation, whose clock is
// "now" in simulated time for the joints, the demo recorder and every other consumer. Stepping the clock and
// making a simulation current belong to the module that owns the simulation, which lies outside the engine;
// the engine reads the current one and forgets it when it is destroyed.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/SmartObject.h"

class CSimulation {
  MD_DECLARE_STRUCT(CSimulation)
public:
  CSimulation() = default;
  CSimulation(const CSimulation &) = delete;
  CSimulation &operator=(const CSimulation &) = delete;
  // Destroying the current simulation first makes no world current and forgets the simulation.
  ~CSimulation();

  ULONG sim_ulHeader = 0;
  Ptr<CSmartObject> sim_pSimulated; // the simulated object (the owning module's)
  CString sim_strWorldFile;         // the world's file name
  CString sim_strSecondName;
  Time sim_tmStart;
  Time sim_tmCurrent; // the current simulation time
  Time sim_tmThird;
  Time sim_tmFourth;
  ULONG sim_aulWords[6] = {0, 0, 0, 0, 0, 0};
  INDEX sim_iOne = 1;
  INDEX sim_iZero = 0;
  Ptr<CSmartObject> sim_pSecondReference;
  CStaticStackArray<void *> sim_apPointers;
  INDEX sim_iFirstCount = 0;
  INDEX sim_iSecondCount = 0;
};

// The settings the owning module steps the clock with; nothing in the engine reads them.
extern FLOAT sim_fStepMin;
extern FLOAT sim_fStepMax;
extern FLOAT sim_fSyncRate;
extern FLOAT sim_fRealTimeFactor;
extern BOOL sim_bCheckWorldVersion;
extern BOOL sim_bReportMemoryUsage;
extern BOOL sim_bReportOpenedFiles;

// The current simulation, or null.
CSimulation *simGetCurrentSimulation();
// The current simulation time; without a simulation a code-guard report (once) and 0.
Time simGetSimulationTime();
// A copy of the current simulation's world file name; empty without a simulation.
CString simGetSimulationWorldName();
// Makes a simulation current (null for none): the owning module's entry, and the tests'.
void simSetCurrentSimulation(CSimulation *psim);

// What destroying the current simulation calls to make no world current. The world module installs it; none
// by default. Returns the previous one.
using FSimulationClearWorld = void (*)();
FSimulationClearWorld simSetClearWorldHook(FSimulationClearWorld pfHook);
