#pragma once
// Animation hosts and queues. A host names the animation sets a model may play; a queue records what an
// instance plays: lists of played animations that cross-fade into each other (oldest list first), each
// animation with its start time on the animation clock, speed, strength and flags.
//
//   PlayedList pl = paq->NewPlayedList(0.25f);             // fades in over a quarter second
//   PlayedAnim pa = paq->PlayAnimation(pl, "Walk", 1.0f, 1.0f, 0.0f, PAF_LOOPING, 0);
//   if (aniBeginEvaluation(paq)) {                         // samples against the clock
//     aniEvaluate(eq);                                     // as often as needed (AnimEvaluation.h)
//   }
//   aniEndEvaluation();
//
// Every change of a queue raises its age, so that caches of evaluated poses notice it. One thread animates at
// a time: the clock, the current queue and its samples are module globals.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"
#include "core/resources/SmartObject.h"
#include "engine/model/AnimClock.h"
#include "engine/model/AnimSet.h"

class CAnimQueue;
class CMotionHandler;
class CResource;

enum PlayedAnimFlags : ULONG {
  PAF_LOOPING = 1,
  PAF_REMOVEONEND = 2,
  PAF_REVERSE = 4,
  PAF_MANUAL_STEP = 8,
};
MD_DECLARE_ENUM(PlayedAnimFlags);

struct CAnimSetInstance {
  MD_DECLARE_STRUCT(CAnimSetInstance)
public:
  Ptr<CAnimSet> asi_pasAnimSet;
};

// Editor-side source data of a host.
class CEditAnimHost : public CObject {
  MD_DECLARE_CLASS(CEditAnimHost)
};

class CAnimHost {
  MD_DECLARE_CLASS_COMMON_(CAnimHost)
public:
  CAnimHost() = default;
  CAnimHost(const CAnimHost &) = delete;
  CAnimHost &operator=(const CAnimHost &) = delete;
  // Asks the installed editor hook to release the editor data first, then deletes it.
  virtual ~CAnimHost();
  virtual CDataType *mdGetDataType() const { return md_pdtClassType; }
  // Told how much the host was modified; nothing here.
  virtual void OnModified(INDEX ctModifications);
  // The resource whose file names the host in warnings; none here.
  virtual CResource *GetOwnerResource();

  // The first animation of that name in the sets in order; sets that resolve to nothing are passed over.
  CAnimation *FindAnimation(IDENT idAnimation) const;
  // Appends every set that resolves to a loaded set.
  void GetAnimSets(CStaticStackArray<CAnimSet *> &apas) const;

  CStaticArray<CAnimSetInstance> ah_aasiAnimSets;
  CEditAnimHost *ah_peahEdit = nullptr; // owned
};

// Asked to release a host's editor data before the host deletes it; null for none. Returns the previous hook.
using FAnimHostEditRelease = void (*)(CAnimHost *pah);
FAnimHostEditRelease aniSetAnimHostEditRelease(FAnimHostEditRelease pfRelease);

// Handles to a played animation and a played list: identities within a queue.
struct PlayedAnim {
  MD_DECLARE_STRUCT(PlayedAnim)
public:
  ULONG pa_ulAnim = 0xFFFFFFFF;
  ULONG pa_ulList = 0xFFFFFFFF;
  CAnimQueue *pa_paq = nullptr;
};
struct PlayedList {
  MD_DECLARE_STRUCT(PlayedList)
public:
  ULONG pl_ulList = 0xFFFFFFFF;
  CAnimQueue *pl_paq = nullptr;
};

struct PlayedAnimImp {
  MD_DECLARE_STRUCT(PlayedAnimImp)
public:
  ULONG pai_ulIdent = 0;
  Time pai_tmStartTime;       // the clock when frame zero of the play was
  FLOAT pai_fSpeedMul = 1.0f;
  FLOAT pai_fOoSpeedMul = 1.0f;
  FLOAT pai_fTimeOffset = 0.0f; // added to the elapsed time; the whole play time with PAF_MANUAL_STEP
  FLOAT pai_fAnimStrength = 1.0f;
  IDENT pai_idAnimation;
  ULONG pai_ulFlags = 0; // PlayedAnimFlags
  INDEX pai_iAnimationGroup = 0;
};

struct PlayedListImp {
  MD_DECLARE_STRUCT(PlayedListImp)
public:
  ULONG pli_ulIdent = 0;
  Time pli_tmStartTime;
  FLOAT pli_fFadeTime = 0.0f; // seconds over which the list fades in
  FLOAT pli_fOoFadeTime = 0.0f;
  CStaticStackArray<PlayedAnimImp> pli_apaPlayedAnims;
};

