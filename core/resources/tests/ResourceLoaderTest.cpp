// The resource loader: loads on its one worker thread, nested loads, the main thread's tasks while it waits,
// errors that reach the waiting caller, pausing, and metadata files read on the worker.

#include "LoaderTestSupport.h"

#include "core/base/Exception.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Service.h"
#include "core/platform/SyncEvent.h"
#include "core/platform/TaskPool.h"
#include "core/platform/Threads.h"
#include "core/resources/ResourceLoader.h"
#include "core/resources/ResourceProxy.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Sends loads to the loader's single worker thread and checks which thread did the work, using
// records of loads and tasks that the test classes keep. Lines such as "nest", "task", "fail" and
// "crash" in the test files steer what happens inside a load. The caller normally waits, and while
// it waits the main thread must serve the tasks that loads post, or both sides would block.
// Pausing holds back queued loads until the loader is resumed.
class ResourceLoaderTest : public CLoaderFixture {};

// A plain loader task that says when it has run.
class CSignalTask : public CBaseTask {
public:
  // Keeps a bare pointer, so the event must live until the task has run.
  explicit CSignalTask(CSyncEvent *pev) : st_pev(pev) {}
  void Execute(CTaskPool &) override { st_pev->Set(); }

private:
  CSyncEvent *st_pev;
};

TEST_F(ResourceLoaderTest, TheServiceIsDeclaredForTheApplicationGroup) {
  const CService *psvc = svcFindService(IDENT("Service.ResourceLoader"));
  ASSERT_NE(psvc, nullptr);
  EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.Application"));
  EXPECT_EQ(psvc->svc_iRunLevel, 0);
  EXPECT_EQ(psvc->svc_iPriority, 2);
  EXPECT_EQ(psvc->svc_sstType, SST_AUTOMATIC);
  EXPECT_EQ(psvc->svc_pfStart, &resStartResourceLoader);
  EXPECT_EQ(psvc->svc_pfStop, &resStopResourceLoader);
}

TEST_F(ResourceLoaderTest, ALoadRunsOnTheWorkerWhileTheCallerWaits) {
  WriteFile("Data/Rocks.ltx", {"res 1 Granite"});
  const Ptr<CResource> prs = resObtainResource(LtType(), "Data/Rocks.ltx", "");
  ASSERT_NE(prs.Get(), nullptr);
  const std::vector<CLtLoad> aLoads = ltLoads();
  ASSERT_EQ(aLoads.size(), 1u);
  EXPECT_EQ(aLoads[0].ld_iThreadId, WorkerThreadId());
  EXPECT_NE(aLoads[0].ld_iThreadId, thrGetMainThreadId());
}

TEST_F(ResourceLoaderTest, WithoutTheLoaderTheCallerLoadsItself) {
  // With no worker running the request must not be queued, as nobody would take it; the calling
  // thread loads the file itself.
  resStopResourceLoader();
  WriteFile("Data/Rocks.ltx", {"res 1 Granite"});
  const Ptr<CResource> prs = resObtainResource(LtType(), "Data/Rocks.ltx", "");
  ASSERT_NE(prs.Get(), nullptr);
  ASSERT_EQ(ltLoads().size(), 1u);
  EXPECT_EQ(ltLoads()[0].ld_iThreadId, thrGetMainThreadId());
}

TEST_F(ResourceLoaderTest, ALoadAskedForFromInsideALoadRunsAtOnceOnTheWorker) {
  // The inner load is asked for by the worker itself. Queued behind the outer load, it would wait
  // for a thread that is waiting for it, so it has to run at once.
  WriteFile("Data/Wall.ltx", {"res 1 Wall", "nest Data/Brick.ltx"});
  WriteFile("Data/Brick.ltx", {"res 1 Brick"});
  const Ptr<CResource> prsWall = resObtainResource(LtType(), "Data/Wall.ltx", "");
  ASSERT_NE(prsWall.Get(), nullptr);
  CResource *prsBrick = static_cast<CLtResource *>(prsWall.Get())->lr_prsLink.Get();
  ASSERT_NE(prsBrick, nullptr);
  EXPECT_STREQ(prsBrick->GetFileName(), "Data/Brick.ltx");
  const std::vector<CLtLoad> aLoads = ltLoads();
  ASSERT_EQ(aLoads.size(), 2u);
  for (const CLtLoad &ld : aLoads)
    EXPECT_EQ(ld.ld_iThreadId, WorkerThreadId()) << ld.ld_strPath;
}

