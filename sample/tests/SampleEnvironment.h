#pragma once
// What the sample's programs see of the host while a test runs them: a fixed user and English messages, an
// offscreen window, and no folders of the host's own that could steer where they write.

#include "core/platform/tests/ScopedVariable.h"

// The sample game's folder under the installation's drive.
inline const char *const g_strGame = "Program Files/Telmora Sample Game";

struct CSampleRunEnvironment {
  CScopedVariable sre_user{"USERNAME", "tester"};
  CScopedVariable sre_language{"LANG", "en_US.UTF-8"};
  CScopedVariable sre_all{"LC_ALL", nullptr};
  CScopedVariable sre_messages{"LC_MESSAGES", nullptr};
  CScopedVariable sre_video{"TELMORA_VIDEO", "offscreen"};
  CScopedVariable sre_display{"DISPLAY", nullptr};
  CScopedVariable sre_temp{"TEMP", nullptr};
  CScopedVariable sre_files{"ProgramFiles", nullptr};
};
