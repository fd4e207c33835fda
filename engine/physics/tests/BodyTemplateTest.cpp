// Body templates: their kinds, the bodies they create and their boxes.

#include "core/meta/TypeTable.h"
#include "engine/physics/Body.h"
#include "engine/physics/BodyTemplate.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks what a body template passes on to the body it creates, and that physics classes can be
// made by name. A table pairs the three template kinds with their type answers, body class and
// box; the loop reads the defaults first, then changes the multipliers and creates a body for
// either setting of the random friction flag. Both tests call phytRegisterMetadata before they use
// a type, and delete what they create.
TEST(BodyTemplateTest, EachKindCreatesItsBodyAndCopiesWhatItsTableSays) {
  phytRegisterMetadata();
  CKinematicBodyTemplate botKinematic;
  CHibridBodyTemplate botHybrid;
  CDynamicBodyTemplate botDynamic;
  struct Case {
    const char *strDisplayName;
    CBodyTemplate *pbot;
    BOOL bHybrid, bDynamic, bKinematic;
    CDataType *pdtBody;
    // False for the kinematic kind, whose body keeps its multipliers at 1 whatever the template
    // holds.
    bool bCopiesMultipliers;
    Vector3f vI; // the body's moments when the template is given (2, 3, 4)
    Box3f box;
  };
  const Case aCases[] = {
      {"Kinematic body", &botKinematic, FALSE, FALSE, TRUE, CKinematicBody::mdGetStaticType(), false, {0, 0, 0},
       Box3f::FromCorners({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f})},
      {"Hibrid body", &botHybrid, TRUE, FALSE, FALSE, CHybridBody::mdGetStaticType(), true, {1, 1, 1},
       Box3f::FromCorners({-0.025f, -0.05f, -0.025f}, {0.025f, 0.05f, 0.025f})},
      {"Dynamic body", &botDynamic, FALSE, TRUE, FALSE, CDynamicBody::mdGetStaticType(), true, {2, 3, 4},
       Box3f::FromCorners({-0.025f, -0.025f, -0.025f}, {0.025f, 0.025f, 0.025f})},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strDisplayName);
    CBodyTemplate &bot = *c.pbot;
    EXPECT_EQ(bot.bot_bUseRandomizedFriction, TRUE);
    EXPECT_EQ(bot.bot_fBounceMultiplier, 1.0f);
    EXPECT_EQ(bot.bot_fFrictionMultiplier, 1.0f);
    EXPECT_EQ(bot.IsHybrid(), c.bHybrid);
    EXPECT_EQ(bot.IsDynamic(), c.bDynamic);
    EXPECT_EQ(bot.IsKinematic(), c.bKinematic);
    EXPECT_EQ(static_cast<CDataType_Struct *>(bot.mdGetDataType())->dst_idDisplayName, IDENT(c.strDisplayName));
    Box3f box;
    EXPECT_EQ(&bot.GetBox(box), &box);
    EXPECT_EQ(box, c.box);

    // Set after the default checks above, and to two different values other than 1, so a swapped
    // or uncopied multiplier shows.
    bot.bot_fBounceMultiplier = 0.5f;
    bot.bot_fFrictionMultiplier = 0.25f;
    for (BOOL bRandom : {TRUE, FALSE}) {
      bot.bot_bUseRandomizedFriction = bRandom;
      CBody *pbo = bot.CreateBody({2, 3, 4}, 7.0f);
      ASSERT_NE(pbo, nullptr);
      EXPECT_EQ(pbo->mdGetDataType(), c.pdtBody);
      EXPECT_EQ(pbo->bo_fMass, 7.0f);
      EXPECT_EQ(pbo->bo_vI, c.vI);
      // Unlike the multipliers, this flag reaches all three kinds of body, the kinematic one too.
      EXPECT_EQ((pbo->as_ulFlags & ASF_RANDOMFRICTION) != 0, bRandom == TRUE);
      EXPECT_EQ(pbo->bo_fBounceMultiplier, c.bCopiesMultipliers ? 0.5f : 1.0f);
      EXPECT_EQ(pbo->bo_fFrictionMultiplier, c.bCopiesMultipliers ? 0.25f : 1.0f);
      memDeleteObject(pbo);
    }
  }
}

TEST(BodyTemplateTest, TemplatesAreMadeAndDeletedByClassName) {
  phytRegisterMetadata();
  // The names are looked up as strings, so the spelling has to match the class:
  // CHibridBodyTemplate with an i, its body CHybridBody with a y.
  for (const char *strClass : {"CKinematicBodyTemplate", "CHibridBodyTemplate", "CDynamicBodyTemplate",
                               "CHingeJointTemplate", "CBallJointTemplate", "CFixedJointTemplate",
                               "CKinematicBody", "CHybridBody", "CDynamicBody", "CHingeJoint", "CBallJoint",
                               "CFixedJoint", "CJointLimit", "CPhysicsDomain",
                               "CGenericMotorJoint", "CGenericMotorJointTemplate", "CGenericMotorJointValues",
                               "CBalanceJoint", "CBalanceJointTemplate", "CConeJoint", "CConeJointTemplate"}) {
    SCOPED_TRACE(strClass);
    const CMetaPointer mp = mdtNewObject(CTypePtr(strClass));
    ASSERT_TRUE(mp.IsValid());
    // The static type is unknown here, so the object is deleted through the type that came with
    // it.
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

} // namespace