TEST_F(ResourceLoaderTest, ALoadThatAsksForItsOwnFileFailsInsteadOfHanging) {
  // Here the inner request names the file that is still loading. Waiting for it could not end, so
  // it becomes an error that fails the outer load too.
  WriteFile("Data/Loop.ltx", {"res 1 Loop", "nest Data/Loop.ltx"});
  CLogWatch lw;
  EXPECT_THROW(resObtainResource(LtType(), "Data/Loop.ltx", ""), CException);
  EXPECT_EQ(lw.Count(CMT_ERROR, "'Data/Loop.ltx' is asked for while it loads."), 1);
  EXPECT_EQ(FindFile("Data/Loop.ltx"), nullptr);
}

TEST_F(ResourceLoaderTest, TheMainThreadRunsTheTasksOfALoadWhileItWaitsForIt) {
  // The load waits until its task has run: only a main thread that serves tasks while it waits lets it end.
  WriteFile("Data/Texture.ltx", {"res 1 Texture", "task"});
  const Ptr<CResource> prs = resObtainResource(LtType(), "Data/Texture.ltx", "");
  ASSERT_NE(prs.Get(), nullptr);
  const std::vector<CLtTaskRun> aRuns = ltTaskRuns();
  ASSERT_EQ(aRuns.size(), 1u);
  EXPECT_EQ(aRuns[0].tr_iThreadId, thrGetMainThreadId());
  // The task was given the very resource that the caller receives afterwards.
  EXPECT_EQ(aRuns[0].tr_prs, prs.Get());
  ASSERT_EQ(ltLoads().size(), 1u);
  EXPECT_EQ(ltLoads()[0].ld_iThreadId, WorkerThreadId());
}

TEST_F(ResourceLoaderTest, TasksQueuedOffTheMainThreadRunAtTheNextUseOfTheResourceFirstThirdSecond) {
  CLtResource *prs = memNew<CLtResource>();
  // The Ptr is made before the thread posts, so taking the reference cannot set off the queue
  // early.
  Ptr<CResource> prsHeld = prs;
  // Posting from a thread other than the main one leaves the tasks queued, since they must run on
  // the main thread.
  std::thread thr([prs] {
    for (INDEX iTag = 1; iTag <= 3; iTag++) {
      CLtTask *ptask = memNew<CLtTask>();
      ptask->lt_iTag = iTag;
      resPostResourceTask(prs, ptask);
    }
  });
  thr.join();
  EXPECT_TRUE(ltTaskRuns().empty());
  // Reads the flag through the raw pointer, because a use of the Ptr would already resolve the
  // resource and clear it.
  EXPECT_NE(prs->so_ulFlags & SOF_RESOLVE, 0u);
  // A use of a Ptr on the main thread resolves the resource, which runs its queue.
  EXPECT_EQ(prsHeld.Get(), prs);
  const std::vector<CLtTaskRun> aRuns = ltTaskRuns();
  ASSERT_EQ(aRuns.size(), 3u);
  // Posted as 1, 2, 3, the tasks run as 1, 3, 2, so a task must not count on an earlier posted one
  // having run.
  const INDEX aiExpected[] = {1, 3, 2};
  for (size_t i = 0; i < aRuns.size(); i++) {
    EXPECT_EQ(aRuns[i].tr_iTag, aiExpected[i]);
    EXPECT_EQ(aRuns[i].tr_iThreadId, thrGetMainThreadId());
    EXPECT_EQ(aRuns[i].tr_prs, prs);
  }
  EXPECT_EQ(prs->so_ulFlags & SOF_RESOLVE, 0u);
}

