// Runs the built binary in a fresh directory per test, as a batch script
// would: arguments in, standard output, exit status and files out.
#ifndef EDGECUT_TESTS_APP_CLI_FIXTURE_H_
#define EDGECUT_TESTS_APP_CLI_FIXTURE_H_

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/pcx_fixtures.h"

namespace edgecut {

inline const char kUsage[] =
    "\n"
    "EDGECUT 0.1, by the edgecut developers\n"
    "Crop white borders of PCX.NVT output files\n"
    "\n"
    "Syntax:\tEDGECUT <orig_pcx_file> <new_pcx_file>\n";

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline Bytes read_bytes(const std::filesystem::path& p) {
  const std::string s = read_file(p);
  return Bytes(s.begin(), s.end());
}

inline void write_bytes(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()),
          static_cast<std::streamsize>(b.size()));
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          (std::string("edgecut-cli-") + info->name() + "-" +
           std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs `edgecut args` in the test's directory through bash; prefix comes
  // before it on the same line (a ulimit, say).
  Result run(const std::string& args, const std::string& prefix = "") {
    const std::string cmd = "cd '" + dir.string() + "' && " + prefix + " '" +
                            EDGECUT_BINARY + "' " + args +
                            " >stdout.txt 2>stderr.txt";
    const std::string line = "bash -c \"" + cmd + "\"";
    // A shell on purpose: the fault tests need its ulimit and trap.
    const int raw = std::system(line.c_str());  // NOLINT(cert-env33-c)
    Result r;
    // Death by a signal shows as a shell shows it.
    r.status = WIFEXITED(raw)     ? WEXITSTATUS(raw)
               : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw)
                                  : -1;
    r.out = read_file(dir / "stdout.txt");
    r.err = read_file(dir / "stderr.txt");
    std::filesystem::remove(dir / "stdout.txt");
    std::filesystem::remove(dir / "stderr.txt");
    return r;
  }

  std::filesystem::path dir;
};

}  // namespace edgecut

#endif  // EDGECUT_TESTS_APP_CLI_FIXTURE_H_
