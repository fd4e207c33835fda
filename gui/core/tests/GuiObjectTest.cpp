/*
 * Tests the life of GUI objects: registering a kind, creating an object with its interface,
 * attaching augments, sending events and messages, and destroying in two stages. Creation runs
 * through create, initialize and complete; destruction first terminates the object and queues it,
 * and guiDeleteDestroyedObjects later frees the queue. Calls are recorded in two static journals,
 * one filled by the test classes and one by the kind functions below, and comparing a whole
 * journal checks the order of calls as well as their presence. CCodeGuardWatch counts the reports
 * that refused calls make.
 */
#include "GuiTestSupport.h"

#include "core/base/Memory.h"
#include "core/meta/Service.h"
#include "core/resources/Handle.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/ObjectKinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// Each test starts with an empty class journal and ends with an empty destroyed queue, so exact
// journals and queue counts do not depend on the tests that ran before.
class GuiObjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Runs before each test, so the registration has to tolerate being repeated.
    gtRegisterClasses();
    gtJournal().clear();
  }
  // Destroy only queues an object. Without this, memory would stay allocated and the next test's
  // queue count would start too high.
  void TearDown() override { guiDeleteDestroyedObjects(); }

  // An object of the test kind, made in the creators' order.
  static CGtObject *NewObject(const char *strName) {
    IGuiObject *pgoi = guiCreateObject(IDENT("Test.Object"));
    guiInitializeObject(pgoi);
    guiCompleteObject(pgoi);
    // The downcast relies on the kind Test.Object being made by a factory that returns a
    // CGtObject.
    CGtObject *pgto = static_cast<CGtObject *>(IGuiObject::GetObject(pgoi));
    pgto->gto_strName = strName;
    return pgto;
  }
};

// Journals the functions of the kinds that the registry tests register.
std::vector<std::string> &KindCalls() {
  // The kind functions are plain function pointers without a context argument, so they can reach
  // their journal only through static storage.
  static std::vector<std::string> s_astr;
  return s_astr;
}
CGuiObject *CreateObject() { return memNew<CGtObject>(); }
CGuiObject *CreateOtherObject() { return memNew<CGtOtherObject>(); }
// Stands for a factory that is present but fails, which registration cannot notice.
CGuiObject *CreateNoObject() { return nullptr; }
IGuiObject *CreateInterface() { return memNew<IGtObject>(); }
void InitializeA(IDENT idKind, IGuiObject *) { KindCalls().push_back(std::string("initA ") + idKind.ConstData()); }
void InitializeB(IDENT idKind, IGuiObject *) { KindCalls().push_back(std::string("initB ") + idKind.ConstData()); }
void CompleteA(IDENT idKind, IGuiObject *) { KindCalls().push_back(std::string("completeA ") + idKind.ConstData()); }
// Two kinds share this function, which shows whether class init runs once per kind or once per
// function.
void ClassInitShared() { KindCalls().push_back("classinit shared"); }
void ClassInitOther() { KindCalls().push_back("classinit other"); }

