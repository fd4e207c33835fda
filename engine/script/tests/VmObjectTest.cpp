// Objects: creation, deletion, copying and cloning of engine and script classes, the checked casts, and the
// script constructors and destructors that the objects of script classes run.

#include "engine/script/tests/VmTestSupport.h"

#include <gtest/gtest.h>

#include "core/base/ElementBlock.h"
#include "core/meta/Object.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Handle.h"
#include "core/resources/SmartObject.h"
#include "core/testing/LogWatch.h"

class CSvmShape : public CObject {
  MD_DECLARE_CLASS(CSvmShape)
public:
  INDEX sh_iSides = 0;
};
class CSvmSquare : public CSvmShape {
  MD_DECLARE_CLASS(CSvmSquare)
public:
  CSvmSquare() { sh_iSides = 4; }
};
class CSvmColour : public CObject {
  MD_DECLARE_CLASS(CSvmColour)
};
class CSvmAbstract : public CObject {
  MD_DECLARE_CLASS(CSvmAbstract)
};
// A class of the metadata that is no engine object: the handle table has no place for it.
class CSvmPlain {
  MD_DECLARE_STRUCT(CSvmPlain)
public:
  INDEX pl_iValue = 0;
};

// The engine class that the fixture's script class extends: its data-type member and the state word after it.
class CSvmAdapter : public CObject {
  MD_DECLARE_CLASS(CSvmAdapter)
public:
  CDataType *ena_ulDataType;
  INDEX ena_iCurrentState;
  INDEX ad_iConstructed = 1;
};

INDEX svm_ctDestroyed = 0;