TEST_F(ResourceLoaderTest, TasksQueuedForAnObjectThatMovedRunForItsNewPlace) {
  CLtResource *prsOld = memNew<CLtResource>();
  CLtResource *prsNew = memNew<CLtResource>();
  std::thread thr([prsOld] { resPostResourceTask(prsOld, memNew<CLtTask>()); });
  thr.join();
  // Hands the queue over and must come before the old object is deleted, since tasks of a deleted
  // resource are dropped.
  resObjectMoved(prsOld, prsNew);
  EXPECT_NE(prsNew->so_ulFlags & SOF_RESOLVE, 0u) << "the main thread must be sent to the new object's queue";
  // The old object may go now: the tasks are the new one's.
  memDeleteObject(prsOld);
  EXPECT_EQ(resRunPendingTasks(), 1);
  const std::vector<CLtTaskRun> aRuns = ltTaskRuns();
  ASSERT_EQ(aRuns.size(), 1u);
  EXPECT_EQ(aRuns[0].tr_prs, prsNew);
  // An object with nothing recorded moves without effect.
  CLtResource *prsIdle = memNew<CLtResource>();
  resObjectMoved(prsIdle, prsNew);
  // The only task ran above, so neither the idle object nor the new one has anything left.
  EXPECT_EQ(resRunPendingTasks(), 0);
  EXPECT_EQ(ltTaskRuns().size(), 1u);
  memDeleteObject(prsIdle);
  memDeleteObject(prsNew);
}

TEST_F(ResourceLoaderTest, TasksOfADestroyedResourceAreDroppedUnrun) {
  CLtResource *prs = memNew<CLtResource>();
  std::thread thr([prs] { resPostResourceTask(prs, memNew<CLtTask>()); });
  thr.join();
  // Deleting the resource must discard its queue, or a task would later run on freed memory.
  memDeleteObject(prs);
  EXPECT_EQ(resRunPendingTasks(), 0);
  EXPECT_TRUE(ltTaskRuns().empty());
}

TEST_F(ResourceLoaderTest, AFailedLoadReachesTheWaitingCallerAsAnException) {
  WriteFile("Data/Rocks.ltx", {"res 1 Granite"});
  WriteFile("Data/Bad.ltx", {"res 1 Bad", "fail"});
  WriteFile("Data/Crash.ltx", {"crash"});
  m_fs.Write("Data/Plain.txt", "plain");
  struct Case {
    const char *strPath;
    const char *strName;
    const char *strMessage;
  };
  // Each failure happens on the worker or before it, but the caller catches the same exception
  // type with its message unchanged.
  const Case cases[] = {
      {"Data/Bad.ltx", "", "Broken line. (Data/Bad.ltx)"},
      {"Data/Crash.ltx", "", "Out of cheese."},
      {"Data/Plain.txt", "", "Unrecognized file type. (Data/Plain.txt)"},
      {"Data/Rocks.ltx", "Marble",
       "Can't find resource with name 'Marble' of data type 'CLtResource' in file 'Data/Rocks.ltx'."},
      {"", "", "Can't obtain resource file without provided file name."},
  };
  for (const Case &c : cases) {
    try {
      resObtainResource(LtType(), c.strPath, c.strName);
      ADD_FAILURE() << c.strMessage;
    } catch (const CException &ex) {
      EXPECT_STREQ(ex.GetMessage(), c.strMessage);
    }
  }
  // A missing file names itself.
  try {
    resObtainResource(LtType(), "Data/Missing.ltx", "");
    ADD_FAILURE() << "obtained";
  } catch (const CException &ex) {
    EXPECT_NE(std::string(ex.GetMessage()).find("Data/Missing.ltx"), std::string::npos) << ex.GetMessage();
  }
  // The worker survived every failure, and failed loads left no file behind.
  EXPECT_EQ(resObtainResource(LtType(), "Data/Rocks.ltx", "Granite")->rs_iID, 1);
  // Only "Data/Rocks.ltx" is left: asking it for the missing name "Marble" failed, yet the file
  // itself had loaded well and stays.
  EXPECT_EQ(resGetFiles().Count(), 1);
}