TEST_F(GuiObjectTest, KindsRegisterOnceRunTheirClassInitOnceAndKeepTheirFirstBase) {
  KindCalls().clear();
  guiRegisterObjectKind(IDENT("Test.KindOne"), IDENT("Test.BaseOne"), &CreateObject, &CreateInterface, &InitializeA,
                        &CompleteA, &ClassInitShared);
  // A null complete function is allowed. The class init was already run for the first kind, so it
  // is not run again.
  guiRegisterObjectKind(IDENT("Test.KindTwo"), IDENT("Test.BaseOne"), &CreateObject, &CreateInterface, &InitializeA,
                        nullptr, &ClassInitShared);
  // The second registration of a kind replaces its functions, not its base, and runs no class init.
  guiRegisterObjectKind(IDENT("Test.KindOne"), IDENT("Test.BaseTwo"), &CreateOtherObject, &CreateInterface,
                        &InitializeB, nullptr, &ClassInitOther);
  EXPECT_EQ(KindCalls(), Journal({"classinit shared"}));

  const CGuiObjectKind *pgok = guiFindObjectKind(IDENT("Test.KindOne"));
  ASSERT_NE(pgok, nullptr);
  EXPECT_EQ(pgok->gok_idBaseKind, IDENT("Test.BaseOne"));

  IGuiObject *pgoi = guiCreateObject(IDENT("Test.KindOne"));
  ASSERT_NE(pgoi, nullptr);
  EXPECT_EQ(pgoi->goi_id, IDENT("Test.KindOne"));
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  // The class shows that the replaced factory made the object, while the base checked above is
  // still the first one.
  EXPECT_TRUE(guiIsOfClass(pgo, CGtOtherObject::mdGetStaticType()));
  EXPECT_EQ(CGuiObject::GetInterface(pgo), pgoi);
  guiInitializeObject(pgoi);
  guiCompleteObject(pgoi); // the kind has no complete function now
  IGuiObject *pgoiTwo = guiCreateObject(IDENT("Test.KindTwo"));
  guiInitializeObject(pgoiTwo);
  guiCompleteObject(pgoiTwo);
  // KindOne runs InitializeB from its second registration and KindTwo still runs InitializeA. No
  // completeA entry appears, because neither kind has a complete function by now.
  EXPECT_EQ(KindCalls(), Journal({"classinit shared", "initB Test.KindOne", "initA Test.KindTwo"}));
  guiDestroyObject(pgoi);
  guiDestroyObject(pgoiTwo);
}

TEST_F(GuiObjectTest, FaultyRegistrationsAreRefusedAndReported) {
  struct Case {
    const char *strKind;
    FCreateGuiObject pfCreateObject;
    FCreateGuiInterface pfCreateInterface;
    FInitializeGuiObject pfInitialize;
    FClassInit pfClassInit;
  };
  // Each row leaves out one required part and keeps the others valid, so the refusal can have only
  // that cause.
  const Case cases[] = {
      {"", &CreateObject, &CreateInterface, &InitializeA, &ClassInitOther},
      {"Test.NoCreate", nullptr, &CreateInterface, &InitializeA, &ClassInitOther},
      {"Test.NoInterface", &CreateObject, nullptr, &InitializeA, &ClassInitOther},
      {"Test.NoInitialize", &CreateObject, &CreateInterface, nullptr, &ClassInitOther},
      {"Test.NoClassInit", &CreateObject, &CreateInterface, &InitializeA, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strKind);
    KindCalls().clear();
    // A new watch for each row keeps the counts from adding up.
    CCodeGuardWatch cgw;
    guiRegisterObjectKind(IDENT(c.strKind), IDENT(), c.pfCreateObject, c.pfCreateInterface, c.pfInitialize, &CompleteA,
                          c.pfClassInit);
    EXPECT_EQ(cgw.Count(), 1);
    EXPECT_EQ(guiFindObjectKind(IDENT(c.strKind)), nullptr);
    // The class init must not run for a refused kind, so the checks have to come before it.
    EXPECT_TRUE(KindCalls().empty());
  }
}

TEST_F(GuiObjectTest, CreatingAnUnknownKindOrWithAFailingFactoryGivesNullAndReportsOncePerSite) {
  // Registration accepts this kind because the factory pointer is there; the failure shows only
  // when an object is created.
  guiRegisterObjectKind(IDENT("Test.NoObject"), IDENT(), &CreateNoObject, &CreateInterface, &InitializeA, nullptr,
                        &ClassInitOther);
  CCodeGuardWatch cgw;
  EXPECT_EQ(guiCreateObject(IDENT("Test.Unregistered")), nullptr);
  EXPECT_EQ(cgw.Count(), 1);
  // The same guard reports once, so the second attempt leaves the count at 1 although it fails as
  // well. The failing factory below is reported from another place and raises it to 2.
  EXPECT_EQ(guiCreateObject(IDENT("Test.Unregistered")), nullptr);
  EXPECT_EQ(cgw.Count(), 1);
  // The interface made before the object failed is not left behind (the leak check would see it).
  EXPECT_EQ(guiCreateObject(IDENT("Test.NoObject")), nullptr);
  EXPECT_EQ(cgw.Count(), 2);
}

