// Remote calls of script functions against a double of the network session: where a body runs and what is
// sent for each side and function flag, the argument bytes, and the checks of a received call.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Globals.h"
#include "core/meta/Object.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Handle.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"
#include "engine/script/tests/ScriptCompileFixture.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptRemoteCalls.h"
#include "engine/script/VirtualMachine.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// The engine class that the test's script class extends.
class CSrcActor : public CObject {
  MD_DECLARE_CLASS(CSrcActor)
public:
  CDataType *ena_ulDataType = nullptr;
  INDEX ena_iCurrentState = 0;
};
MD_MODULE("ScriptRemoteCallTest");
MD_BEGIN_CLASS(CSrcActor, CObject, 1, MDO_CREATABLE)
MD_MEMBER(ena_ulDataType, "1")
MD_MEMBER(ena_iCurrentState, "2")
MD_FLAGS(DTF_ADAPTER)
MD_END_CLASS();

namespace {

// The session double: its side, a handle map for each direction, a string table, and the calls sent.
class CSessionDouble : public CScriptNetSession {
public:
  enum ESide { CLIENT, SERVER } sd_eSide = SERVER;
  std::map<ULONG, ULONG> sd_mapSend;    // local handle -> the server's
  std::map<ULONG, ULONG> sd_mapReceive; // sender's handle -> local
  std::vector<std::string> sd_astrStrings;
  struct CSent {
    BOOL bReliable;
    BOOL bScript;
    ULONG ulHandle;
    INDEX iRemote;
    std::vector<UBYTE> aubArguments;
  };
  std::vector<CSent> sd_aSent;

  BOOL IsClientSide() override { return sd_eSide == CLIENT; }
  BOOL IsServerSide() override { return sd_eSide == SERVER; }
  BOOL IsClient() override { return sd_eSide == CLIENT; }
  BOOL IsSecondClientMode() override { return FALSE; }
  ULONG RemapHandleForSend(ULONG ulHandle) override {
    auto it = sd_mapSend.find(ulHandle);
    return it != sd_mapSend.end() ? it->second : 0;
  }
  ULONG RemapReceivedHandle(ULONG ulHandle) override {
    auto it = sd_mapReceive.find(ulHandle);
    return it != sd_mapReceive.end() ? it->second : 0;
  }
  INDEX GetStringIndex(const CString &strText) override {
    for (size_t i = 0; i < sd_astrStrings.size(); i++) {
      if (sd_astrStrings[i] == strText.ConstData()) return INDEX(i);
    }
    sd_astrStrings.emplace_back(strText.ConstData());
    return INDEX(sd_astrStrings.size() - 1);
  }
  BOOL GetStringOfIndex(INDEX iIndex, CString &strText) override {
    if (iIndex < 0 || size_t(iIndex) >= sd_astrStrings.size()) return FALSE;
    strText = sd_astrStrings[size_t(iIndex)].c_str();
    return TRUE;
  }
  BOOL IsNetworkObject(void *, CDataType *) override { return TRUE; }
  void SendRPC(BOOL bReliable, BOOL bScript, ULONG ulHandle, INDEX iRemote,
               const CStaticStackArray<UBYTE> &aubArguments) override {
    sd_aSent.push_back({bReliable, bScript, ulHandle, iRemote,
                        std::vector<UBYTE>(aubArguments.begin(), aubArguments.end())});
  }
};

// Own functions in this order: 0 Plain, 1 Ping (to the server), 2 Tell (to the clients), 3 OnlyServer,
// 4 Named (a string and a number), 5 Mixed.
const char *const g_strActor =
    "ver(1) struct CNetActor : CSrcActor {\n"
    "  var SLONG n_slLast;\n"
    "  function void Plain() {}\n"
    "  reliable function void Ping(SLONG a, FLOAT f) { n_slLast = a; }\n"
    "  reliable server function void Tell(UBYTE b) { n_slLast = b + 1000; }\n"
    "  server function void OnlyServer() {}\n"
    "  unreliable function void Named(CString s, SLONG k) { if (s == \"go\") { n_slLast = k; } }\n"
    "  reliable function void Mixed(SLONG a, CString s, IDENT id, Handle<CSrcActor> h, UBYTE b) {}\n"
    "};\n";

class ScriptRemoteCallTest : public CScriptCompileTest {
protected:
  void RegisterOnce() override {
    static const bool s_bDone = [] {
      mdRunRegistrations("ScriptRemoteCallTest");
      return true;
    }();
    (void)s_bDone;
  }
  void SetUp() override {
    CScriptCompileTest::SetUp();
    const std::string strPath = sct_td.Write("Scripts/Actor.ssc", g_strActor);
    sct_pscm->AddSourceFile(CString(strPath.c_str()));
    CLogWatch lw;
    ASSERT_TRUE(scrCompileModule(sct_pscm));
    rc_pdtActor = mdtFindTypeByName("CNetActor");
    ASSERT_NE(rc_pdtActor, nullptr);
    rc_pObject = static_cast<CObject *>(
        rc_pdtActor->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(rc_pdtActor, -1).mp_pObject);
    ASSERT_NE(rc_pObject, nullptr);
    rc_ulHandle = hdlGetHandle(rc_pObject);
    vm_pscmCurrent = sct_pscm;
    vmResetStack();
  }
  void TearDown() override {
    scrSetNetSession(nullptr);
    vm_bReceivedRemoteCall = FALSE;
    CScriptCompileTest::TearDown();
  }

