#pragma once
// The report of the machine that the engine writes to the log at start-up: the operating system, the
// processor, the memory and the program's drive. The sizes are kept in console variables of the "Engine"
// metadata module.

#include "core/base/Types.h"

// Physical memory and swap space in MiB.
extern INDEX sys_iRAMPhys;
extern INDEX sys_iRAMSwap;
// Size and free space of the program's drive in MiB, and the drive's serial number; 0 when unknown.
extern INDEX sys_iHDDSize;
extern INDEX sys_iHDDFree;
extern INDEX sys_iHDDMisc;

// Logs the system's version ("Examining underlying OS...") and the processor ("Detecting CPU..."), then reads
// the memory and drive variables. A processor without MMX is a fatal error.
void corReportMachine();