TEST_F(GuiObjectTest, InitializeAndCompleteRefuseInterfacesTheyCannotServe) {
  IGtObject *pgoiLoose = memNew<IGtObject>();
  // The kind is a registered one, so the missing object is the only reason left to refuse this
  // interface.
  pgoiLoose->goi_id = IDENT("Test.Object");
  CCodeGuardWatch cgw;
  guiInitializeObject(nullptr);
  guiInitializeObject(pgoiLoose); // no object
  EXPECT_EQ(cgw.Count(), 2);
  CGtObject *pgto = NewObject("o");
  IGuiObject *pgoi = CGuiObject::GetInterface(pgto);
  // The opposite case: the object is there, but the identifier no longer names a registered kind.
  pgoi->goi_id = IDENT("Test.NotAKind");
  guiCompleteObject(pgoi);
  EXPECT_EQ(cgw.Count(), 3);
  // This interface has no object to be destroyed through, so it is deleted directly.
  memDeleteObject(pgoiLoose);
  CGuiObject::Destroy(pgto);
}

TEST_F(GuiObjectTest, DestroySendsTheTerminationStepsAndDestroysAugmentsLastToFirst) {
  CGtObject *pgto = NewObject("o");
  CGtAugment *apgta[3] = {memNew<CGtAugment>("Augment.A", "A"), memNew<CGtAugment>("Augment.B", "B"),
                          memNew<CGtAugment>("Augment.C", "C")};
  for (CGtAugment *pgta : apgta) guiAttachAugment(pgto, pgta);
  EXPECT_EQ(gtJournal(), Journal({"A:AttachTo", "B:AttachTo", "C:AttachTo"}));
  gtJournal().clear();

  // "Event.Destroyed" goes to the callbacks only: the journal sees it through one.
  guiSubscribeEvent(pgto, IDENT("Event.Destroyed"), nullptr, [](void *, CGuiObject *) -> INDEX {
    gtJournal().push_back("o:callback Event.Destroyed");
    return 0;
  });
  CGuiObject::Destroy(pgto);
  // The owner goes through its three termination events before an augment is touched. Then C, B
  // and A follow, the reverse of the attach order, and each is detached before its own termination
  // events. The owner's destroyed notice comes last, when no augment is left.
  EXPECT_EQ(gtJournal(), Journal({"o:Event.PreTerminate", "o:OnPreTerminate", "o:Event.Terminate", "o:OnTerminate",
                                  "o:Event.PostTerminate",
                                  "C:DetachFrom", "C:Event.PreTerminate", "C:Event.Terminate", "C:Event.PostTerminate",
                                  "B:DetachFrom", "B:Event.PreTerminate", "B:Event.Terminate", "B:Event.PostTerminate",
                                  "A:DetachFrom", "A:Event.PreTerminate", "A:Event.Terminate", "A:Event.PostTerminate",
                                  "o:OnDestroyed", "o:callback Event.Destroyed"}));
  // Reading the object after Destroy is valid here because its memory is freed only by the batch.
  EXPECT_EQ(pgto->go_pgop->gop_cgopAugments.Count(), 0);
  for (CGtAugment *pgta : apgta) EXPECT_EQ(pgta->goa_pgoObject, nullptr);
  // The comparison is for equality, so flags set during termination must be cleared again by the
  // end.
  EXPECT_EQ(pgto->GetFlags(), ULONG(GOF_DESTROYED));
  // The queue holds the augments first (they finished first) and then the object.
  EXPECT_EQ(guiGetDestroyedObjectCount(), 4);
}