MD_MODULE("ScriptVmTestObjects");
MD_BEGIN_CLASS(CSvmShape, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(sh_iSides, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CSvmSquare, CSvmShape, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CSvmColour, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CSvmAbstract, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();
MD_BEGIN_CLASS(CSvmPlain, void, 1, 0)
  MD_MEMBER(pl_iValue, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CSvmAdapter, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(ena_ulDataType, "1")
  MD_MEMBER(ena_iCurrentState, "2")
  MD_FLAGS(DTF_ADAPTER)
MD_END_CLASS();
MD_VARIABLE(svm_ctDestroyed, 2);

namespace {

// The offset of a member of CSvmAdapter as its registration records it: the class is not standard-layout, so
// offsetof is not meant for it.
SLONG AdapterMemberOffset(const char *strName) {
  const CDataType_Struct *pdts = static_cast<CDataType_Struct *>(CSvmAdapter::md_pdtClassType);
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    if (pdts->dst_pMembers[i].sm_idName == IDENT(strName)) return pdts->dst_pMembers[i].sm_slOffset;
  }
  ADD_FAILURE() << "no member " << strName;
  return 0;
}

class VmObjectTest : public testing::Test {
protected:
  void SetUp() override {
    static const bool s_bDone = [] {
      mdtRegisterCoreTypes();
      mdRunRegistrations("Core");
      mdRunRegistrations("ScriptVmTestObjects");
      return true;
    }();
    (void)s_bDone;
  }
  static constexpr ULONG EXTERN = 0x80000000u;
};

TEST_F(VmObjectTest, EngineObjectsAreCreatedCastCopiedClonedAndDeleted) {
  CVmTestModule tm;
  const INDEX iShape = tm.AddTypeName(CSvmShape::md_pdtClassType);
  const INDEX iSquare = tm.AddTypeName(CSvmSquare::md_pdtClassType);
  const INDEX iColour = tm.AddTypeName(CSvmColour::md_pdtClassType);
  const INDEX iString = tm.AddTypeName(mdtFindTypeByName("CString"));
  // Locals: 0 handle of a square, 8 its pointer, 16.. cast results, 40 handle of a clone.
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(64), KL(0)});
  tm.Emit(OP_NEW_EXTERN, {F(0), KL(iSquare)});
  tm.Emit(OP_LEA, {F(8), F(0)});
  tm.Emit(OP_RTTC_H2H, {KL(EXTERN | iShape), F(16), KL(EXTERN | iSquare), F(0)});
  tm.Emit(OP_RTTC_H2H, {KL(EXTERN | iColour), F(20), KL(EXTERN | iSquare), F(0)});
  tm.Emit(OP_RTTC_PTR2PTR, {KL(EXTERN | iShape), F(24), KL(EXTERN | iShape), F(56)}); // F(56): a null pointer
  tm.Emit(OP_RTTC_H2PTR, {KL(EXTERN | iSquare), F(32), KL(EXTERN | iShape), F(0)});
  // A handle names an engine object whatever the code says its type is (here a string): the square decides.
  tm.Emit(OP_RTTC_H2H, {KL(EXTERN | iShape), F(48), KL(EXTERN | iString), F(0)});
  tm.Emit(OP_CLONE_EXTERN, {F(40), M(OPM_FRAME_POINTER, 8), KL(iShape)});
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulMain));

  const ULONG ulSquare = tm.StackAt<ULONG>(VM_MAIN_FRAME);
  CSvmSquare *pSquare = static_cast<CSvmSquare *>(hdlGetObject(ulSquare));
  ASSERT_NE(pSquare, nullptr);
  EXPECT_EQ(pSquare->mdGetDataType(), CSvmSquare::md_pdtClassType);
  EXPECT_EQ(tm.StackAt<void *>(VM_MAIN_FRAME + 8), static_cast<void *>(pSquare));
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 16), ulSquare) << "a square is a shape: the same handle";
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 20), 0u) << "a square is no colour";
  EXPECT_EQ(tm.StackAt<void *>(VM_MAIN_FRAME + 24), nullptr);
  EXPECT_EQ(tm.StackAt<void *>(VM_MAIN_FRAME + 32), static_cast<void *>(pSquare)) << "the most-derived type counts";
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 48), ulSquare) << "a square said to be a string is still a shape";
  CSvmShape *pClone = static_cast<CSvmShape *>(hdlGetObject(tm.StackAt<ULONG>(VM_MAIN_FRAME + 40)));
  ASSERT_NE(pClone, nullptr);
  EXPECT_NE(pClone, pSquare);
  EXPECT_EQ(pClone->mdGetDataType(), CSvmSquare::md_pdtClassType) << "a clone has the source's most-derived type";

  // Copying between objects of one most-derived class copies; a shape and a square differ and it throws.
  pSquare->sh_iSides = 7;
  CSvmShape *pShape = memNew<CSvmShape>();
  // A copy of the object at pSource into the one at pDest as the type: locals 0 and 8 hold the pointers, the
  // objects are reached through them.
  const auto fnCopy = [&](CSvmShape *pDest, CSvmShape *pSource, INDEX iType) {
    const ULONG ulCopy = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
    tm.Emit(OP_MOVN, {F(0), K(static_cast<void *>(pDest)), KL(8)});
    tm.Emit(OP_MOVN, {F(8), K(static_cast<void *>(pSource)), KL(8)});
    tm.Emit(OP_COPY_EXTERN, {M(OPM_FRAME_POINTER, 0), M(OPM_FRAME_POINTER, 8), KL(iType)});
    tm.Emit(OP_RET, {});
    return tm.Run(ulCopy);
  };
  ASSERT_TRUE(fnCopy(pClone, pSquare, iShape));
  EXPECT_EQ(pClone->sh_iSides, 7);
  CLogWatch lw;
  EXPECT_FALSE(fnCopy(pShape, pSquare, iShape));
  EXPECT_TRUE(lw.Has(CMT_ERROR, "Tried to copy objects of incompatible types: CSvmShape to CSvmSquare.\n"));
  EXPECT_EQ(pShape->sh_iSides, 0);
  // Two shapes of one class copied as squares: no square is there to copy.
  CSvmShape *pOtherShape = memNew<CSvmShape>();
  pOtherShape->sh_iSides = 5;
  EXPECT_FALSE(fnCopy(pShape, pOtherShape, iSquare));
  EXPECT_TRUE(lw.Has(CMT_ERROR, "Tried to copy an object of type CSvmShape as one of type CSvmSquare.\n"));
  EXPECT_EQ(pShape->sh_iSides, 0);
  memDeleteObject(pOtherShape);

  // Deleting through a handle; a second delete of the stale handle is reported.
  const ULONG ulDelete = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_DELETE_EXTERN, {KL(SLONG(ulSquare)), KL(iShape)});
  tm.Emit(OP_DELETE_EXTERN, {KL(SLONG(ulSquare)), KL(iShape)});
  tm.Emit(OP_LEA_CMP, {F(0), KL(SLONG(ulSquare))});
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulDelete));
  EXPECT_EQ(hdlGetObject(ulSquare), nullptr);
  EXPECT_EQ(lw.Count(CMT_ERROR, "Access to invalid handle detected.\n"), 1) << "LEA_CMP is silent";
  memDeleteObject(pClone);
  memDeleteObject(pShape);
}

