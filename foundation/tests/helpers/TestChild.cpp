// The child process of the process and signal tests.
//
//   exit N            exits with code N
//   sleep MS          sleeps, then exits 0
//   echo              copies standard input to standard output, writes
//                     "err" to standard error
//   args A...         prints each argument on a line
//   pwd               prints the working folder
//   fds               prints how many descriptors above 2 are open
//   serve             handles SignalTerminate by exiting with 42, prints
//                     "ready" once its signal thread serves, then sleeps
//   send PID CODE     sends CODE to PID, exits 0 when it was delivered, else 1
//   brand PATH FIRST COUNT ROUNDS
//                     in round r sets branding parameter FIRST + r % COUNT to
//                     "FIRST-r" through an object of its own, which saves the
//                     file when it goes
#include "foundation/BrandingConfig.h"
#include "foundation/SignalSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <dirent.h>
#include <unistd.h>

namespace {
void OnTerminate(int) { _exit(42); }

void Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    if (mode == "exit" && argc == 3) return std::atoi(argv[2]);
    if (mode == "sleep" && argc == 3) {
        Sleep(std::atoi(argv[2]));
        return 0;
    }
    if (mode == "echo") {
        char buffer[4096];
        ssize_t got;
        while ((got = read(0, buffer, sizeof buffer)) > 0) {
            if (write(1, buffer, static_cast<size_t>(got)) != got) return 3;
        }
        return write(2, "err", 3) == 3 ? 0 : 3;
    }
    if (mode == "args") {
        for (int i = 2; i < argc; ++i) std::printf("%s\n", argv[i]);
        return 0;
    }
    if (mode == "pwd") {
        char folder[4096];
        if (getcwd(folder, sizeof folder) == nullptr) return 3;
        std::printf("%s\n", folder);
        return 0;
    }
    if (mode == "fds") {
        int count = 0;
        DIR* directory = opendir("/proc/self/fd");
        if (directory == nullptr) return 3;
        const int own = dirfd(directory);
        while (const dirent* entry = readdir(directory)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] != '.' && fd > 2 && fd != own) ++count;
        }
        closedir(directory);
        std::printf("%d\n", count);
        return 0;
    }
    if (mode == "serve") {
        ScopedSignalHandler handler(SignalTerminate, OnTerminate);
        for (int i = 0; i < 1000 && !IsSignalThreadServing(); ++i) Sleep(5);
        std::printf("%s\n", IsSignalThreadServing() ? "ready" : "failed");
        std::fflush(stdout);
        Sleep(30000);
        return 0;
    }
    if (mode == "brand" && argc == 6) {
        const int first = std::atoi(argv[3]);
        const int count = std::atoi(argv[4]);
        const int rounds = std::atoi(argv[5]);
        for (int round = 0; round < rounds; ++round) {
            BrandingConfig config(BrandingStrictness::kLenient, argv[2]);
            config.SetValue(first + round % count, std::to_string(first) + "-" + std::to_string(round));
        }
        return 0;
    }
    if (mode == "send" && argc == 4) {
        return SendSignalToProcess(static_cast<uint32_t>(std::atol(argv[2])), std::atoi(argv[3])) ? 0 : 1;
    }
    return 2;
}
