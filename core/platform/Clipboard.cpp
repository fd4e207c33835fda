/*
 * Keeps one text clipboard for the whole process, guarded by a mutex that each call holds only
 * while it runs. An open flag spans the calls in between: emptying, setting and reading text fail
 * unless somebody has opened the clipboard. The text outlives closing and stays until it is
 * replaced or emptied.
 */
#include "core/platform/Clipboard.h"

#include <mutex>

namespace {

struct CClipboard {
  std::mutex cb_mx;
  bool cb_bOpen = false;
  bool cb_bHasText = false;
  CWideString cb_wstrText;
  // Emptying a fresh clipboard and then setting text takes this from 1 to 3, since each of the two
  // counts as a change.
  ULONG cb_ulSequence = 1;
};

// Built on first use and never destroyed, so that static destructors may still use it.
CClipboard &Clipboard() {
  static CClipboard *s_pcb = new CClipboard();
  return *s_pcb;
}

} // namespace

BOOL sysOpenClipboard() {
  CClipboard &cb = Clipboard();
  std::lock_guard<std::mutex> lg(cb.cb_mx);
  // A second open fails at once instead of waiting, even on the same thread, because no owner is
  // recorded.
  if (cb.cb_bOpen) return FALSE;
  cb.cb_bOpen = true;
  return TRUE;
}

void sysCloseClipboard() {
  CClipboard &cb = Clipboard();
  std::lock_guard<std::mutex> lg(cb.cb_mx);
  cb.cb_bOpen = false;
}

BOOL sysEmptyClipboard() {
  CClipboard &cb = Clipboard();
  std::lock_guard<std::mutex> lg(cb.cb_mx);
  if (!cb.cb_bOpen) return FALSE;
  cb.cb_bHasText = false;
  cb.cb_wstrText = CWideString();
  cb.cb_ulSequence++;
  return TRUE;
}

BOOL sysSetClipboardText(const CWideString &wstrText) {
  CClipboard &cb = Clipboard();
  std::lock_guard<std::mutex> lg(cb.cb_mx);
  if (!cb.cb_bOpen) return FALSE;
  // An empty string still counts as text; only emptying clears this flag.
  cb.cb_bHasText = true;
  cb.cb_wstrText = wstrText;
  cb.cb_ulSequence++;
  return TRUE;
}

BOOL sysIsClipboardTextAvailable() {
  CClipboard &cb = Clipboard();
  std::lock_guard<std::mutex> lg(cb.cb_mx);
  return cb.cb_bHasText;
}

BOOL sysGetClipboardText(CWideString &wstrText) {
  CClipboard &cb = Clipboard();
  std::lock_guard<std::mutex> lg(cb.cb_mx);
  if (!cb.cb_bOpen || !cb.cb_bHasText) return FALSE;
  wstrText = cb.cb_wstrText;
  return TRUE;
}

ULONG sysGetClipboardSequenceNumber() {
  CClipboard &cb = Clipboard();
  std::lock_guard<std::mutex> lg(cb.cb_mx);
  return cb.cb_ulSequence;
}
