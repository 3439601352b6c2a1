// A stand-in for a wizard build, for the launcher's tests. The tests place
// copies of it under the wizard builds' names beside a copy of the launcher.
// When started it appends one record of how it was started to
// "wizard-starts.txt" in its own folder, then sleeps (a bounded time) so that
// a test can see that the launcher did not wait for it.
//
// Record: "exe=<own path>", "cwd=<working folder>", "pid=<id>", "argc=<n>",
// one "argv=<argument>" line per argument, then an empty line; written in one
// write on a descriptor opened for appending.

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr char kRecordFile[] = "wizard-starts.txt";
constexpr auto kLifetime = std::chrono::seconds(60);

std::string OwnPath() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

std::string WorkingFolder() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string self = OwnPath();
    std::string record = "exe=" + self + "\ncwd=" + WorkingFolder() + "\npid=" + std::to_string(::getpid()) +
                         "\nargc=" + std::to_string(argc) + "\n";
    for (int i = 0; i < argc; ++i) record += std::string("argv=") + argv[i] + "\n";
    record += "\n";

    const std::string folder = self.substr(0, self.rfind('/'));
    const int fd = ::open((folder + "/" + kRecordFile).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return 2;
    const bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    ::close(fd);
    if (!written) return 3;

    std::this_thread::sleep_for(kLifetime);
    return 0;
}