TEST_F(GuiObjectTest, ADestroyedObjectStaysReadableUntilTheBatchAndItsHandleThenResolvesToNull) {
  CGtObject *pgto = NewObject("o");
  IGuiObject *pgoi = CGuiObject::GetInterface(pgto);
  // The handles are taken while the object is alive; unlike the raw pointers, they can still be
  // asked after the memory is gone.
  const Handle<CGuiObject> hgo(pgto);
  const Handle<IGuiObject> hgoi(pgoi);
  const Handle<CICEHolder> hiceh(CGuiObject::GetICEHolder(pgto));
  EXPECT_FALSE(CGuiObject::IsTerminating(pgto));
  // Null counts as terminating, so a caller can use this one test before touching an object.
  EXPECT_TRUE(CGuiObject::IsTerminating(nullptr));

  guiDestroyObject(pgoi);
  EXPECT_TRUE(CGuiObject::IsTerminating(pgto));
  // A handle goes on resolving after Destroy, so a handle that is not null does not mean the
  // object is still in use; IsTerminating tells the two apart.
  EXPECT_EQ(hgo.Get(), pgto);
  EXPECT_EQ(pgto->gto_strName, "o");
  EXPECT_EQ(IGuiObject::GetObject(pgoi), pgto);

  guiDeleteDestroyedObjects();
  EXPECT_EQ(guiGetDestroyedObjectCount(), 0);
  EXPECT_EQ(hgo.Get(), nullptr);
  // The interface and the holder went with the object.
  EXPECT_EQ(hgoi.Get(), nullptr);
  EXPECT_EQ(hiceh.Get(), nullptr);
}

TEST_F(GuiObjectTest, DestroyRefusesNullAnObjectAlreadyDestroyedAndReentryFromItsOwnEvents) {
  CCodeGuardWatch cgw;
  CGuiObject::Destroy(nullptr);
  EXPECT_EQ(cgw.Count(), 1);

  CGtObject *pgto = NewObject("o");
  // Destroys the sender while its own termination is running. The inner call must be refused, or
  // the steps would run again and the object would be queued twice.
  guiSubscribeEvent(pgto, IDENT("Event.Terminate"), nullptr, [](void *, CGuiObject *pgoSender) -> INDEX {
    CGuiObject::Destroy(pgoSender);
    return 0;
  });
  CGuiObject::Destroy(pgto);
  EXPECT_EQ(cgw.Count(), 2);
  EXPECT_EQ(guiGetDestroyedObjectCount(), 1);
  const Journal astrAfterFirst = gtJournal();
  CGuiObject::Destroy(pgto);
  EXPECT_EQ(cgw.Count(), 3);
  // The refused call sends no events: the journal is the same as after the first Destroy.
  EXPECT_EQ(gtJournal(), astrAfterFirst);
  EXPECT_EQ(guiGetDestroyedObjectCount(), 1);
}

TEST_F(GuiObjectTest, SendMessageOrsTheHandlerAndTheCallbacks) {
  struct Case {
    INDEX iHandler;
    std::vector<INDEX> aiCallbacks;
    INDEX iExpected;
  };
  // Answers are combined bit by bit, not added: 1 | 0 | 4 = 5, but 3 | 1 | 2 = 3 where a sum would
  // give 6.
  const Case cases[] = {
      {0, {}, 0}, {0, {1}, 1}, {2, {}, 2}, {1, {0, 4}, 5}, {0, {0, 0}, 0}, {3, {1, 2}, 3},
  };
  for (const Case &c : cases) {
    CGtObject *pgto = NewObject("o");
    pgto->gto_iAnswer = c.iHandler;
    // A copy, because the rows are const and the context is a plain void pointer. The vector must
    // not grow once its elements' addresses have been handed out.
    std::vector<INDEX> aiAnswers = c.aiCallbacks;
    for (INDEX &iAnswer : aiAnswers) {
      guiSubscribeEvent(pgto, IDENT("Message.Test"), &iAnswer,
                        [](void *pContext, CGuiObject *) -> INDEX { return *static_cast<INDEX *>(pContext); });
    }
    EXPECT_EQ(guiSendMessage(pgto, IDENT("Message.Test")), c.iExpected);
    EXPECT_EQ(IGuiObject::SendMessage(CGuiObject::GetInterface(pgto), IDENT("Message.Test")), c.iExpected);
    // An event reaches the callbacks only.
    INDEX iCallbacks = 0;
    for (INDEX iAnswer : c.aiCallbacks) iCallbacks |= iAnswer;
    // The handler's answer is left out here: the row with handler 1 and callbacks 0 and 4 gives 5
    // as a message but 4 as an event.
    EXPECT_EQ(guiSendEvent(pgto, IDENT("Message.Test")), iCallbacks);
    CGuiObject::Destroy(pgto);
  }
}

