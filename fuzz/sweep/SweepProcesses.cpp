/*
 * Runs batches of changes in forked children and turns the way each child ends into counts and
 * faults. CPool keeps up to ss_ctJobs children going: Start forks one for a batch, Wait polls
 * their pipes, Read turns the bytes into counts and the state of the change under way, and End
 * reaps a child whose pipe has closed. After a fault, End puts what is left of the batch back at
 * the front of the queue, so that a new child goes on behind the faulting change.
 */
#include "fuzz/sweep/SweepProcesses.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// What a child tells of a change.
enum EProgress : uint32_t {
  PR_STARTED = 'S',
  PR_ACCEPTED = 'A', // the check took the changed module; its code runs now
  PR_ENDED = 'E',
};

// One record of 8 bytes in the pipe; pr_iChange is an index into the whole sample, not into the
// batch.
struct CProgress {
  uint32_t pr_iChange;
  uint32_t pr_ulWhat;
};

using CClock = std::chrono::steady_clock;

struct CChild {
  pid_t c_pid;
  int c_fdProgress;
  std::string c_strOutput;
  CSweepBatch c_sb;
  size_t c_iCurrent; // the change started and not ended, or c_sb.sb_iTo
  size_t c_iNext;    // the change after the last that ended
  bool c_bAccepted;
  bool c_bTimedOut;
  CClock::time_point c_tmProgress;
  std::string c_strPending; // the bytes of a record not whole yet
};

// A lost record would make the parent's counts wrong, so the child gives up with a code other than
// 0, which End takes as a fault.
void SendProgress(int fd, size_t iChange, uint32_t ulWhat) {
  const CProgress pr = {uint32_t(iChange), ulWhat};
  if (write(fd, &pr, sizeof(pr)) != ssize_t(sizeof(pr))) _exit(3);
}

[[noreturn]] void RunBatch(const CSweepBatch &sb, const FSweepChange &fnChange, int fdProgress, int fdOutput) {
  dup2(fdOutput, STDOUT_FILENO);
  dup2(fdOutput, STDERR_FILENO);
  for (size_t i = sb.sb_iFrom; i < sb.sb_iTo; i++) {
    SendProgress(fdProgress, i, PR_STARTED);
    // Opened for appending: the next write after the cut starts the file again.
    if (ftruncate(fdOutput, 0) != 0) _exit(3);
    try {
      fnChange(i, [&] { SendProgress(fdProgress, i, PR_ACCEPTED); });
    } catch (...) {
      std::fprintf(stderr, "ERROR: an exception left the change.\n");
      std::fflush(stderr);
      _exit(4);
    }
    // Flushed before the end is told: text still buffered would otherwise reach the file after the
    // next change has emptied it.
    std::fflush(nullptr);
    SendProgress(fdProgress, i, PR_ENDED);
  }
  _exit(0);
}

// The lines of a fault's output that say what it was: the sanitizer's error and summary lines and the first
// frames of its stack, or the last lines when no sanitizer spoke; after how the child ended.
std::vector<std::string> FaultLines(const std::string &strPath, int iStatus) {
  std::ifstream file(strPath);
  std::vector<std::string> astrAll;
  for (std::string str; std::getline(file, str);)
    if (!str.empty()) astrAll.push_back(str);
  std::vector<std::string> astr;
  if (WIFSIGNALED(iStatus)) {
    astr.push_back(std::string("ended by the signal ") + strsignal(WTERMSIG(iStatus)));
  } else if (WIFEXITED(iStatus)) {
    astr.push_back("ended with the exit code " + std::to_string(WEXITSTATUS(iStatus)));
  }
  // Four frames are kept from the whole output, not four of each stack.
  size_t ctFrames = 0;
  bool bSpoke = false;
  for (const std::string &str : astrAll) {
    const bool bError = str.find("ERROR: ") != std::string::npos || str.find("runtime error:") != std::string::npos;
    const bool bSummary = str.rfind("SUMMARY: ", 0) == 0;
    const size_t iFrame = str.find_first_not_of(' ');
    const bool bFrame = iFrame != std::string::npos && str[iFrame] == '#' && ctFrames < 4;
    if (bFrame) ctFrames++;
    if (!bError && !bSummary && !bFrame) continue;
    astr.push_back(str);
    bSpoke = true;
  }
  if (!bSpoke) {
    // Of ten lines the copy starts at index 7; of three or fewer it takes them all.
    const size_t iFrom = astrAll.size() > 3 ? astrAll.size() - 3 : 0;
    astr.insert(astr.end(), astrAll.begin() + std::ptrdiff_t(iFrom), astrAll.end());
  }
  return astr;
}

