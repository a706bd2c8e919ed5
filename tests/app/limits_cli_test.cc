// Interrupted and limited batches through the built binary: signals at
// random moments, a file-size limit, few descriptors, few or very many
// processors, a worker out of memory, a hung file system. No temporary file
// may stay, no false line may be printed, and one file's trouble is that
// file's alone.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

#include "app/cli_fixture.h"
#include "app/limits.h"
#include "app/signals.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

// Names beginning ".edgecut-" under root: temporary files left behind.
int leftovers(const fs::path& root) {
  int n = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.path().filename().string().rfind(".edgecut-", 0) == 0) ++n;
  }
  return n;
}

class Limits : public Cli {
 protected:
  // Writes count pages as NAME.pcx in dir/src; returns their names there.
  std::string pages(int count, const std::string& prefix = "p") {
    fs::create_directories(dir / "src");
    std::string names;
    for (int i = 0; i < count; ++i) {
      const std::string name = "src/" + prefix + std::to_string(i) + ".pcx";
      write_bytes(dir / name, marked_page(i));
      names += name + " ";
    }
    return names;
  }

  // Every page of pages(count) has its crop in dir/out.
  void expect_all_written(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string name = "p" + std::to_string(i) + ".pcx";
      ASSERT_TRUE(fs::exists(dir / "out" / name)) << name;
    }
  }
};

// The run is started, then a signal comes at a random moment of it, again
// and again; whenever it comes, no temporary file may stay and nothing may
// be printed. The inputs crop to themselves, so every file that exists
// afterwards, written or not, holds exactly its input.
TEST_F(Limits, ASignalAtAnyMomentOfABatchLeavesNoTemporaryFile) {
  constexpr int kFiles = 48;
  fs::create_directory(dir / "raw");
  fs::create_directory(dir / "src");
  std::string raw;
  for (int i = 0; i < kFiles; ++i) {
    const auto n = static_cast<unsigned>(i);
    const std::string name = "raw/p" + std::to_string(i) + ".pcx";
    write_bytes(dir / name, noise_page(6 + n % 5, 4 + n % 3, n + 1));
    raw += name + " ";
  }
  // Cropped once, noise is its own crop.
  ASSERT_EQ(0, run(raw + "src").status);
  std::map<std::string, Bytes> crops;
  std::vector<std::string> argv_names;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "p" + std::to_string(i) + ".pcx";
    crops[name] = read_bytes(dir / "src" / name);
    argv_names.push_back("src/" + name);
  }

  // One run: jobs, in place or into out/, a signal after delay (or none).
  const auto start = [&](int jobs, bool in_place) {
    std::vector<std::string> args = {EDGECUT_BINARY, "-j",
                                     std::to_string(jobs)};
    if (in_place) args.emplace_back("-i");
    args.insert(args.end(), argv_names.begin(), argv_names.end());
    if (!in_place) args.emplace_back("out");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string d = dir.string();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const rlimit no_core = {0, 0};  // SIGQUIT would dump one
      ::setrlimit(RLIMIT_CORE, &no_core);
      if (::chdir(d.c_str()) != 0) ::_exit(120);
      const int out = ::open("said.txt", O_WRONLY | O_CREAT | O_APPEND, 0644);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(121);
    }
    return pid;
  };

  // How long a whole run takes here, so the signals fall all over it.
  fs::create_directory(dir / "out");
  const auto before = std::chrono::steady_clock::now();
  int status = 0;
  ::waitpid(start(2, false), &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - before)
                         .count();

  std::mt19937 random(14);
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  int interrupted = 0;
  int left = 0;
  constexpr int kRuns = 240;
  for (int run_number = 0; run_number < kRuns; ++run_number) {
    const int signo = kSignals[run_number % 4];
    const int jobs = 1 + static_cast<int>(random() % 8);
    const bool in_place = (run_number / 4) % 2 == 1;
    SCOPED_TRACE("run " + std::to_string(run_number) + ", signal " +
                 std::to_string(signo) + ", -j " + std::to_string(jobs) +
                 (in_place ? " -i" : " into out/"));
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    const pid_t pid = start(jobs, in_place);
    const auto span = static_cast<std::uint64_t>(whole * 5 / 4 + 1);
    const auto delay = static_cast<long>(random() % span);
    const timespec wait_for = {delay / 1000000, (delay % 1000000) * 1000};
    ::nanosleep(&wait_for, nullptr);
    ::kill(pid, signo);
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signo) ||
                (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "status " << status;
    if (WIFSIGNALED(status)) ++interrupted;
    const int here = leftovers(dir);
    EXPECT_EQ(0, here);
    left += here;
    for (const auto& [name, crop] : crops) {
      ASSERT_EQ(crop, read_bytes(dir / "src" / name)) << name;
      if (fs::exists(dir / "out" / name)) {
        ASSERT_EQ(crop, read_bytes(dir / "out" / name)) << name;
      }
    }
    // Anything the dying run printed would be false: every file is good.
    EXPECT_EQ("", read_file(dir / "said.txt"));
    fs::remove(dir / "said.txt");
    // Cleared, so that each run counts its own.
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (e.path().filename().string().rfind(".edgecut-", 0) == 0) {
        fs::remove(e.path());
      }
    }
  }
  EXPECT_EQ(0, left);
  // Most signals must have come while the run was going.
  EXPECT_GT(interrupted, kRuns / 2);
}