TEST_F(GuiObjectTest, AttachingRefusesWhatWouldBreakTheListAndChangesNothing) {
  CGtObject *pgto = NewObject("o");
  CGtOtherObject *pgtoOther = memNew<CGtOtherObject>();
  CGtAugment *pgtaFirst = memNew<CGtAugment>("Augment.Same", "first");
  guiAttachAugment(pgto, pgtaFirst);
  gtJournal().clear();

  // Has the same identifier as the augment already attached, which makes it the duplicate in the
  // table below.
  CGtAugment *pgtaSecond = memNew<CGtAugment>("Augment.Same", "second");
  CGtAugment *pgtaNoIdentifier = memNew<CGtAugment>("", "none");
  CGtPickyAugment *pgtaPicky = memNew<CGtPickyAugment>("Augment.Picky", "picky");
  struct Case {
    const char *strWhat;
    CGuiObject *pgoOwner;
    CGuiObjectAugment *pgoa;
  };
  const Case cases[] = {
      {"null owner", nullptr, pgtaSecond},
      {"null augment", pgto, nullptr},
      {"empty identifier", pgto, pgtaNoIdentifier},
      {"attached elsewhere already", pgtoOther, pgtaFirst},
      {"second of one identifier", pgto, pgtaSecond},
      {"owner the augment does not accept", pgto, pgtaPicky},
  };
  // After each refusal the first augment must still be the only one on its first owner, also when
  // the other owner was asked to take it. The empty journal shows that AttachTo was not called.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strWhat);
    CCodeGuardWatch cgw;
    guiAttachAugment(c.pgoOwner, c.pgoa);
    EXPECT_EQ(cgw.Count(), 1);
    CStaticStackArray<CGuiObjectAugment *> apgoa;
    guiGetObjectAugments(pgto, apgoa);
    ASSERT_EQ(apgoa.Count(), 1);
    EXPECT_EQ(apgoa[0], pgtaFirst);
    EXPECT_EQ(pgtaFirst->goa_pgoObject, pgto);
    EXPECT_TRUE(gtJournal().empty());
  }
  // A refused augment must not be left pointing at an owner whose list does not hold it.
  EXPECT_EQ(pgtaSecond->goa_pgoObject, nullptr);
  EXPECT_EQ(pgtaPicky->goa_pgoObject, nullptr);
  EXPECT_EQ(guiFindObjectAugment(pgto, IDENT("Augment.Same")), pgtaFirst);
  EXPECT_EQ(guiFindObjectAugment(pgto, IDENT("Augment.Picky")), nullptr);

  // The picky augment does go on the owner it accepts.
  guiAttachAugment(pgtoOther, pgtaPicky);
  EXPECT_EQ(guiFindObjectAugment(pgtoOther, IDENT("Augment.Picky")), pgtaPicky);
  EXPECT_EQ(gtJournal(), Journal({"picky:AttachTo"}));

  CGuiObject::Destroy(pgto);
  CGuiObject::Destroy(pgtoOther);
  // The first and the picky augment went with their owners. These two were never attached, so the
  // test destroys them itself.
  CGuiObject::Destroy(pgtaSecond);
  CGuiObject::Destroy(pgtaNoIdentifier);
}

