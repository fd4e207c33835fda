#pragma once
// Input that the X server itself delivers, as a user's keyboard and mouse give it: the server sends each key
// to the window that has its keyboard focus then, and each click to the window under the pointer, so a test
// sees what the program makes of the display's focus, not only of events put into its own queue. Kept apart
// from the engine's headers, whose names Xlib's clash with.

#include <string>

class XServerInput {
public:
  // Opens the display that DISPLAY names; Usable() says whether it and the server's input extension are there.
  XServerInput();
  ~XServerInput();
  XServerInput(const XServerInput &) = delete;
  XServerInput &operator=(const XServerInput &) = delete;

  bool Usable() const;
  // The box (left, top, width, height) on the screen of the top-level window of the title that the screen
  // shows; false when there is no such window shown.
  bool WindowBox(const char *strTitle, int &x, int &y, int &iWidth, int &iHeight) const;
  // A left click at screen coordinates.
  void Click(int x, int y);
  // A key by its X name ("Escape", "Delete", "Return"), with Control held when asked.
  void Key(const char *strKeyName, bool bControl = false);
  // Printable ASCII typed key by key, with Shift where the keyboard's map needs it.
  void Type(const std::string &strText);
  // Returns when the server has handled everything sent so far, so that its events are on their way to the
  // program before the test lets the program go on.
  void Sync();

private:
  struct Library;
  void *xsi_pDisplay = nullptr;
  Library *xsi_pLibrary = nullptr;
};
