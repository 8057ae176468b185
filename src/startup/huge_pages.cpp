#include "startup/huge_pages.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <sys/auxv.h>
#include <unistd.h>
#endif

namespace qf {

#if defined(__linux__) && defined(__GLIBC__)

namespace {

constexpr std::string_view kVariable = "GLIBC_TUNABLES";
// Address space only: pages are still taken when first touched.
constexpr std::string_view kHeapTunables = "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864";

// The value of the variable in an environment entry "NAME=value", or nothing.
const char* TunablesIn(const char* entry) {
  const std::string_view text = entry;
  if (!text.starts_with(kVariable) || text.size() == kVariable.size() || text[kVariable.size()] != '=') return nullptr;
  return entry + kVariable.size() + 1;
}

// The user's tunables with the heap's after them.
std::string WithHeapTunables(std::string_view user) {
  return user.empty() ? std::string(kHeapTunables) : std::string(user) + ":" + std::string(kHeapTunables);
}

// Runs from the program's pre-initialisation, before the libraries have set themselves up. The C
// library has not made `envp` the environment yet, so it is read and passed on as it is.
void RestartWithHeapTunables(int, char** argv, char** envp) {
  // A program started with more rights than its user's gets no tunables from its environment, so it
  // would start again for ever.
  if (::getauxval(AT_SECURE) != 0) return;
  std::string_view user;
  std::vector<char*> environment;
  for (char** entry = envp; *entry != nullptr; ++entry) {
    if (const char* tunables = TunablesIn(*entry)) {
      user = tunables;
    } else {
      environment.push_back(*entry);
    }
  }
  if (user.find("glibc.malloc.hugetlb") != std::string_view::npos) return;  // restarted, or the user's choice
  std::string variable = std::string(kVariable) + "=" + WithHeapTunables(user);
  environment.push_back(variable.data());
  environment.push_back(nullptr);
  ::execve("/proc/self/exe", argv, environment.data());
}

[[gnu::used, gnu::section(".preinit_array")]] void (*restartWithHeapTunables)(int, char**, char**) =
    RestartWithHeapTunables;

}  // namespace

void UseHugePagesForHeap() {
  const char* set = std::getenv(std::string(kVariable).c_str());
  std::string_view tunables = set == nullptr ? "" : set;
  if (!tunables.ends_with(kHeapTunables)) return;  // not restarted
  tunables.remove_suffix(kHeapTunables.size());
  if (tunables.empty()) {
    ::unsetenv(std::string(kVariable).c_str());
  } else {
    tunables.remove_suffix(1);  // the ':' before the heap's
    ::setenv(std::string(kVariable).c_str(), std::string(tunables).c_str(), 1);
  }
}

#else

void UseHugePagesForHeap() {}

#endif

}  // namespace qf