  SLONG Last() const {
    const CDataType_StructMember *psm = rc_pdtActor->AsStruct()->FindMember("n_slLast");
    SLONG sl;
    std::memcpy(&sl, reinterpret_cast<const UBYTE *>(rc_pObject) + psm->sm_slOffset, 4);
    return sl;
  }

  // Lays a call of the object on the stack as the entry instruction finds it: the argument slots (given as
  // bytes, lowest first), the this word and the return pointer.
  void LayCall(const std::vector<UBYTE> &aubSlots) {
    vm_slFP = 0;
    vm_slSP = 0;
    if (!aubSlots.empty()) std::memcpy(vmPushBytes(SLONG(aubSlots.size())), aubSlots.data(), aubSlots.size());
    void *pv = rc_pObject;
    std::memcpy(vmPushBytes(VM_SLOT), &pv, sizeof(void *));
    std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT));
  }

  CDataType *rc_pdtActor = nullptr;
  CObject *rc_pObject = nullptr;
  ULONG rc_ulHandle = 0;
};

TEST_F(ScriptRemoteCallTest, TheSideAndTheFlagsDecideWhereABodyRunsAndWhatIsSent) {
  CSessionDouble sd;
  struct Case {
    int iSide; // -1 no session, 0 client, 1 server
    INDEX iFunction;
    BOOL bReceived;
    BOOL bRunsHere;
    BOOL bSent;
  };
  const Case aCases[] = {
      {-1, 0, FALSE, TRUE, FALSE}, {-1, 1, FALSE, TRUE, FALSE}, {-1, 2, FALSE, TRUE, FALSE},
      {-1, 3, FALSE, TRUE, FALSE}, {0, 0, FALSE, TRUE, FALSE},  {0, 1, FALSE, TRUE, TRUE},
      {0, 2, FALSE, FALSE, FALSE}, {0, 2, TRUE, TRUE, FALSE},   {0, 3, FALSE, FALSE, FALSE},
      {1, 0, FALSE, TRUE, FALSE},  {1, 1, FALSE, TRUE, FALSE},  {1, 2, FALSE, TRUE, TRUE},
      {1, 3, FALSE, TRUE, FALSE},
  };
  sd.sd_mapSend[rc_ulHandle] = 0x77;
  for (const Case &c : aCases) {
    scrSetNetSession(c.iSide < 0 ? nullptr : &sd);
    sd.sd_eSide = c.iSide == 0 ? CSessionDouble::CLIENT : CSessionDouble::SERVER;
    sd.sd_aSent.clear();
    // Ping's arguments: 8-byte slots of f (array order) and a; Tell's: b.
    LayCall(std::vector<UBYTE>(c.iFunction == 1 ? 16 : c.iFunction == 2 ? 8 : 0, 0));
    vm_bReceivedRemoteCall = c.bReceived;
    EXPECT_EQ(scrCallRPC(TRUE, c.iFunction), c.bRunsHere) << c.iSide << " " << c.iFunction;
    EXPECT_FALSE(vm_bReceivedRemoteCall) << "every decision clears the flag";
    ASSERT_EQ(sd.sd_aSent.size(), c.bSent ? 1u : 0u) << c.iSide << " " << c.iFunction;
    if (!c.bSent) continue;
    EXPECT_EQ(sd.sd_aSent[0].iRemote, c.iFunction);
    EXPECT_TRUE(sd.sd_aSent[0].bReliable);
    EXPECT_EQ(sd.sd_aSent[0].ulHandle, c.iSide == 0 ? 0x77u : rc_ulHandle)
        << "a client names the server's handle";
  }
}