TEST_F(GuiObjectTest, DetachingKeepsTheOrderAndRefusesAStranger) {
  CGtObject *pgto = NewObject("o");
  CGtAugment *pgtaA = memNew<CGtAugment>("Augment.A", "A");
  CGtAugment *pgtaB = memNew<CGtAugment>("Augment.B", "B");
  CGtAugment *pgtaC = memNew<CGtAugment>("Augment.C", "C");
  guiAttachAugment(pgto, pgtaA);
  guiAttachAugment(pgto, pgtaB);
  guiAttachAugment(pgto, pgtaC);
  CCodeGuardWatch cgw;
  CGtAugment *pgtaStranger = memNew<CGtAugment>("Augment.S", "S");
  // Never attached to this object, so the call is reported and the list keeps its three entries.
  guiDetachAugment(pgto, pgtaStranger);
  EXPECT_EQ(cgw.Count(), 1);
  guiDetachAugment(pgto, pgtaA);
  CStaticStackArray<CGuiObjectAugment *> apgoa;
  guiGetObjectAugments(pgto, apgoa);
  ASSERT_EQ(apgoa.Count(), 2);
  // Taking out the first entry moves the others up in their old order, B before C.
  EXPECT_EQ(apgoa[0], pgtaB);
  EXPECT_EQ(apgoa[1], pgtaC);
  EXPECT_EQ(pgtaA->goa_pgoObject, nullptr);

  // An augment destroyed on its own leaves its owner's list, so the owner never reaches freed memory.
  CGuiObject::Destroy(pgtaB);
  guiDeleteDestroyedObjects();
  // Drops the earlier results, B's stale pointer among them, so that the count below comes from
  // the new query alone.
  apgoa.Clear();
  guiGetObjectAugments(pgto, apgoa);
  ASSERT_EQ(apgoa.Count(), 1);
  EXPECT_EQ(apgoa[0], pgtaC);
  CGuiObject::Destroy(pgto);
  // Detaching does not destroy, so A no longer goes with its former owner.
  CGuiObject::Destroy(pgtaA);
  CGuiObject::Destroy(pgtaStranger);
}

TEST_F(GuiObjectTest, TheBatchAskedForFromInsideACallbackWaitsForTheDispatchToEnd) {
  CGtObject *pgto = NewObject("o");
  const Handle<CGuiObject> hgo(pgto);
  guiSubscribeEvent(pgto, IDENT("Event.Close"), nullptr, [](void *, CGuiObject *pgoSender) -> INDEX {
    CGuiObject::Destroy(pgoSender);
    // The sender is still being dispatched, so freeing it now would leave the second callback with
    // a dead object. The request has to be put off.
    guiDeleteDestroyedObjects();
    return 1;
  });
  guiSubscribeEvent(pgto, IDENT("Event.Close"), nullptr, [](void *, CGuiObject *pgoSender) -> INDEX {
    // Reached after the first one terminated the object: it is still in memory.
    return CGuiObject::IsTerminating(pgoSender) ? 2 : 0;
  });
  // The answers 1 | 2 = 3 show that the second callback was reached and saw a terminating object.
  EXPECT_EQ(guiSendEvent(pgto, IDENT("Event.Close")), 3);
  // The end of the dispatch does not carry out the request made inside it; the object stays until
  // the batch is asked for again.
  EXPECT_EQ(hgo.Get(), pgto);
  guiDeleteDestroyedObjects();
  EXPECT_EQ(hgo.Get(), nullptr);
}

TEST_F(GuiObjectTest, AnInterfaceGivesItsObjectAsATypedPointer) {
  CGtObject *pgto = NewObject("o");
  const CMetaPointer mp = IGuiObject::GetMetaPointer(CGuiObject::GetInterface(pgto));
  // The interface is passed as the base type, yet the pointer carries the object's own class.
  EXPECT_EQ(mp.mp_pdtDataType, CGtObject::mdGetStaticType());
  EXPECT_EQ(mp.mp_pObject, static_cast<void *>(pgto));
  EXPECT_FALSE(IGuiObject::GetMetaPointer(nullptr).IsValid());
  // Made after the null GetMetaPointer call, so the count of three covers only the calls below.
  CCodeGuardWatch cgw;
  EXPECT_EQ(IGuiObject::GetObject(nullptr), nullptr);
  EXPECT_EQ(CGuiObject::GetInterface(nullptr), nullptr);
  guiDestroyObject(nullptr);
  EXPECT_EQ(cgw.Count(), 3);
  CGuiObject::Destroy(pgto);
}

TEST_F(GuiObjectTest, TheDestroyedQueueIsOwnedByAServiceOfTheGuiGroup) {
  const CService *psvc = svcFindService(IDENT("Service.GuiObjectInterface"));
  // Stops the test here if the service is not found, since the lines below dereference it.
  ASSERT_NE(psvc, nullptr);
  EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.EngineGUI"));
  EXPECT_EQ(psvc->svc_iRunLevel, 0);
  EXPECT_EQ(psvc->svc_iPriority, 100);
  EXPECT_EQ(psvc->svc_sstType, SST_AUTOMATIC);
}

} // namespace
