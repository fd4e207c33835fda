// The joint renderable over real joint templates: physics makes them by class name for it, the renderable
// owns the one it shows, and a file brings the template with it.

#include "engine/physics/BallJoint.h"
#include "engine/physics/tests/PhysicsTestSupport.h"
#include "engine/model/render/tests/MeshTestSupport.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderableKinds.h"

#include <gtest/gtest.h>

namespace {

// Each class name goes through the call-out that makes templates. A refused name has to come back
// as null rather than as some fallback object.
TEST(JointRenderableTest, PhysicsMakesTemplatesOnlyOfCreatableTemplateClasses) {
  phytRegisterMetadata();
  const CRenderCallOuts &rco = renGetCallOuts();
  ASSERT_NE(rco.rco_pfNewJointTemplate, nullptr);
  ASSERT_NE(rco.rco_pfDeleteJointTemplate, nullptr);
  struct CCase {
    const char *strClass;
    BOOL bMade;
  };
  const CCase acs[] = {
      {"CBallJointTemplate", TRUE},
      {"CHingeJointTemplate", TRUE},
      {"CJointTemplate", FALSE},    // abstract
      {"CPrimitiveRenderable", FALSE}, // not a template
      {"CNoSuchClass", FALSE},
      {"", FALSE},
  };
  for (const CCase &cs : acs) {
    SCOPED_TRACE(cs.strClass);
    CJointTemplate *pjt = rco.rco_pfNewJointTemplate(cs.strClass);
    EXPECT_EQ(pjt != nullptr, cs.bMade);
    if (pjt != nullptr) {
      // Compares the object's own run-time type with the name asked for, so a template of the
      // wrong class fails even though it is not null.
      EXPECT_EQ(pjt->mdGetDataType()->GetName(), IDENT(cs.strClass));
    }
    // Runs for the refused names too, so the delete call-out must accept null.
    rco.rco_pfDeleteJointTemplate(pjt);
  }
  rco.rco_pfDeleteJointTemplate(nullptr);
}

// The sanitizer finds the template leaked or deleted twice.
TEST(JointRenderableTest, TheRenderableOwnsItsTemplateAlsoThroughItsFile) {
  phytRegisterMetadata();
  for (BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    CJointRenderable jr;
    // The test never deletes this template itself, because the renderable owns it from here on.
    jr.jr_pjtJointToRender = renGetCallOuts().rco_pfNewJointTemplate("CBallJointTemplate");
    ASSERT_NE(jr.jr_pjtJointToRender, nullptr);
    // A recognisable offset, so that the last check shows the template's fields came through the
    // file, not just its class.
    jr.jr_pjtJointToRender->jt_qvRelPlacement.v = {1, 2, 3};
    std::string strError;
    const CMetaPointer mp = msht_Read(msht_Write(jr.mdGetDataType(), &jr, bText), strError);
    ASSERT_NE(mp.mp_pObject, nullptr) << strError;
    // The cast below is unchecked, so the most derived type and its matching object pointer are
    // settled first.
    const CMetaPointer mpMost = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
    ASSERT_EQ(mpMost.mp_pdtDataType, CJointRenderable::mdGetStaticType());
    auto *pjr = static_cast<CJointRenderable *>(mpMost.mp_pObject);
    ASSERT_NE(pjr->jr_pjtJointToRender, nullptr);
    // A shared pointer here would leave two renderables owning one template.
    EXPECT_NE(pjr->jr_pjtJointToRender, jr.jr_pjtJointToRender);
    EXPECT_EQ(pjr->jr_pjtJointToRender->mdGetDataType(), CBallJointTemplate::mdGetStaticType());
    EXPECT_EQ(pjr->jr_pjtJointToRender->jt_qvRelPlacement.v, (Vector3f{1, 2, 3}));
    // The object read back belongs to the test, while jr cleans up by leaving scope.
    mdtDeleteValue(mpMost.mp_pdtDataType, mpMost.mp_pObject);
  }
}

} // namespace
