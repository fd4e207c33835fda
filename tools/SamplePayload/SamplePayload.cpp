// Generates the sample game's payload: a folder tree that looks like a small game (levels, textures, sounds
// as plain data, text files in several sizes, a few large packed binaries), and the media list that names
// every file of it, for the installer's configuration folder.
//
//   SamplePayload <payload folder> <media list file> <size in MiB> [<required-space ini file>] [--files=N]
//
// The output depends only on the arguments: the same arguments give the same bytes, so a package built twice
// is the same package. The payload's files add up to exactly the size given; the small files scale with it and
// the large binaries take what is left. The optional ini file tells the folder page how much space to ask for.
// With --files=N the small files are N short text files instead (0 to 2047 bytes, about 1 KiB on average),
// 100 to a folder: a payload of many files, such as a game with its scripts and sources, for the benchmarks
// of the per-file costs.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t MIB = 1048576;
// Below this the large binaries would have no room left beside the small files.
constexpr int MIN_SIZE_MIB = 8;
constexpr int MAX_SIZE_MIB = 4000;
constexpr int LARGE_FILES = 3;

// A small, fixed pseudo-random sequence (xorshift64*): the same on every host and compiler.
class CRandom {
public:
  explicit CRandom(uint64_t uSeed) : r_u(uSeed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    r_u ^= r_u >> 12;
    r_u ^= r_u << 25;
    r_u ^= r_u >> 27;
    return r_u * 0x2545F4914F6CDD1Dull;
  }
  uint32_t Below(uint32_t u) { return uint32_t(Next() >> 33) % u; }

private:
  uint64_t r_u;
};

struct File {
  std::string strPath; // relative, "/" separators
  std::string strBytes;
};

void Put16(std::string &str, uint16_t u) {
  str += char(u & 0xFF);
  str += char(u >> 8);
}

void Put32(std::string &str, uint32_t u) {
  for (int i = 0; i < 4; i++) str += char((u >> (8 * i)) & 0xFF);
}

std::string Number(int i, int ctDigits) {
  std::string str = std::to_string(i);
  while (int(str.size()) < ctDigits) str.insert(str.begin(), '0');
  return str;
}

// Text of a level script or a note: words of the game's vocabulary in lines, cut to the exact size.
std::string Text(size_t ct, uint64_t uSeed) {
  static const char *const astrWords[] = {"health", "armour", "ammo",  "door",   "trigger", "light",  "model",
                                          "texture", "sound", "vertex", "spawn", "enemy",   "player", "key",
                                          "switch", "portal", "=",     "1.0",    "0.5",     "{",      "}"};
  constexpr uint32_t CT_WORDS = sizeof(astrWords) / sizeof(astrWords[0]);
  CRandom rnd(uSeed);
  std::string str;
  int iWord = 0;
  while (str.size() < ct) {
    str += astrWords[rnd.Below(CT_WORDS)];
    str += ++iWord % 9 == 0 ? "\r\n" : " ";
  }
  str.resize(ct);
  return str;
}

// A level: a header, then blocks of vertex-like numbers between runs of noise, so deflate shrinks it some.
std::string Level(size_t ct, uint64_t uSeed) {
  CRandom rnd(uSeed);
  std::string str = "TLVL";
  Put32(str, 1);
  while (str.size() < ct) {
    const bool bNoise = rnd.Below(3) == 0;
    const size_t ctRun = 256 + rnd.Below(2048);
    for (size_t i = 0; i < ctRun; i++) str += bNoise ? char(rnd.Next() >> 56) : char((i * 7) & 0x3F);
  }
  str.resize(ct);
  return str;
}

// A texture: a small header and a square RGBA picture of tiles and gradients (compresses well).
std::string Texture(int iSide, uint64_t uSeed) {
  CRandom rnd(uSeed);
  const uint32_t ulTile = 4u << rnd.Below(4);
  const uint8_t ub1 = uint8_t(rnd.Next() >> 56), ub2 = uint8_t(rnd.Next() >> 56);
  std::string str = "TTEX";
  Put32(str, uint32_t(iSide));
  Put32(str, uint32_t(iSide));
  for (int y = 0; y < iSide; y++) {
    for (int x = 0; x < iSide; x++) {
      const bool bDark = ((uint32_t(x) / ulTile) + (uint32_t(y) / ulTile)) % 2 != 0;
      str += char(bDark ? ub1 : uint8_t(x));
      str += char(bDark ? ub2 : uint8_t(y));
      str += char(uint8_t(x + y));
      str += char(0xFF);
    }
  }
  return str;
}