struct ActiveAnimEvent {
  MD_DECLARE_STRUCT(ActiveAnimEvent)
public:
  ULONG aae_ulEvent = 0;
  ULONG aae_ulAnimation = 0;
  ULONG aae_ulLastActive = 0;
  CAnimEvent *aae_paeEvent = nullptr;
  IDENT aae_idAnimation;
  INDEX aae_iEventIndex = -1;
  CAnimEventHandler *aae_paehHandler = nullptr;
};

// The motion handlers that a queue owns and deletes with itself: those it read from a file, or got as copies
// when it was cloned through the metadata. A handler that its owner adds stays the owner's. A C++ copy of a
// queue owns none (the handlers it lists are the original's).
class CAnimQueueOwnedHandlers {
public:
  CAnimQueueOwnedHandlers() = default;
  CAnimQueueOwnedHandlers(const CAnimQueueOwnedHandlers &) {}
  CAnimQueueOwnedHandlers &operator=(const CAnimQueueOwnedHandlers &) { return *this; }
  ~CAnimQueueOwnedHandlers() { DeleteAll(); }

  // The owned ones become exactly those listed (after a read or a clone made the list).
  void TakeListed(const CDynamicContainer<CMotionHandler> &amh);
  // Gives up one (it was taken out of the queue: whoever took it out has it); FALSE when it is not owned.
  BOOL Release(CMotionHandler *pmh);
  void DeleteAll();

private:
  CStaticStackArray<CMotionHandler *> oh_apmh;
};

struct CAnimQueueImp {
  MD_DECLARE_STRUCT(CAnimQueueImp)
public:
  ULONG aq_ulAge = 0;
  CStaticStackArray<PlayedListImp> aq_aplLists;              // oldest first
  CDynamicContainer<CMotionHandler> aq_amhMotionHandlers;     // listed; deleted by the queue when owned below
  CStaticStackArray<ActiveAnimEvent> aq_aaaeActiveEvents;
  ULONG aq_ulPlayedLists = 0;
  ULONG aq_ulPlayedAnims = 0;
  ULONG aq_ulEventCounter = 0;
  CAnimQueueOwnedHandlers aq_ohOwned; // not stored

  // After a read: the inverses recomputed; fade times and speeds that are no finite numbers are refused
  // through the reader; the handlers read are the queue's own.
  void AfterLoad();
  // After a metadata clone: the copies of the handlers are the clone's own.
  void AfterClone();
};

class CAnimQueue : public CObject {
  MD_DECLARE_CLASS(CAnimQueue)
public:
  CAnimQueue();
  CAnimQueue(const CAnimQueue &aq);
  CAnimQueue &operator=(const CAnimQueue &aq);
  ~CAnimQueue() override;

  // The owner's host; none when the owner has none.
  virtual CAnimHost *GetAnimHost() = 0;
  // The host that sampling looks animations up in.
  virtual CAnimHost *GetSamplingHost() = 0;

  // Lists a motion handler after the others; the queue never deletes it.
  void AddMotionHandler(CMotionHandler *pmh);
  // Takes the handler out, keeping the order of the others; nothing when it is not listed. A handler that
  // the queue read from a file is then the caller's to delete.
  void RemoveMotionHandler(CMotionHandler *pmh);
  ULONG GetAge() const { return aq_paqi->aq_ulAge; }

  // A new newest list that starts now and fades in over the given seconds (0 cuts). Lists that have been
  // fully faded over go first. A fade time below 0 or no finite number is refused (logged) and 0 is used.
  PlayedList NewPlayedList(FLOAT fFadeTime);
  // Plays an animation in a list from now on. A speed of 0 or one that is no finite number, a strength or
  // offset that is no finite number, or a list that is not this queue's, is refused with a warning and
  // gives the empty handle.
  PlayedAnim PlayAnimation(const PlayedList &pl, IDENT idAnimation, FLOAT fSpeedMul, FLOAT fStrength,
                           FLOAT fTimeOffset, ULONG ulFlags, INDEX iGroup);
  // Stops a played animation or a whole list; FALSE when the handle names nothing of this queue.
  BOOL StopAnimation(const PlayedAnim &pa);
  BOOL StopList(const PlayedList &pl);
  // Drops the lists that a newer list has fully faded in over, and the animations marked PAF_REMOVEONEND
  // that have ended and faded out, as the clock stands; TRUE when anything went.
  BOOL RemoveExpired();

  // The records of a played animation and a list, or null.
  PlayedAnimImp *FindPlayedAnim(const PlayedAnim &pa);
  PlayedListImp *FindPlayedList(const PlayedList &pl);

  CAnimQueueImp *aq_paqi; // owned

private:
  void NoteChange() { aq_paqi->aq_ulAge++; }
};

// Samples the queue against the clock and makes it the current one; TRUE when it had a played animation to
// look at or a motion handler. Between this and aniEndEvaluation no other queue may be sampled.
BOOL aniBeginEvaluation(CAnimQueue *paq);
// Finishes the motion handlers and forgets the current queue and its samples.
void aniEndEvaluation();