TEST_F(Limits, AFileSizeLimitRefusesTheFileAndTheBatchGoesOn) {
  const std::string names = pages(3);
  write_bytes(dir / "src" / "big.pcx", noise_page(1000, 120, 7));
  fs::create_directory(dir / "out");
  const Result r = run("-j 1 src/p0.pcx src/big.pcx src/p1.pcx src/p2.pcx out",
                       "ulimit -f 64;");
  EXPECT_EQ(255, r.status);
  EXPECT_EQ("src/big.pcx: Cannot write output file.\n", r.out);
  EXPECT_EQ("", r.err);
  expect_all_written(3);
  EXPECT_FALSE(fs::exists(dir / "out" / "big.pcx"));
  EXPECT_EQ(0, leftovers(dir));
}

TEST_F(Limits, ThreadsFitTheDescriptorLimit) {
  constexpr int kFiles = 600;
  const std::string names = pages(kFiles);
  for (const char* jobs : {"-j 256", ""}) {
    SCOPED_TRACE(jobs);
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    const Result r =
        run(std::string(jobs) + " " + names + "out", "ulimit -n 32;");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.out + r.err);
    expect_all_written(kFiles);
  }
}

TEST_F(Limits, ThreadsFitTheProcessorsThisRunMayUse) {
  if (std::system("taskset -c 0 true") != 0) {  // NOLINT(cert-env33-c)
    GTEST_SKIP() << "no taskset";
  }
  const std::string names = pages(40);
  fs::create_directory(dir / "out");
  const Result r =
      run(names + "out",
          "taskset -c 0 env EDGECUT_THREADS=threads.txt " + fault("none"));
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("1\n", read_file(dir / "threads.txt"));
  expect_all_written(40);
}

TEST_F(Limits, MoreProcessorsThanTemporarySlotsStillWriteEveryFile) {
  constexpr int kFiles = 300;
  const std::string names = pages(kFiles);
  fs::create_directory(dir / "out");
  const Result r =
      run(names + "out", "EDGECUT_THREADS=threads.txt " + fault("cpus:300"));
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.out + r.err);
  expect_all_written(kFiles);
  // The workers, after the threads that looked at the names.
  EXPECT_EQ(std::to_string(kTemporarySlots + kLookupThreads) + "\n",
            read_file(dir / "threads.txt"));
}

TEST_F(Limits, AWorkerOutOfMemoryRefusesItsFileAlone) {
  const std::string names = pages(3);
  fs::create_directory(dir / "out");
  const Result r = run("-j 1 " + names + "out", fault("oom"));
  EXPECT_EQ(255, r.status);
  EXPECT_EQ("src/p0.pcx: Out of memory.\n", r.out);
  EXPECT_EQ("", r.err);
  EXPECT_FALSE(fs::exists(dir / "out" / "p0.pcx"));
  EXPECT_TRUE(fs::exists(dir / "out" / "p1.pcx"));
  EXPECT_TRUE(fs::exists(dir / "out" / "p2.pcx"));
  EXPECT_EQ(0, leftovers(dir));
}

