#pragma once
// Sets or removes an environment variable for one test and puts the old state back afterwards.

#include <cstdlib>
#include <string>

class CScopedVariable {
public:
  // A null value removes the variable.
  CScopedVariable(const char *strName, const char *strValue) : sv_strName(strName) {
    const char *strOld = std::getenv(strName);
    sv_bHad = strOld != nullptr;
    if (sv_bHad) sv_strOld = strOld;
    if (strValue != nullptr)
      setenv(strName, strValue, 1);
    else
      unsetenv(strName);
  }
  ~CScopedVariable() {
    if (sv_bHad)
      setenv(sv_strName.c_str(), sv_strOld.c_str(), 1);
    else
      unsetenv(sv_strName.c_str());
  }
  CScopedVariable(const CScopedVariable &) = delete;
  CScopedVariable &operator=(const CScopedVariable &) = delete;

private:
  std::string sv_strName;
  std::string sv_strOld;
  bool sv_bHad = false;
};