TEST_F(ScriptRemoteCallTest, ArgumentsAreWrittenByTheirTypes) {
  CSessionDouble sd;
  sd.sd_eSide = CSessionDouble::CLIENT;
  sd.sd_mapSend[rc_ulHandle] = 0x55;
  sd.sd_astrStrings = {"first"};
  scrSetNetSession(&sd);
  // Mixed(SLONG a, CString s, IDENT id, Handle h, UBYTE b): the slots run b, h, id, s, a from the lowest.
  std::vector<UBYTE> aubSlots(5 * VM_SLOT, 0);
  aubSlots[0] = 0xB7;
  std::memcpy(&aubSlots[VM_SLOT], &rc_ulHandle, 4);
  const IDENT id("Door");
  std::memcpy(&aubSlots[2 * VM_SLOT], static_cast<const void *>(&id), sizeof(id));
  CString *pstr = new (&aubSlots[3 * VM_SLOT]) CString("hey");
  const SLONG slA = -2;
  std::memcpy(&aubSlots[4 * VM_SLOT], &slA, 4);
  LayCall(aubSlots);
  EXPECT_TRUE(scrCallRPC(TRUE, 5));
  pstr->~CString();
  ASSERT_EQ(sd.sd_aSent.size(), 1u);
  // b; the handle remapped for the server; "Door" as string 1; "hey" with its 16-bit length; a.
  const std::vector<UBYTE> aubExpected = {0xB7, 0x55, 0,   0,   0,   1,    0,    0,    0,
                                          3,    0,    'h', 'e', 'y', 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(sd.sd_aSent[0].aubArguments, aubExpected);
  EXPECT_EQ(sd.sd_astrStrings[1], "Door");

  // A handle the session can't remap for the server stops the send with its error.
  sd.sd_mapSend.erase(rc_ulHandle);
  sd.sd_mapSend[0x12345] = 1;
  LayCall(aubSlots);
  CStaticStackArray<UBYTE> aub;
  CMetaGlobal *pmg = scrGetRPCFunction(TRUE, rc_pdtActor, 5);
  ASSERT_NE(pmg, nullptr);
  std::string strError;
  try {
    std::vector<UBYTE> aubNoString(aubSlots);
    new (&aubNoString[3 * VM_SLOT]) CString();
    scrWriteRPCArguments(static_cast<CDataType_Function *>(pmg->mg_tpType.GetType()), aubNoString.data(), pmg,
                         aub);
  } catch (const CException &ex) {
    strError = ex.GetMessage();
  }
  EXPECT_EQ(
      strError,
      std::string(strPrintF("RPC send failed: handle could not be remapped (%1 - \"CNetActor::Mixed\").\n",
                            fmtSpec(rc_ulHandle, "#08X"))
                      .ConstData()));
}

TEST_F(ScriptRemoteCallTest, ReceivedCallsAreCheckedBeforeTheyRun) {
  CSessionDouble sd;
  sd.sd_eSide = CSessionDouble::SERVER;
  sd.sd_mapReceive[0x900] = rc_ulHandle;
  scrSetNetSession(&sd);
  auto Bytes = [](std::initializer_list<int> ai) {
    std::vector<UBYTE> aub;
    for (int i : ai)
      aub.push_back(UBYTE(i));
    return aub;
  };
  // Ping(SLONG a, FLOAT f) arrives as f then a; Named(CString s, SLONG k) as k then s.
  const FLOAT f = 0.5f;
  std::vector<UBYTE> aubPing(4);
  std::memcpy(aubPing.data(), &f, 4);
  for (int i : {42, 0, 0, 0})
    aubPing.push_back(UBYTE(i));
  struct Case {
    const char *strTitle;
    ULONG ulHandle;
    INDEX iFunction;
    std::vector<UBYTE> aubArguments;
    BOOL bFromServer;
    BOOL bRuns;
    SLONG slLast;
  };
  std::vector<UBYTE> aubPingLong = aubPing;
  aubPingLong.push_back(0);
  const Case aCases[] = {
      {"a client's call of a function for the server", 0x900, 1, aubPing, FALSE, TRUE, 42},
      {"a string and a number", 0x900, 4, Bytes({7, 0, 0, 0, 2, 0, 'g', 'o'}), FALSE, TRUE, 7},
      {"an unknown object", 0x901, 1, aubPing, FALSE, FALSE, 0},
      {"a function the client may not call", 0x900, 2, Bytes({5}), FALSE, FALSE, 0},
      {"a server's call of a function for the server", 0x900, 1, aubPing, TRUE, FALSE, 0},
      {"a plain function", 0x900, 0, {}, FALSE, FALSE, 0},
      {"no such function", 0x900, 40, {}, FALSE, FALSE, 0},
      {"arguments too short", 0x900, 1, Bytes({0, 0, 0}), FALSE, FALSE, 0},
      {"arguments too long", 0x900, 1, aubPingLong, FALSE, FALSE, 0},
      {"a string longer than the message", 0x900, 4, Bytes({7, 0, 0, 0, 200, 0, 'g', 'o'}), FALSE, FALSE, 0},
  };
  for (const Case &c : aCases) {
    const CDataType_StructMember *psm = rc_pdtActor->AsStruct()->FindMember("n_slLast");
    std::memset(reinterpret_cast<UBYTE *>(rc_pObject) + psm->sm_slOffset, 0, 4);
    CLogWatch lw;
    const SLONG slSP = vm_slSP;
    EXPECT_EQ(scrReceiveRPC(c.ulHandle, c.iFunction, c.aubArguments.data(), INDEX(c.aubArguments.size()),
                            c.bFromServer),
              c.bRuns)
        << c.strTitle;
    EXPECT_EQ(Last(), c.slLast) << c.strTitle;
    EXPECT_EQ(vm_slSP, slSP) << c.strTitle;
    if (!c.bRuns) {
      EXPECT_EQ(lw.CountContaining("Remote call refused"), 1) << c.strTitle;
    }
  }
  // On a client the server's call of a function for the clients runs, with the received flag seen.
  sd.sd_eSide = CSessionDouble::CLIENT;
  EXPECT_TRUE(scrReceiveRPC(0x900, 2, Bytes({5}).data(), 1, TRUE));
  EXPECT_EQ(Last(), 1005);
  EXPECT_FALSE(vm_bReceivedRemoteCall);
}

} // namespace