class CPool {
public:
  CPool(const FSweepChange &fnChange, const CSweepSettings &ss) : p_fnChange(fnChange), p_ss(ss) {}

  // The inner loop fills the free places, also with what End has put back, so the outer one ends
  // only when no batch waits and no child runs. ss_ctJobs must be at least 1, or no child would
  // start.
  CSweepTally Run(const std::vector<CSweepBatch> &asb) {
    p_asbWaiting.assign(asb.begin(), asb.end());
    while (!p_asbWaiting.empty() || !p_achild.empty()) {
      while (p_achild.size() < p_ss.ss_ctJobs && !p_asbWaiting.empty()) {
        const CSweepBatch sb = p_asbWaiting.front();
        p_asbWaiting.pop_front();
        Start(sb);
      }
      Wait();
      Tell();
    }
    return p_st;
  }

private:
  const FSweepChange &p_fnChange;
  const CSweepSettings &p_ss;
  std::deque<CSweepBatch> p_asbWaiting;
  std::vector<CChild> p_achild;
  CSweepTally p_st;
  size_t p_iOutput = 0;
  CClock::time_point p_tmTold = CClock::now();

  void Tell() {
    if (!p_ss.ss_fnOnProgress || p_ss.ss_iProgressSeconds <= 0) return;
    if (CClock::now() - p_tmTold < std::chrono::seconds(p_ss.ss_iProgressSeconds)) return;
    p_tmTold = CClock::now();
    p_ss.ss_fnOnProgress(p_st);
  }

  void Start(const CSweepBatch &sb) {
    int afd[2];
    if (pipe(afd) != 0) throw std::runtime_error("Cannot make a pipe for a child.");
    const std::string strOutput = p_ss.ss_strFolder + "/sweep-output-" + std::to_string(p_iOutput++) + ".txt";
    const int fdOutput = open(strOutput.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND, 0600);
    if (fdOutput < 0) throw std::runtime_error("Cannot open " + strOutput);
    // Text left in the stdio buffers would be copied by the fork and written a second time by the
    // child's own flush.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("Cannot start a child.");
    if (pid == 0) {
      close(afd[0]);
      RunBatch(sb, p_fnChange, afd[1], fdOutput);
    }
    // The parent's copy of the write end must be closed before the next fork: while another
    // process holds one, the pipe does not hang up and Wait would not see this child end.
    close(afd[1]);
    close(fdOutput);
    // Read loops until the pipe is empty and must not block there. Only the read end is changed: a
    // child's write still waits when the pipe is full.
    fcntl(afd[0], F_SETFL, O_NONBLOCK);
    // No change is under way and the next one is the batch's first, so a child that dies before
    // its first record is charged with that one.
    p_achild.push_back({pid, afd[0], strOutput, sb, sb.sb_iTo, sb.sb_iFrom, false, false, CClock::now(), ""});
  }

