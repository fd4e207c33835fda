/*
 * Checks that a message goes to the instance prj_ppriCurrent points to at the moment of the call,
 * and that calls made while it is null reach no recorder. It also checks that game parameters can
 * be made, examined and deleted through their type's function table alone. Both tests register the
 * metadata first, because the types they ask for come from it.
 */
#include "engine/world/Project.h"

#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "engine/world/tests/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A running game that keeps the messages it was asked to show.
class CRecordingInstance : public CProjectInstance {
public:
  // The recorder has no metadata type of its own, so it answers with its base class's type.
  CDataType *mdGetDataType() const override { return CProjectInstance::mdGetStaticType(); }
  void ShowMessage(const CString &strKey, ULONG ulFlags) override {
    m_astrShown.push_back(std::string(strKey.ConstData()) + "/" + std::to_string(ulFlags));
  }
  std::vector<std::string> m_astrShown;
};

TEST(ProjectTest, MessagesReachTheCurrentInstanceOnly) {
  wldtRegisterMetadata();
  prj_ppriCurrent = nullptr;
  prjShowMessage("Message.Network.ConnectionLost", 0);

  CRecordingInstance ri;
  prj_ppriCurrent = &ri;
  prjShowMessage("Message.Network.CableDisconnected", 0);
  prjShowMessage("Message.Network.ConnectionLost", 5);
  // Cleared while ri still exists, since the global would otherwise point at a dead local; the
  // next message must then add nothing to the list.
  prj_ppriCurrent = nullptr;
  prjShowMessage("Message.Network.ConnectionLost", 0);
  EXPECT_EQ(ri.m_astrShown,
            (std::vector<std::string>{"Message.Network.CableDisconnected/0", "Message.Network.ConnectionLost/5"}));
}

TEST(ProjectTest, GameParametersAreCreatableWithTheirDefaults) {
  wldtRegisterMetadata();
  CDataType *pdt = CBaseGameParams::mdGetStaticType();
  ASSERT_NE(pdt, nullptr);
  const CMetaPointer mp = pdt->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdt, -1);
  ASSERT_NE(mp.mp_pObject, nullptr);
  CBaseGameParams *pbgp = static_cast<CBaseGameParams *>(mp.mp_pObject);
  EXPECT_EQ(pbgp->bgp_strWorld, CString());
  EXPECT_EQ(pbgp->bgp_qvStartPos, QuatVect::Identity());
  EXPECT_EQ(pbgp->mdGetDataType(), pdt);
  // The object came from the type's DTFN_NEW, so it goes back through the same type's delete
  // operation, cast here to its real signature.
  const FTypeDelete pfDelete = reinterpret_cast<FTypeDelete>(pdt->GetOperation(DTFN_DELETE));
  ASSERT_NE(pfDelete, nullptr);
  pfDelete(pdt, pbgp, -1);
  EXPECT_TRUE(CProject::mdGetStaticType()->dt_ulFlags & DTF_ABSTRACT);
  EXPECT_TRUE(CProjectInstance::mdGetStaticType()->dt_ulFlags & DTF_ABSTRACT);
}

} // namespace