// Every worker hangs while creating its temporary file; a signal must still
// end the run, after a bounded wait.
TEST_F(Limits, ASignalEndsARunWhoseWorkersHangCreatingFiles) {
  const std::string names = pages(2);
  fs::create_directory(dir / "out");
  const std::string script =
      "cd '" + dir.string() + "' || exit 1\n" + fault("hang:marker") + " '" +
      EDGECUT_PRELOADABLE_BINARY + "' -j 2 " + names +
      "out &\n"
      "p=$!\n"
      // Bounded: a run that dies or never hangs must fail the test, not
      // stall it.
      "for i in $(seq 3000); do [ -e marker ] && break; "
      "kill -0 $p 2>/dev/null || break; sleep 0.01; done\n"
      "kill -TERM $p\n"
      "for i in $(seq 300); do kill -0 $p 2>/dev/null || break; sleep 0.1; "
      "done\n"
      "if kill -KILL $p 2>/dev/null; then wait $p; exit 124; fi\n"
      "wait $p\n";
  write_bytes(dir / "script.sh", Bytes(script.begin(), script.end()));
  const Result r = run("", "bash script.sh; exit \\$?;");
  EXPECT_EQ(128 + SIGTERM, r.status);
  EXPECT_EQ(0, leftovers(dir));
}

// In a folder that takes no new file, outputs that may be written are
// written directly. A signal at a random moment of a run on many threads
// must leave each of them whole, empty, or as it was: no thread may write
// to one after the handler has emptied it. Runs as another user, as the
// folder would refuse root nothing.
TEST_F(Limits, ASignalLeavesNoPartialImageWrittenDirectly) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  if (!nobody_can_run_the_tool())
    GTEST_SKIP() << "another user cannot reach the tool";
  constexpr int kFiles = 16;
  fs::create_directory(dir / "src");
  fs::create_directory(dir / "out");
  std::vector<std::string> inputs;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "src/p" + std::to_string(i) + ".pcx";
    // Noise is its own crop, and a few 64 KiB writes long.
    write_bytes(dir / name,
                noise_page(1600, 500 + static_cast<std::size_t>(i) * 10,
                           static_cast<unsigned>(i) + 1));
    fs::permissions(dir / name, fs::perms(0644));
    inputs.push_back(name);
  }
  fs::permissions(dir, fs::perms(0755));
  fs::permissions(dir / "src", fs::perms(0755));
  fs::permissions(dir / "out", fs::perms(0755));
  const Bytes kOldBytes = {'o', 'l', 'd'};
  const auto reset_outputs = [&] {
    for (int i = 0; i < kFiles; ++i) {
      const fs::path out = dir / "out" / ("p" + std::to_string(i) + ".pcx");
      write_bytes(out, kOldBytes);
      ASSERT_EQ(0, ::chown(out.c_str(), 65534, 65534));
    }
  };
  const auto start = [&]() {
    std::vector<std::string> args = {EDGECUT_BINARY, "-j", "8"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.emplace_back("out");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string d = dir.string();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const rlimit no_core = {0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      if (::chdir(d.c_str()) != 0 || ::setgroups(0, nullptr) != 0 ||
          ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        ::_exit(120);
      }
      ::execv(argv[0], argv.data());
      ::_exit(121);
    }
    return pid;
  };
  // The crops, from a run that is not interrupted; its length spreads the
  // signals over a whole run.
  reset_outputs();
  const auto before = std::chrono::steady_clock::now();
  int status = 0;
  ::waitpid(start(), &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - before)
                         .count();
  std::map<std::string, Bytes> crops;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "p" + std::to_string(i) + ".pcx";
    crops[name] = read_bytes(dir / "out" / name);
    ASSERT_EQ(read_bytes(dir / "src" / name), crops[name]);
  }

  std::mt19937 random(26);
  const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
  constexpr int kRuns = 240;
  int interrupted = 0;
  int damaged = 0;
  for (int run_number = 0; run_number < kRuns; ++run_number) {
    reset_outputs();
    const pid_t pid = start();
    const auto span = static_cast<std::uint64_t>(whole + 1);
    const auto delay = static_cast<long>(random() % span);
    const timespec wait_for = {delay / 1000000, (delay % 1000000) * 1000};
    ::nanosleep(&wait_for, nullptr);
    ::kill(pid, kSignals[run_number % 3]);
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) ++interrupted;
    for (const auto& [name, crop] : crops) {
      const fs::path out = dir / "out" / name;
      if (!fs::exists(out)) continue;
      const Bytes got = read_bytes(out);
      if (got != crop && !got.empty() && got != kOldBytes) {
        // A start of the crop was never emptied; zeros first, it was
        // emptied and then written to.
        const bool start_of_crop =
            got.size() < crop.size() &&
            std::equal(got.begin(), got.end(), crop.begin());
        ADD_FAILURE() << "run " << run_number << ": " << name << " holds "
                      << got.size() << " bytes of a " << crop.size()
                      << "-byte image, "
                      << (start_of_crop ? "its start" : "not its start");
        ++damaged;
      }
    }
  }
  EXPECT_EQ(0, damaged);
  // Enough of the signals came while the run was going for the count to
  // mean something; a loaded machine stretches some runs past their signal.
  EXPECT_GT(interrupted, kRuns / 4);
}