  // Reads what the children told until one ends or half a second passes; ends a child past its time.
  void Wait() {
    std::vector<pollfd> apfd;
    for (const CChild &c : p_achild) apfd.push_back({c.c_fdProgress, POLLIN, 0});
    poll(apfd.data(), nfds_t(apfd.size()), 500);
    const CClock::time_point tmNow = CClock::now();
    std::vector<CChild> achildLeft;
    for (size_t i = 0; i < p_achild.size(); i++) {
      CChild &c = p_achild[i];
      if ((apfd[i].revents & POLLIN) != 0) Read(c);
      if ((apfd[i].revents & (POLLHUP | POLLERR)) != 0) {
        End(c);
        continue;
      }
      // The time runs from the last bytes read, so each record starts it anew. A killed child
      // stays in the list until its pipe hangs up, and End then reaps it.
      if (!c.c_bTimedOut && tmNow - c.c_tmProgress > std::chrono::seconds(p_ss.ss_iTimeoutSeconds)) {
        c.c_bTimedOut = true;
        kill(c.c_pid, SIGKILL);
      }
      achildLeft.push_back(std::move(c));
    }
    p_achild = std::move(achildLeft);
  }

  void Read(CChild &c) {
    char ach[4096];
    for (;;) {
      const ssize_t ct = read(c.c_fdProgress, ach, sizeof(ach));
      // 0 is a closed pipe and -1 an empty one; both end the reading.
      if (ct <= 0) return;
      c.c_strPending.append(ach, size_t(ct));
      c.c_tmProgress = CClock::now();
      size_t iAt = 0;
      // Of 20 bytes, two records are taken here and the last 4 bytes wait for the next read.
      for (; iAt + sizeof(CProgress) <= c.c_strPending.size(); iAt += sizeof(CProgress)) {
        CProgress pr;
        std::memcpy(&pr, c.c_strPending.data() + iAt, sizeof(pr));
        if (pr.pr_ulWhat == PR_STARTED) {
          c.c_iCurrent = pr.pr_iChange;
          c.c_bAccepted = false;
        } else if (pr.pr_ulWhat == PR_ACCEPTED) {
          c.c_bAccepted = true;
          p_st.st_ctAccepted++;
        } else {
          c.c_iCurrent = c.c_sb.sb_iTo;
          c.c_iNext = size_t(pr.pr_iChange) + 1;
          p_st.st_ctTried++;
        }
      }
      c.c_strPending.erase(0, iAt);
    }
  }

  void End(CChild &c) {
    Read(c);
    close(c.c_fdProgress);
    int iStatus = 0;
    waitpid(c.c_pid, &iStatus, 0);
    const bool bClean = WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0;
    if (bClean && c.c_iCurrent == c.c_sb.sb_iTo) {
      std::filesystem::remove(c.c_strOutput);
      return;
    }
    // A child that ends between two changes is charged with the next one; after its last, with the last.
    size_t iChange = c.c_iCurrent;
    // Set when the charged change had already ended, as Read has then counted it as tried. In a
    // batch from 0 to 64, a child that dies in change 10 is charged with 10; one that dies after
    // ending 63 has c_iNext at 64 and is charged with 63.
    bool bCounted = false;
    if (iChange == c.c_sb.sb_iTo) iChange = c.c_iNext;
    if (iChange == c.c_sb.sb_iTo) {
      iChange--;
      bCounted = true;
    }
    // c_bAccepted keeps its value when a change ends, so it counts only if the charged change was
    // the one under way.
    CSweepFault sf = {iChange, c.c_bAccepted && c.c_iCurrent == iChange, FaultLines(c.c_strOutput, iStatus)};
    if (c.c_bTimedOut)
      sf.sf_astrLines.insert(sf.sf_astrLines.begin(),
                             "no end within " + std::to_string(p_ss.ss_iTimeoutSeconds) + " s");
    std::filesystem::remove(c.c_strOutput);
    if (!bCounted) p_st.st_ctTried++;
    if (p_ss.ss_fnOnFault) p_ss.ss_fnOnFault(sf);
    p_st.st_afault.push_back(std::move(sf));
    // A fault in change 10 of a batch from 0 to 64 queues 11 to 64; a fault in the last change
    // queues nothing.
    if (iChange + 1 < c.c_sb.sb_iTo) p_asbWaiting.push_front({iChange + 1, c.c_sb.sb_iTo});
  }
};

} // namespace

CSweepTally swpRunChanges(const std::vector<CSweepBatch> &asb, const FSweepChange &fnChange, const CSweepSettings &ss) {
  return CPool(fnChange, ss).Run(asb);
}
