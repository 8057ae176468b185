#include "startup/huge_pages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// This test's program plays one of ours when given this argument.
constexpr std::string_view kAsAProgram = "--as-a-program";

// The program's own set-up marks the environment each time it runs, and a restart passes the
// environment on: one mark means that the restart came before it.
constexpr const char* kSetUpMarks = "QF_SET_UP_MARKS";
const bool kSetUpMarked = [] {
  const char* marks = std::getenv(kSetUpMarks);
  return ::setenv(kSetUpMarks, (std::string(marks == nullptr ? "" : marks) + "x").c_str(), 1) == 0;
}();

// Starts as our programs do, then tells whether it was started again with the heap's tunables,
// what GLIBC_TUNABLES now holds for the programs it would start, and how often it was set up.
int ReportAsAProgram() {
  qf::UseHugePagesForHeap();
  std::ifstream startEnvironment("/proc/self/environ", std::ios::binary);
  const std::string started{std::istreambuf_iterator<char>(startEnvironment), {}};
  const char* now = std::getenv("GLIBC_TUNABLES");
  std::printf("%s|%s|%zu", started.find("glibc.malloc.hugetlb=1") != std::string::npos ? "restarted" : "not restarted",
              now == nullptr ? "(unset)" : now, std::string_view(std::getenv(kSetUpMarks)).size());
  return 0;
}

// `prefix` comes before the program: an environment, or a command that runs it.
std::string RunAsAProgram(const std::string& prefix, std::string self = "") {
  if (self.empty()) self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command =
      "env -u GLIBC_TUNABLES -u " + std::string(kSetUpMarks) + " " + prefix + " '" + self + "' " + std::string(kAsAProgram);
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0);
  return out;
}

TEST(HugePages, TheProgramRestartsBeforeItsSetUpAndLeavesTheEnvironmentAsTheUserHadIt) {
  const struct {
    const char* environment;
    const char* seen;
  } cases[] = {
      {"", "restarted|(unset)|1"},
      {"GLIBC_TUNABLES=glibc.malloc.arena_max=2", "restarted|glibc.malloc.arena_max=2|1"},
      {"GLIBC_TUNABLES=glibc.malloc.hugetlb=0", "not restarted|glibc.malloc.hugetlb=0|1"},  // the user's choice
  };
  for (const auto& c : cases) EXPECT_EQ(RunAsAProgram(c.environment), c.seen) << c.environment;
}

// Started with more rights than its user's, a program gets no tunables from its environment:
// restarting for them would never end.
TEST(HugePages, AProgramWithRaisedRightsDoesNotRestart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a set-user-id copy";
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillfern-huge-pages-test";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  const std::filesystem::path copy = folder / "program";
  std::filesystem::copy_file("/proc/self/exe", copy);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(copy.c_str(), 04755), 0);
  EXPECT_EQ(RunAsAProgram("timeout 20 setpriv --reuid=65534 --regid=65534 --clear-groups", copy.string()),
            "not restarted|(unset)|1");
  std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && argv[1] == kAsAProgram) return ReportAsAProgram();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
