/*
 * Keeps journal entries in a ring of pointers and describes each group by its first slot and its
 * entry count. Begin opens a group, Add stores entries at the write position, and End moves the
 * group to the closed list. The journal owns the entries, and a slot is null whenever it holds
 * none; the freeing code relies on that.
 */
#include "gui/core/ActionJournal.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CJournalAction, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();
MD_BEGIN_CLASS(CNullJournalAction, CJournalAction, 1, MDO_CREATABLE)
MD_END_CLASS();

// Zero sizes are raised to 1, because positions are taken modulo the slot count and End needs room
// for one group.
CActionJournal::CActionJournal(ULONG ctRingSlots, INDEX ctMaxGroups)
    : aj_ctRingSlots(ctRingSlots > 0 ? ctRingSlots : 1), aj_ctMaxGroups(ctMaxGroups > 0 ? ctMaxGroups : 1),
      aj_apjaRing(nullptr), aj_ulWrite(0), aj_bOpen(FALSE), aj_ctChanges(0) {}

CActionJournal::~CActionJournal() {
  // The groups go before the ring, since their entries are found through its slots.
  if (aj_bOpen) DeleteGroup(aj_gOpen);
  for (const CGroup &g : aj_agClosed) DeleteGroup(g);
  aj_agClosed.Clear();
  if (aj_apjaRing != nullptr) memFree(aj_apjaRing);
}

void CActionJournal::Begin() {
  if (aj_bOpen) End("???", 0);
  if (aj_apjaRing == nullptr) {
    aj_apjaRing = static_cast<CJournalAction **>(memAllocate(sizeof(CJournalAction *) * aj_ctRingSlots, nullptr));
    // The slots must start as null, because FreeWriteSlot takes anything else for a live entry.
    for (ULONG i = 0; i < aj_ctRingSlots; i++) aj_apjaRing[i] = nullptr;
  }
  aj_bOpen = TRUE;
  aj_gOpen = CGroup();
  aj_gOpen.g_ulStart = aj_ulWrite;
  aj_ctChanges++;
}

void CActionJournal::Add(CJournalAction *pja) {
  aj_ctChanges++;
  if (!aj_bOpen) {
    memDeleteObject(pja);
    return;
  }
  FreeWriteSlot();
  aj_apjaRing[aj_ulWrite] = pja;
  aj_ulWrite = (aj_ulWrite + 1) % aj_ctRingSlots;
  aj_gOpen.g_ctEntries++;
}

void CActionJournal::End(const char *, ULONG ulData) {
  if (!aj_bOpen) return;
  aj_bOpen = FALSE;
  if (aj_gOpen.g_ctEntries == 0) {
    aj_ctChanges++;
    return;
  }
  while (aj_agClosed.Count() >= aj_ctMaxGroups) DropOldestClosedGroup();
  aj_gOpen.g_ulData = ulData;
  aj_agClosed.Push(aj_gOpen);
}

// Follows the group round the end of the ring: with 4 slots, start 3 and 2 entries, it frees slots
// 3 and 0.
void CActionJournal::DeleteGroup(const CGroup &g) {
  ULONG ulSlot = g.g_ulStart;
  for (INDEX i = 0; i < g.g_ctEntries; i++) {
    memDeleteObject(aj_apjaRing[ulSlot]);
    aj_apjaRing[ulSlot] = nullptr;
    ulSlot = (ulSlot + 1) % aj_ctRingSlots;
  }
}

void CActionJournal::DropOldestClosedGroup() {
  DeleteGroup(aj_agClosed[0]);
  aj_agClosed.Delete(0);
}

void CActionJournal::FreeWriteSlot() {
  while (aj_apjaRing[aj_ulWrite] != nullptr && aj_agClosed.Count() > 0) DropOldestClosedGroup();
  if (aj_apjaRing[aj_ulWrite] == nullptr) return;
  // The open group alone fills the ring: its own oldest entry gives way.
  memDeleteObject(aj_apjaRing[aj_ulWrite]);
  aj_apjaRing[aj_ulWrite] = nullptr;
  // With 4 slots all held by an open group that starts at 0, the write position is 0 again. Slot 0
  // is freed, the start becomes 1 and the count 3; Add then brings the count back to 4.
  aj_gOpen.g_ulStart = (aj_gOpen.g_ulStart + 1) % aj_ctRingSlots;
  aj_gOpen.g_ctEntries--;
}

namespace {
CActionJournal &GuiJournal() {
  static CActionJournal s_aj;
  return s_aj;
}
} // namespace

void guiBeginJournalAction() { GuiJournal().Begin(); }
// The journal takes over the entry, and deletes it at once if no group is open, so the caller must
// not use it afterwards.
void guiAddJournalEntry(CJournalAction *pja) { GuiJournal().Add(pja); }
void guiAddNullJournalEntry() { GuiJournal().Add(memNew<CNullJournalAction>()); }
void guiEndJournalAction(const char *strDescription, ULONG ulData) { GuiJournal().End(strDescription, ulData); }
INDEX guiGetJournalChangeCount() { return GuiJournal().GetChangeCount(); }