TEST_F(VmObjectTest, AClassThatCannotBeCreatedIsReportedAndGivesTheNullHandle) {
  CVmTestModule tm;
  const INDEX iAbstract = tm.AddTypeName(CSvmAbstract::md_pdtClassType);
  CLogWatch lw;
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_MOV_L2L, {F(0), KL(-1)});
  tm.Emit(OP_NEW_EXTERN, {F(0), KL(iAbstract)});
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulMain));
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME), 0u);
  EXPECT_TRUE(lw.Has(CMT_ERROR, "OP_NEW_EXTERN: cannot create an object of type \"CSvmAbstract\".\n"));
}

// A script class extending CSvmAdapter with one INDEX of its own, set to 99 by its constructor; the constructor
// and destructor are byte code as a compiler makes them: the adapter part is constructed (destructed) in
// place, and the object's class and state are stored after the construction.
class CScriptClass {
public:
  CDataType_Struct *sc_pdts;
  static constexpr SLONG VALUE = SLONG(sizeof(CSvmAdapter));
  explicit CScriptClass(CVmTestModule &tm) {
    sc_pdts = memNew<CDataType_Struct>();
    sc_pdts->dt_idName = IDENT("CSvmScripted");
    sc_pdts->dt_ulFlags = DTF_SCRIPTCLASS;
    sc_pdts->dt_slSize = SLONG(sizeof(CSvmAdapter)) + 8;
    sc_pdts->dt_pdtfFunctions = scrGetScriptClassFunctions(FALSE);
    sc_pdts->dst_tpBase = CTypePtr(CSvmAdapter::md_pdtClassType);
    sc_pdts->dst_ctFunctions = 2;
    sc_pdts->dst_ptpFunctions = ctrAllocateBlock<CTypePtr>(2);
    sc_pdts->dst_ptpFunctions[0] = CTypePtr("Constructor");
    sc_pdts->dst_ptpFunctions[1] = CTypePtr("Destructor");
    mdtRegisterType(sc_pdts);
    tm.tm_pscm->AddType(sc_pdts);
    const INDEX iCounter = tm.AddGlobal("svm_ctDestroyed");
    const INDEX iAdapter = tm.AddTypeName(CSvmAdapter::md_pdtClassType);
    const SLONG slType = AdapterMemberOffset("ena_ulDataType");
    const SLONG slState = AdapterMemberOffset("ena_iCurrentState");
    const ULONG ulConstructor = tm.Emit(OP_CALL_ENTER, {KL(0), KL(0)});
    tm.Emit(OP_CONSTRUCT_EXTERN, {M(OPM_THIS, 0), KL(iAdapter), KL(1)});
    tm.Emit(OP_LPDT, {M(OPM_THIS, slType), KL(0)});
    tm.Emit(OP_MOV_L2L, {M(OPM_THIS, slState), KL(-1)});
    tm.Emit(OP_MOV_L2L, {M(OPM_THIS, VALUE), KL(99)});
    tm.Emit(OP_RET, {});
    const ULONG ulDestructor = tm.Emit(OP_CALL_ENTER, {KL(0), KL(0)});
    tm.Emit(OP_INC_L, {M(OPM_GLOBAL, iCounter), KL(1)});
    tm.Emit(OP_DESTRUCT_EXTERN, {M(OPM_THIS, 0), KL(iAdapter), KL(1)});
    tm.Emit(OP_RET, {});
    AddRecord(tm, "CSvmScripted::Constructor", ulConstructor);
    AddRecord(tm, "CSvmScripted::Destructor", ulDestructor);
  }
  static void AddRecord(CVmTestModule &tm, const char *strName, ULONG ulCode) {
    CMetaGlobal *pmg = memNew<CMetaGlobal>(strName, nullptr, INDEX(ulCode), CTypePtr(), tm.tm_pscm, MGF_SCRIPT, nullptr);
    mdRegisterGlobal(pmg);
    tm.tm_pscm->AddFunction(pmg);
  }
};

