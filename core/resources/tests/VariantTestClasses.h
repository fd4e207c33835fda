#pragma once
// What the variant tests share: a small class family registered under the module "VariantTest" (a shape, a
// square derived from it, and an unrelated colour), a member function "GetSides" declared on the shape, the
// set-up that registers the core types and these, and a record of the console lines printed meanwhile.

#include "core/base/Console.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/Object.h"
#include "core/resources/Variant.h"
#include "core/resources/VariantImp.h"
#include "core/testing/LogWatch.h"

#include <string>
#include <vector>

// The class name of a variant's implementation ("" for none).
inline const char *ImpClassOf(const CVariant &vnt) {
  const CDataType *pdt = vnt.GetImplementation()->mdGetDataType();
  return pdt != nullptr ? pdt->GetNameText() : "";
}

class CVtShape : public CObject {
  MD_DECLARE_CLASS(CVtShape)
public:
  INDEX sh_iSides = 0;
};

class CVtSquare : public CVtShape {
  MD_DECLARE_CLASS(CVtSquare)
public:
  CVtSquare() { sh_iSides = 4; }
};

class CVtColour : public CObject {
  MD_DECLARE_CLASS(CVtColour)
};

// Registers the core types, the "Core" module and the test classes and functions (once per process).
void vtSetUp();

// The console lines printed while it lives, without their line ends. A message printed without a line end is
// only a line once the next line end arrives: Lines() ends the open line first.
class CVtConsoleRecord {
public:
  std::vector<std::string> Lines() const;
  bool Has(const std::string &strLine) const;
  // How many lines contain a text.
  INDEX CountContaining(const std::string &strPart) const;

private:
  // A message left open by an earlier test would take the next one into its line: ended before the watch
  // starts, which is why it is the first member.
  struct CEndOpenLine {
    CEndOpenLine();
  };
  CEndOpenLine cr_eolEarlier;
  CLogWatch cr_lw;
};
