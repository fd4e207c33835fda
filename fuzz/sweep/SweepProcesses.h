#pragma once
// Runs a sweep's changes in child processes, so that a change that faults (a sanitizer's report, a signal, an
// abort, a run past the time limit) ends only its own process and the sweep goes on with the next change.
// Each child runs a batch of changes in a row; it tells the parent through a pipe which change it starts and
// whether the check accepted it, and its output goes to a file emptied at each change, so that what a fault
// leaves there is that change's own. A child leaves without the leak check: a script run that its budget stops
// leaves the strings of its frames taken, as the README says.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct CSweepBatch {
  size_t sb_iFrom;
  size_t sb_iTo; // one past the last change
};

struct CSweepFault {
  size_t sf_iChange;
  bool sf_bAccepted;                     // it faulted after the check had accepted it
  std::vector<std::string> sf_astrLines; // how the child ended, then the sanitizer's lines (or the last lines)
};

struct CSweepTally {
  size_t st_ctTried = 0;
  size_t st_ctAccepted = 0;
  std::vector<CSweepFault> st_afault; // in the order they were found
};

// One change, run in a child: fnAccepted is called once the check has accepted the changed module, before its
// code runs. An exception that leaves it is the child's fault.
using FSweepChange = std::function<void(size_t iChange, const std::function<void()> &fnAccepted)>;

struct CSweepSettings {
  size_t ss_ctJobs = 1;
  int ss_iTimeoutSeconds = 60; // the longest a change may take
  std::string ss_strFolder;    // where the children's output files lie
  std::function<void(const CSweepFault &)> ss_fnOnFault; // told of each fault as it is found
  // Told of the counts so far about every ss_iProgressSeconds, when both are given: a whole sweep takes hours.
  int ss_iProgressSeconds = 0;
  std::function<void(const CSweepTally &)> ss_fnOnProgress;
};

// Runs every change of the batches, at most ss_ctJobs children at once.
CSweepTally swpRunChanges(const std::vector<CSweepBatch> &asb, const FSweepChange &fnChange, const CSweepSettings &ss);