TEST_F(VmObjectTest, ScriptObjectsRunTheirConstructorsAndDestructorsAndOnlyTheyAreDeletedAsScriptObjects) {
  const INDEX ctLiveBefore = scrGetLiveObjectCount();
  svm_ctDestroyed = 0;
  {
    CVmTestModule tm;
    CScriptClass sc(tm);
    const INDEX iSquare = tm.AddTypeName(CSvmSquare::md_pdtClassType);
    CLogWatch lw;
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(32), KL(0)});
    tm.Emit(OP_NEW, {F(0), KL(0)});
    tm.Emit(OP_NEW, {F(4), KL(0)});
    tm.Emit(OP_LEA, {F(8), F(0)});
    tm.Emit(OP_NEW_EXTERN, {F(16), KL(iSquare)});
    const SLONG slType = AdapterMemberOffset("ena_ulDataType");
    tm.Emit(OP_DELETE, {F(16), KL(slType)}); // an engine object: refused
    tm.Emit(OP_DELETE, {F(4), KL(slType)});
    tm.Emit(OP_RET, {});
    ASSERT_TRUE(tm.Run(ulMain));
    const UBYTE *pubObject = static_cast<UBYTE *>(tm.StackAt<void *>(VM_MAIN_FRAME + 8));
    ASSERT_NE(pubObject, nullptr);
    const CSvmAdapter *pAdapter = reinterpret_cast<const CSvmAdapter *>(pubObject);
    EXPECT_EQ(pAdapter->mdGetDataType(), CSvmAdapter::md_pdtClassType) << "the adapter part was constructed";
    EXPECT_EQ(pAdapter->ad_iConstructed, 1);
    EXPECT_EQ(pAdapter->ena_ulDataType, sc.sc_pdts) << "the script object knows its class";
    EXPECT_EQ(pAdapter->ena_iCurrentState, -1);
    SLONG slValue;
    std::memcpy(&slValue, pubObject + CScriptClass::VALUE, 4);
    EXPECT_EQ(slValue, 99) << "the script constructor ran on the object";
    EXPECT_EQ(svm_ctDestroyed, 1) << "the deleted one ran its destructor";
    EXPECT_EQ(scrGetLiveObjectCount(), ctLiveBefore + 1);
    EXPECT_TRUE(lw.Has(CMT_ERROR, "OP_DELETE: the object is not of a script class.\n"));
    CObject *pSquare = hdlGetObject(tm.StackAt<ULONG>(VM_MAIN_FRAME + 16));
    EXPECT_NE(pSquare, nullptr) << "the refused delete left the square alone";
    memDeleteObject(pSquare);
    // The module dies with one object of its class still alive.
  }
  EXPECT_EQ(scrGetLiveObjectCount(), ctLiveBefore) << "the module released its live objects first";
  EXPECT_EQ(svm_ctDestroyed, 2);
  EXPECT_EQ(mdtFindTypeByName("CSvmScripted"), nullptr) << "its class left the type table with it";
  EXPECT_EQ(mdFindGlobal("CSvmScripted::Constructor"), nullptr);
}

