#pragma once
// The action journal: text controls record undoable edits in numbered groups. A group is opened, filled with
// entries and closed with a description and a data word. Entries live in one ring of slots; at most 256
// closed groups are kept, the oldest being dropped with its entries. When the ring comes round to slots that
// a kept group still holds, that group is dropped whole first, so no slot is ever shared (and no entry
// deleted twice).

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"

// One recorded edit. The two operations are what a replaying editor would call.
class CJournalAction : public CObject {
  MD_DECLARE_CLASS(CJournalAction)
public:
  virtual void Undo() = 0;
  virtual void Redo() = 0;
};

// A placeholder entry that does nothing.
class CNullJournalAction : public CJournalAction {
  MD_DECLARE_CLASS(CNullJournalAction)
public:
  void Undo() override {}
  void Redo() override {}
};

// One journal. The GUI keeps one for the whole run; a journal of a smaller ring serves where the wrapping
// itself is to be seen.
class CActionJournal {
public:
  static constexpr ULONG DEFAULT_RING_SLOTS = 1048576;
  static constexpr INDEX DEFAULT_MAX_GROUPS = 256;

  struct CGroup {
    ULONG g_ulStart = 0;  // first slot in the ring
    INDEX g_ctEntries = 0;
    ULONG g_ulData = 0;   // given when the group is closed
  };

  explicit CActionJournal(ULONG ctRingSlots = DEFAULT_RING_SLOTS, INDEX ctMaxGroups = DEFAULT_MAX_GROUPS);
  ~CActionJournal();
  CActionJournal(const CActionJournal &) = delete;
  CActionJournal &operator=(const CActionJournal &) = delete;

  // Closes an open group first (as "???" with data 0); the ring is allocated on the first call.
  void Begin();
  // Records an entry in the open group; without one the entry is deleted at once.
  void Add(CJournalAction *pja);
  // Closes the open group: an empty one is dropped, otherwise it is kept with the data word.
  void End(const char *strDescription, ULONG ulData);
  INDEX GetChangeCount() const { return aj_ctChanges; }

  BOOL HasOpenGroup() const { return aj_bOpen; }
  INDEX GetClosedGroupCount() const { return aj_agClosed.Count(); }
  const CGroup &GetClosedGroup(INDEX i) const { return aj_agClosed[i]; }
  const CGroup &GetOpenGroup() const { return aj_gOpen; }
  ULONG GetWritePosition() const { return aj_ulWrite; }

private:
  void DeleteGroup(const CGroup &g);
  void DropOldestClosedGroup();
  // Makes the slot at the write position free before it is written.
  void FreeWriteSlot();

  ULONG aj_ctRingSlots;
  INDEX aj_ctMaxGroups;
  CJournalAction **aj_apjaRing; // null until the first group
  ULONG aj_ulWrite;
  BOOL aj_bOpen;
  CGroup aj_gOpen;
  CStaticStackArray<CGroup> aj_agClosed; // oldest first
  INDEX aj_ctChanges;
};

// The GUI's journal.
void guiBeginJournalAction();
void guiAddJournalEntry(CJournalAction *pja);
void guiAddNullJournalEntry();
void guiEndJournalAction(const char *strDescription, ULONG ulData);
INDEX guiGetJournalChangeCount();
