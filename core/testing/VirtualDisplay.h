#pragma once
// A display for tests of the display backend: the one at hand (DISPLAY set), or a virtual X server (Xvfb)
// started for the object's lifetime, with DISPLAY pointing at it meanwhile.

#include <string>

class CVirtualDisplay {
public:
  CVirtualDisplay() = default;
  // Ends the server it started and puts DISPLAY back.
  ~CVirtualDisplay();
  CVirtualDisplay(const CVirtualDisplay &) = delete;
  CVirtualDisplay &operator=(const CVirtualDisplay &) = delete;

  // Starts the server and returns its display name (":N"), or an empty text when it cannot start. The server
  // writes its display number to a pipe once it accepts connections, so the read is the wait.
  std::string Start();
  // The display at hand, else a started server made the display; FALSE when there is neither.
  bool Use();

private:
  int vd_pid = 0;
  bool vd_bDisplaySet = false;
  std::string vd_strOldDisplay;
  bool vd_bHadDisplay = false;
};


// The video start-up loads the X and GL libraries, and its end unloads them before the leak check of the
// sanitiser build runs, which then can no longer name them for the blocks they keep for the process's life.
// Kept loaded for good, their blocks stay reachable from their own data. Use does it.
void tstKeepDisplayLibrariesLoaded();