// A limit of address space that holds a page or two at a time: every file
// of a batch on several threads is written, a job out of memory beside
// others being run again alone; and no limit ends the run by a signal once
// the system can start it at all.
TEST_F(Limits, AMemoryLimitSlowsABatchButFailsNoFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory takes no limit";
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's shadow memory takes no limit";
#endif
#endif
  fs::create_directory(dir / "src");
  std::string names;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "src/n" + std::to_string(i) + ".pcx";
    write_bytes(dir / name, noise_page(2000, 400, static_cast<unsigned>(i)));
    names += name + " ";
  }
  // The least this binary starts with: below it the system refuses to
  // start the program at all, and nothing of ours runs.
  int least = 0;
  for (int kb = 1000; kb <= 16000; kb += 250) {
    if (run("-V", "ulimit -v " + std::to_string(kb) + ";").status == 0) {
      least = kb;
      break;
    }
  }
  ASSERT_GT(least, 0);
  for (const char* options : {"", "-p -d 8", "-p -e", "-r --review=r.html"}) {
    const std::string args =
        std::string(options) + " " + names +
        (options[0] == '-' && options[1] == 'r' ? "" : "out");
    for (int kb = least; kb <= least + 12000; kb += 250) {
      SCOPED_TRACE(std::string(options) + " under " + std::to_string(kb) +
                   " KiB");
      const std::string limit = "ulimit -v " + std::to_string(kb) + ";";
      int status[2] = {0, 0};
      for (int threads = 0; threads < 2; ++threads) {
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        const Result r = run((threads == 0 ? "-j 1 " : "-j 4 ") + args, limit);
        status[threads] = r.status;
        ASSERT_TRUE(r.status == 0 || r.status == 255) << r.status << r.out;
        if (r.status == 255) {
          // Under -r on standard error, else on standard output.
          EXPECT_NE(std::string::npos, (r.out + r.err).find("Out of memory."))
              << r.out << r.err;
        }
      }
      // More threads may be slower, never less able.
      if (status[0] == 0) {
        EXPECT_EQ(0, status[1]);
      }
    }
  }
}

// A worker that runs out of memory beside others tries its file again alone.
TEST_F(Limits, AJobOutOfMemoryBesideOthersRunsAgainAlone) {
  const std::string names = pages(3);
  fs::create_directory(dir / "out");
  const Result r = run("-j 3 " + names + "out", fault("oom"));
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.out + r.err);
  expect_all_written(3);
  EXPECT_EQ(0, leftovers(dir));
}

}  // namespace
}  // namespace edgecut
