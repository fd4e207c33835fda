#pragma once
// A fresh temporary folder for one test, removed with everything in it when the test ends. With
// bAsPrefix it also becomes the emulated Windows prefix (TELMORA_PREFIX) for the test's duration.

#include <string>

class CTempDir {
public:
  explicit CTempDir(bool bAsPrefix = false);
  ~CTempDir();
  CTempDir(const CTempDir &) = delete;
  CTempDir &operator=(const CTempDir &) = delete;

  // The host path of the folder, without a trailing slash.
  const std::string &Path() const { return td_strPath; }
  // The host path of a file or folder inside it.
  std::string File(const std::string &strRelative) const { return td_strPath + "/" + strRelative; }
  // Writes bytes into a file inside the folder (creating its folders); returns its host path.
  std::string Write(const std::string &strRelative, const std::string &strBytes) const;
  // Reads a whole file inside the folder; empty when missing.
  std::string Read(const std::string &strRelative) const;

private:
  std::string td_strPath;
  std::string td_strOldPrefix;
  bool td_bAsPrefix;
  bool td_bHadPrefix = false;
};