TEST_F(ResourceLoaderTest, APausedLoaderHoldsLoadsBackUntilItIsResumed) {
  WriteFile("Data/Rocks.ltx", {"res 1 Granite"});
  resPauseLoading();
  // RPM_QUEUE returns at once with a proxy in place of the resource, so the test can look at the
  // state before the load.
  const Ptr<CResource> prs =
      resObtainNamedResourceRef(LtType(), RPM_QUEUE, FALSE, FALSE, "Data/Rocks.ltx", "");
  CResourceProxy *prp = resProxyOf(prs);
  // A task queued behind the load has run: the worker has taken the load and put it aside.
  CSyncEvent evPassed;
  // Manual reset keeps the event set, so the wait succeeds even if the task ran first.
  evPassed.Create(SEF_MANUALRESET);
  resPostLoaderTask(new CSignalTask(&evPassed), FALSE);
  evPassed.Wait();
  EXPECT_FALSE(prp->IsLoaded());
  EXPECT_EQ(ltCountLoads("Data/Rocks.ltx"), 0);
  EXPECT_EQ(FindFile("Data/Rocks.ltx"), nullptr);

  resResumeLoading();
  // Using the reference waits for the load and then reaches the real resource behind the proxy.
  EXPECT_STREQ(prs->GetName(), "Granite");
  ASSERT_EQ(ltLoads().size(), 1u);
  EXPECT_EQ(ltLoads()[0].ld_iThreadId, WorkerThreadId());
}

TEST_F(ResourceLoaderTest, APauseWaitsForTheLoadThatRunsAndTheThreadThatPausedMayStillLoad) {
  WriteFile("Data/Texture.ltx", {"res 1 Texture", "task"});
  WriteFile("Data/Rocks.ltx", {"res 1 Granite"});
  // The load cannot end before the main thread runs its task, and the main thread is paused meanwhile.
  const Ptr<CResource> prs =
      resObtainNamedResourceRef(LtType(), RPM_QUEUE, FALSE, FALSE, "Data/Texture.ltx", "");
  CResourceProxy *prp = resProxyOf(prs);
  // Waits until the load has begun. A pause that came earlier would hold the load back, and there
  // would be no running load to wait for.
  while (ltCountLoads("Data/Texture.ltx") == 0)
    std::this_thread::yield();
  std::atomic<bool> bLoadedWhenPaused{false};
  std::thread thrPause([prp, &bLoadedWhenPaused] {
    resPauseLoading();
    // Recorded before resuming, so it shows the state at the moment the pause returned.
    bLoadedWhenPaused = prp->IsLoaded() != FALSE;
    resResumeLoading();
  });
  // The pause returns only after the load, which ends only after the main thread has run its task here.
  while (ltTaskRuns().empty())
    resRunPendingTasks();
  // Join only after the loop above. Joining first would block the main thread while the pause
  // waits for the load and the load waits for a task on the main thread.
  thrPause.join();
  EXPECT_TRUE(bLoadedWhenPaused);

  resPauseLoading();
  // This thread is the one that would resume, so a request held back here would wait forever; the
  // pausing thread is therefore let through.
  EXPECT_STREQ(resObtainResource(LtType(), "Data/Rocks.ltx", "")->GetName(), "Granite");
  resResumeLoading();
}

TEST_F(ResourceLoaderTest, AMetadataFileIsReadOnTheWorker) {
  CLtPart paSaved;
  paSaved.pa_iValue = 42;
  mdSaveObject("Data/Part.meta", CMetaPointer(CLtPart::md_pdtClassType, &paSaved));
  const CMetaPointer mp = mdLoadMetaFile("Data/Part.meta");
  ASSERT_EQ(mp.mp_pdtDataType, CLtPart::md_pdtClassType);
  CLtPart *ppa = static_cast<CLtPart *>(static_cast<CObject *>(mp.mp_pObject));
  EXPECT_EQ(ppa->pa_iValue, 42);
  // The part notes the thread that reads it, which proves that the worker did the reading although
  // the main thread made the call.
  EXPECT_EQ(ppa->pa_iReadOnThread, WorkerThreadId());
  // The loaded object belongs to the caller.
  memDeleteObject(ppa);
}

TEST_F(ResourceLoaderTest, AMetadataFileThatCannotBeReadThrowsForTheCaller) {
  try {
    mdLoadMetaFile("Data/Missing.meta");
    ADD_FAILURE() << "read";
  } catch (const CException &ex) {
    EXPECT_NE(std::string(ex.GetMessage()).find("Data/Missing.meta"), std::string::npos) << ex.GetMessage();
  }
  m_fs.Write("Data/Garbage.meta", "this is not a metadata file");
  // A file that exists but has the wrong content fails in the same way as a missing one.
  EXPECT_THROW(mdLoadMetaFile("Data/Garbage.meta"), CException);
}

} // namespace