// A handle is a number, and may name any live engine object whatever the code says: each instruction that acts
// on the object a handle names asks the object what it is, and one that is not what the instruction needs is
// reported as an error, the object untouched, and the run goes on (ending its frames as it would).
TEST_F(VmObjectTest, AnInstructionOnTheObjectOfAHandleIsRefusedWhenTheObjectIsNotWhatItNeeds) {
  svm_ctDestroyed = 0;
  CVmTestModule tm;
  CScriptClass sc(tm);
  const INDEX iColour = tm.AddTypeName(CSvmColour::md_pdtClassType);
  const INDEX iString = tm.AddTypeName(mdtFindTypeByName("CString"));
  const SLONG slType = AdapterMemberOffset("ena_ulDataType");
  const ULONG ulMake = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_NEW, {F(0), KL(0)});
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulMake));
  const ULONG ulScripted = tm.StackAt<ULONG>(VM_MAIN_FRAME);
  ASSERT_NE(hdlGetObject(ulScripted), nullptr);
  CObject *pScripted = hdlGetObject(ulScripted);
  CSvmSquare *pSquare = memNew<CSvmSquare>();
  const ULONG ulSquare = hdlGetHandle(pSquare);
  // A counted object that a counted pointer holds.
  const INDEX iCounted = tm.AddTypeName(CSmartObject::md_pdtClassType);
  CSmartObject *psoHeld = memNew<CSmartObject>();
  CSmartObject::AddRef(psoHeld);
  const ULONG ulHeld = hdlGetHandle(psoHeld);

  struct Case {
    const char *strWhat;
    UWORD uwOpcode;
    ULONG ulHandle;
    SLONG slSecond; // the type name, or the type offset of OP_DELETE; unused by OP_LEA2SP
    std::string strExpected; // after "OPCODE: "
  };
  const Case aCases[] = {
      {"an engine object deleted as a class it is not of", OP_DELETE_EXTERN, ulSquare, iColour,
       "the object of type CSvmSquare is no CSvmColour."},
      {"an engine object deleted as a string", OP_DELETE_EXTERN, ulSquare, iString,
       "the object of type CSvmSquare is no CString."},
      {"an engine object deleted as a script object through its start", OP_DELETE, ulSquare, 0,
       "the object is not of a script class."},
      {"a script object whose class is read a slot past its class pointer", OP_DELETE, ulScripted, slType + 8,
       "the class of an object of type CSvmAdapter is at offset " + std::to_string(slType) + ", not " +
           std::to_string(slType + 8) + "."},
      {"a script object whose class is read past its end", OP_DELETE, ulScripted, 4096,
       "the class of an object of type CSvmAdapter is at offset " + std::to_string(slType) + ", not 4096."},
      {"a counted pointer of an object that keeps no count", OP_LEA2SP, ulSquare, 0,
       "an object of type CSvmSquare keeps no count for a counted pointer."},
      {"a counted pointer of a script object over an engine class that keeps no count", OP_LEA2SP, ulScripted, 0,
       "an object of type CSvmAdapter keeps no count for a counted pointer."},
      {"a counted object that a counted pointer holds", OP_DELETE_EXTERN, ulHeld, iCounted,
       "the object of type CSmartObject is still held: its count is 1."},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CLogWatch lw;
    // Local 0 is the counted pointer of OP_LEA2SP, local 8 is set after the instruction.
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
    if (c.uwOpcode == OP_LEA2SP) tm.Emit(OP_LEA2SP, {F(0), KL(SLONG(c.ulHandle))});
    else tm.Emit(c.uwOpcode, {KL(SLONG(c.ulHandle)), KL(c.slSecond)});
    tm.Emit(OP_MOV_L2L, {F(8), KL(5)});
    tm.Emit(OP_RET, {});
    ASSERT_TRUE(tm.Run(ulMain));
    EXPECT_EQ(tm.StackAt<SLONG>(VM_MAIN_FRAME + 8), 5) << "the run went on";
    const std::string strExpected = std::string(vmGetOpcodeName(c.uwOpcode)) + ": " + c.strExpected + "\n";
    EXPECT_EQ(lw.Count(CMT_ERROR, strExpected.c_str()), 1) << strExpected;
    if (c.uwOpcode == OP_LEA2SP) {
      EXPECT_EQ(tm.StackAt<void *>(VM_MAIN_FRAME), nullptr) << "no counted pointer made";
    }
    CObject *pNamed = c.ulHandle == ulSquare ? pSquare : c.ulHandle == ulHeld ? psoHeld : pScripted;
    EXPECT_EQ(hdlGetObject(c.ulHandle), pNamed) << "the object is left alone";
    EXPECT_EQ(svm_ctDestroyed, 0);
  }
  EXPECT_EQ(pSquare->sh_iSides, 4);
  memDeleteObject(pSquare);
  EXPECT_EQ(CSmartObject::Release(psoHeld), 0) << "the held object is its holder's to end";
  // The module deletes its script object as it dies.
}

