// Runs the built binary in a fresh directory per test, as a batch script
// would: arguments in, standard output, exit status and files out.
#ifndef EDGECUT_TESTS_APP_CLI_FIXTURE_H_
#define EDGECUT_TESTS_APP_CLI_FIXTURE_H_

#include <fcntl.h>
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

// The binary for a run with this prefix: a fully static tool takes no
// preload, so a run under a fault starts its twin, the same objects linked
// against the shared libc.
inline std::string binary_for(const std::string& prefix) {
  return prefix.find("LD_PRELOAD=") != std::string::npos
             ? EDGECUT_PRELOADABLE_BINARY
             : EDGECUT_BINARY;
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
                            binary_for(prefix) + "' " + args +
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

// A run's prefix that preloads the fault shim (fault_shim.cc) with `what`;
// binary_for(prefix) is the tool that takes it.
inline std::string fault(const std::string& what) {
  // The sanitizers want their runtime first; the preload is only a test's.
  return "ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 "
         "EDGECUT_FAULT=" +
         what + " LD_PRELOAD='" + EDGECUT_FAULT_SHIM + "'";
}

// A run's prefix that runs it as another user, with env's settings; only
// root may. setpriv is util-linux's; the tests need nothing else.
inline std::string as_nobody(const std::string& env = "") {
  return "setpriv --reuid=65534 --regid=65534 --clear-groups env " + env;
}

// Whether that user can run the built binary at all: not in a build tree
// under a folder closed to others, where such a test has nothing to show.
inline bool nobody_can_run_the_tool() {
  const std::string check =
      "setpriv --reuid=65534 --regid=65534 "
      "--clear-groups test -x '" EDGECUT_BINARY "'";
  return std::system(check.c_str()) == 0;  // NOLINT(cert-env33-c)
}

// What a run on a pseudo-terminal showed there, and its exit status.
struct TerminalRun {
  std::string seen;
  int status = -1;
};

// Runs `edgecut args` through sh in cwd with standard error, and standard
// output too when asked, on a pseudo-terminal (the other one on /dev/null),
// the terminal the session's own.
inline TerminalRun run_on_terminal(const std::filesystem::path& cwd,
                                   const std::string& args,
                                   bool stdout_too = false) {
  TerminalRun r;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    r.seen = "no terminal";
    return r;
  }
  const std::string slave_name = ::ptsname(master);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int slave = ::open(slave_name.c_str(), O_RDWR);
    const int null = ::open("/dev/null", O_WRONLY);
    if (slave < 0 || null < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::dup2(stdout_too ? slave : null, 1);
    ::dup2(slave, 2);
    const std::string cmd =
        std::string("exec '") + EDGECUT_BINARY + "' " + args;
    ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the child's side is closed
    r.seen.append(buf, static_cast<std::size_t>(n));
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  ::close(master);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

}  // namespace edgecut

#endif  // EDGECUT_TESTS_APP_CLI_FIXTURE_H_