// A sound: a RIFF wave header and 16-bit mono samples of a tone with a little noise (hardly compresses).
std::string Sound(size_t ctSamples, uint64_t uSeed) {
  CRandom rnd(uSeed);
  const uint32_t ulRate = 22050;
  // A triangle tone, in whole samples per period, so that the bytes need no floating point.
  const uint32_t ulPeriod = ulRate / (110 * (1 + rnd.Below(8)));
  std::string str = "RIFF";
  Put32(str, uint32_t(36 + ctSamples * 2));
  str += "WAVEfmt ";
  Put32(str, 16);
  Put16(str, 1); // PCM
  Put16(str, 1); // mono
  Put32(str, ulRate);
  Put32(str, ulRate * 2);
  Put16(str, 2);
  Put16(str, 16);
  str += "data";
  Put32(str, uint32_t(ctSamples * 2));
  for (size_t i = 0; i < ctSamples; i++) {
    const int iPhase = int(i % ulPeriod) * 4 * 8192 / int(ulPeriod); // 0 .. 32767
    const int iTone = iPhase < 16384 ? iPhase - 8192 : 24576 - iPhase;
    const int iNoise = int(rnd.Below(512)) - 256;
    Put16(str, uint16_t(int16_t(iTone + iNoise)));
  }
  return str;
}

// A large packed binary: runs of noise between runs of a repeated pattern, so deflate halves it.
std::string Pack(size_t ct, uint64_t uSeed) {
  CRandom rnd(uSeed);
  std::string str(ct, '\0');
  for (size_t i = 0; i < ct; i++) str[i] = (i / 4096) % 2 == 0 ? char(rnd.Next() >> 56) : char('A' + i % 7);
  return str;
}

std::vector<File> SmallFiles(int iSizeMiB) {
  std::vector<File> aFiles;
  // Notes of several sizes around the copy's block size (64 KiB): empty, one byte, one block, a block and a
  // byte, and a few blocks.
  const size_t actNotes[] = {0, 1, 100, 4096, 65535, 65536, 65537, 300000};
  for (size_t i = 0; i < sizeof(actNotes) / sizeof(actNotes[0]); i++) {
    aFiles.push_back({"Help/Note" + Number(int(i), 2) + ".txt", Text(actNotes[i], 100 + i)});
  }
  // Read-mes of two languages: the installer copies only the one of the current language.
  aFiles.push_back({"ReadMe_ENU.txt", "Telmora Sample Game\r\n\r\nThanks for installing. Start the game from the "
                                      "Start Menu or the desktop.\r\n"});
  aFiles.push_back({"ReadMe_DEU.txt", "Telmora Beispielspiel\r\n\r\nDanke f\xC3\xBCr die Installation. Starten "
                                      "Sie das Spiel aus dem Startmen\xC3\xBC oder vom Desktop.\r\n"});
  aFiles.push_back({"Bin/Game.exe", Level(1536 * 1024, 7)});
  aFiles.push_back({"Bin/Game.ini", "[Game]\r\nFirstLevel=Levels/Level00/Level.wld\r\nFullScreen=0\r\n"});

  const int ctLevels = std::max(2, iSizeMiB / 5);
  for (int i = 0; i < ctLevels; i++) {
    const std::string strFolder = "Levels/Level" + Number(i, 2) + "/";
    aFiles.push_back({strFolder + "Level.wld", Level(100000 + size_t(i % 5) * 40000, 1000 + i)});
    aFiles.push_back({strFolder + "Script.txt", Text(2000 + size_t(i % 7) * 1500, 2000 + i)});
  }
  const int ctTextures = std::max(4, iSizeMiB / 2);
  for (int i = 0; i < ctTextures; i++) {
    static const char *const astrKinds[] = {"Wall", "Floor", "Sky", "Metal", "Wood"};
    const std::string strName = std::string("Textures/") + astrKinds[i % 5] + Number(i, 3) + ".tex";
    aFiles.push_back({strName, Texture(128 << (i % 2), 3000 + i)});
  }
  const int ctSounds = std::max(2, iSizeMiB / 4);
  for (int i = 0; i < ctSounds; i++) {
    static const char *const astrKinds[] = {"Step", "Door", "Shot", "Music"};
    const std::string strName = std::string("Sounds/") + astrKinds[i % 4] + Number(i, 3) + ".wav";
    aFiles.push_back({strName, Sound(20000 + size_t(i % 4) * 30000, 4000 + i)});
  }
  return aFiles;
}