// A checked cast of a pointer to a handle gives a handle only of an engine object: a pointer to a class the
// handle table has no place for gives 0, whatever the cast's types say.
TEST_F(VmObjectTest, APointerCastToAHandleOfAClassThatIsNoEngineObjectGivesTheNullHandle) {
  CVmTestModule tm;
  const INDEX iPlain = tm.AddTypeName(CSvmPlain::md_pdtClassType);
  // Locals: 0 a plain object, 8 its address, 16 the cast's handle.
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(32), KL(0)});
  tm.Emit(OP_LADDR, {F(8), F(0)});
  tm.Emit(OP_MOV_L2L, {F(16), KL(-1)});
  tm.Emit(OP_RTTC_PTR2H, {KL(SLONG(EXTERN | ULONG(iPlain))), F(16), KL(SLONG(EXTERN | ULONG(iPlain))), F(8)});
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulMain));
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 16), 0u);
}

// Only an object of the engine's heap can be given a handle (the table marks the heap block in front of it): a
// pointer into the script's frame or its module's data gives 0 and is reported, and the run goes on.
TEST_F(VmObjectTest, AHandleOfTheScriptsOwnMemoryIsRefused) {
  CVmTestModule tm;
  struct Case {
    const char *strWhat;
    CVmOperand voPointed;
  };
  const Case aCases[] = {
      {"a variable of the frame", F(0)},
      {"a constant of the module's data", KL(7)},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CLogWatch lw;
    // Locals: 0 what is pointed at, 8 its address, 16 the handle.
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(32), KL(0)});
    tm.Emit(OP_LADDR, {F(8), c.voPointed});
    tm.Emit(OP_MOV_L2L, {F(16), KL(-1)});
    tm.Emit(OP_LHANDLE, {F(16), F(8)});
    tm.Emit(OP_RET, {});
    ASSERT_TRUE(tm.Run(ulMain));
    EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 16), 0u);
    EXPECT_EQ(lw.Count(CMT_ERROR, "OP_LHANDLE: the object lies in the script's frame or data, where nothing has a handle.\n"), 1);
  }
}

} // namespace

// What the machine destructs it leaves as the null value: a string constructed, given a text, destructed twice
// and given a text again frees the text once (a second free would stop the address checker) and holds none.
TEST_F(VmObjectTest, AnEngineObjectThatIsDestructedIsLeftAsTheNullValue) {
  CVmTestModule tm;
  CDataType *pdtString = mdtFindTypeByName("CString");
  ASSERT_NE(pdtString, nullptr);
  const INDEX iString = tm.AddTypeName(pdtString);
  const INDEX iText = tm.AddString("text");
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_CONSTRUCT_EXTERN, {F(0), KL(iString), KL(1)});
  tm.Emit(OP_MOV_S, {F(0), M(OPM_STRING, iText)});
  tm.Emit(OP_DESTRUCT_EXTERN, {F(0), KL(iString), KL(1)});
  tm.Emit(OP_DESTRUCT_EXTERN, {F(0), KL(iString), KL(1)});
  tm.Emit(OP_MOV_S, {F(0), M(OPM_STRING, iText)});
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulMain));
  EXPECT_EQ(tm.StackAt<UQUAD>(VM_MAIN_FRAME), 0u);
}
