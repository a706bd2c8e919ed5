// A fresh directory per test for the file layer's tests, and a way to run
// part of a test in a child process where it changes what belongs to the
// whole process: signal actions, limits, the user, standard streams.
#ifndef EDGECUT_TESTS_APP_FILE_FIXTURE_H_
#define EDGECUT_TESTS_APP_FILE_FIXTURE_H_

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/cli_fixture.h"

namespace edgecut {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name =
        (std::filesystem::temp_directory_path() / "edgecut-test-XXXXXX")
            .string();
    ASSERT_NE(nullptr, ::mkdtemp(name.data()));
    dir = name;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // A new empty directory inside the test's, for one case of a table.
  std::filesystem::path fresh(const std::string& name) const {
    std::filesystem::path p = dir / name;
    std::filesystem::create_directories(p);
    return p;
  }

  std::filesystem::path dir;
};

// The names in a directory, sorted: a leftover temporary file shows here.
inline std::vector<std::string> entries(const std::filesystem::path& d) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(d)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline struct stat stat_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(0, ::lstat(p.c_str(), &st)) << p;
  return st;
}

// Bytes that differ from any small file a test writes by hand.
inline Bytes pattern(std::size_t size, unsigned seed = 1) {
  Bytes b(size);
  for (std::uint8_t& v : b) {
    seed = seed * 1103515245u + 12345u;
    v = static_cast<std::uint8_t>(seed >> 16);
  }
  return b;
}

// Runs body in a forked child that ends with _exit(body()), so nothing it
// changes reaches the test process; returns the raw wait status.
template <typename Body>
int in_child(Body body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// "exited with 0" or how it ended otherwise, for readable failures.
inline std::string ending(int status) {
  if (WIFEXITED(status))
    return "exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return "killed by signal " + std::to_string(WTERMSIG(status));
  return "ended oddly";
}

}  // namespace edgecut

#endif  // EDGECUT_TESTS_APP_FILE_FIXTURE_H_