// N short text files, 100 to a folder, each of a different length from 0 to 2047 bytes.
std::vector<File> ManyFiles(int ctFiles) {
  std::vector<File> aFiles;
  aFiles.reserve(size_t(ctFiles));
  for (int i = 0; i < ctFiles; i++) {
    const std::string strPath = "Scripts/Set" + Number(i / 100, 4) + "/Script" + Number(i, 6) + ".txt";
    aFiles.push_back({strPath, Text(size_t(i) * 7919 % 2048, 6000 + uint64_t(i))});
  }
  return aFiles;
}

void WriteFile(const fs::path &path, const std::string &strBytes) {
  fs::create_directories(path.parent_path());
  std::ofstream ofs(path, std::ios::binary | std::ios::trunc);
  ofs.write(strBytes.data(), std::streamsize(strBytes.size()));
  if (!ofs.flush()) throw std::runtime_error("Cannot write '" + path.string() + "'");
}

int Generate(const fs::path &pathPayload, const fs::path &pathList, int iSizeMiB, const fs::path &pathSpaceIni,
             int ctManyFiles) {
  const uint64_t ctTotal = uint64_t(iSizeMiB) * MIB;
  std::vector<File> aFiles = ctManyFiles > 0 ? ManyFiles(ctManyFiles) : SmallFiles(iSizeMiB);
  uint64_t ctSmall = 0;
  for (const File &f : aFiles) ctSmall += f.strBytes.size();
  if (ctSmall + LARGE_FILES * MIB > ctTotal) throw std::runtime_error("The size is too small for the payload");

  // A fresh tree: files of an earlier, larger payload must not stay behind.
  fs::remove_all(pathPayload);
  std::string strList = "# The sample game's files, relative to the installation folder; generated with the payload.\n"
                        "MEDIA = CD1 ; one medium: the payload archive\n";
  for (const File &f : aFiles) {
    WriteFile(pathPayload / f.strPath, f.strBytes);
    strList += "  " + f.strPath + "\n";
  }
  uint64_t ctLeft = ctTotal - ctSmall;
  for (int i = 0; i < LARGE_FILES; i++) {
    const uint64_t ct = i == LARGE_FILES - 1 ? ctLeft : ctLeft / uint64_t(LARGE_FILES - i);
    ctLeft -= ct;
    const std::string strPath = "Data/Pack" + Number(i, 2) + ".gro";
    WriteFile(pathPayload / strPath, Pack(size_t(ct), 5000 + uint64_t(i)));
    strList += "  " + strPath + "\n";
  }
  strList += ";\n";
  WriteFile(pathList, strList);
  if (!pathSpaceIni.empty()) {
    // A little more than the payload: the uninstaller, the record and the log go there too.
    WriteFile(pathSpaceIni, "[[SamplePayload]]\n# Generated with the payload.\nRequiredSpace=" +
                                std::to_string(iSizeMiB + 16) + "MB\n");
  }
  return 0;
}

} // namespace

constexpr int MAX_MANY_FILES = 1000000;

int main(int ctArgs, char **astrArgs) {
  // The option comes last.
  int ctManyFiles = 0;
  if (ctArgs >= 5 && std::string(astrArgs[ctArgs - 1]).rfind("--files=", 0) == 0) {
    const char *strCount = astrArgs[ctArgs - 1] + 8;
    char *pchCountEnd = nullptr;
    const long lCount = std::strtol(strCount, &pchCountEnd, 10);
    if (pchCountEnd == strCount || *pchCountEnd != '\0' || lCount < 1 || lCount > MAX_MANY_FILES) {
      std::fprintf(stderr, "SamplePayload: the count of files must be a whole number from 1 to %d\n", MAX_MANY_FILES);
      return 2;
    }
    ctManyFiles = int(lCount);
    ctArgs--;
  }
  if (ctArgs != 4 && ctArgs != 5) {
    std::fprintf(stderr, "Usage: SamplePayload <payload folder> <media list file> <size in MiB> "
                         "[<required-space ini file>] [--files=N]\n");
    return 2;
  }
  char *pchEnd = nullptr;
  const long lSize = std::strtol(astrArgs[3], &pchEnd, 10);
  if (pchEnd == astrArgs[3] || *pchEnd != '\0' || lSize < MIN_SIZE_MIB || lSize > MAX_SIZE_MIB) {
    std::fprintf(stderr, "SamplePayload: the size must be a whole number of MiB from %d to %d\n", MIN_SIZE_MIB,
                 MAX_SIZE_MIB);
    return 2;
  }
  try {
    return Generate(astrArgs[1], astrArgs[2], int(lSize), ctArgs == 5 ? fs::path(astrArgs[4]) : fs::path(),
                    ctManyFiles);
  } catch (const std::exception &ex) {
    std::fprintf(stderr, "SamplePayload: %s\n", ex.what());
    return 1;
  }
}
