/*
 * Tests the process launcher against a helper child program whose first argument picks a
 * behaviour: printing its arguments or its folder, echoing input, exiting with a code, sleeping,
 * reporting its descriptors, or serving a signal. Tests start children through the fixture's
 * launcher, optionally with pipes or files for the standard streams. They check output, exit
 * codes, waiting, killing, terminating, attaching by id, and reading the process table from /proc
 * or from a fake copy of it. Several tests make sure that a process which later reuses an id is
 * never signalled, using clone3 to force that reuse where permissions allow.
 */
#include "foundation/Process.h"

#include "foundation/Exception.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const std::string kChild = FOUNDATION_TEST_CHILD;

// Reads up to end of stream, which on a pipe arrives only once every writer has closed it.
std::string ReadAll(std::istream* in) {
    return std::string(std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>());
}

std::string Canonical(const std::string& path) { return std::filesystem::canonical(path).string(); }

class ProcessTest : public ::testing::Test {
protected:
    // Puts the helper's path first so each test names only the mode and its arguments. redirect is
    // a mask of the RedirectStdin, RedirectStdout and RedirectStderr bits.
    std::shared_ptr<Process> Start(std::vector<std::string> arguments, uint32_t redirect = 0) {
        arguments.insert(arguments.begin(), kChild);
        ProcessStartInfo info(arguments);
        info.SetRedirectMask(redirect);
        return launcher_.StartProcess(info);
    }

    ProcessLauncher launcher_;
    testsupport::TempFolder temp_{"process-test"};
    // Declared after temp_ so the folder exists before its name is copied.
    const std::string folder_ = temp_.String();
};

TEST_F(ProcessTest, ArgumentsReachTheChildUnchanged) {
    // No shell and no quoting: blanks, quotes and shell characters arrive as
    // they were given.
    const std::vector<std::string> arguments = {"x", "two words", "say \"hi\"", "$HOME; rm -rf /", ""};
    std::vector<std::string> command = {"args"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto process = Start(command, RedirectStdout);
    // The empty final argument shows up as an empty line, so empty arguments are not dropped.
    EXPECT_EQ("x\ntwo words\nsay \"hi\"\n$HOME; rm -rf /\n\n", ReadAll(process->GetStdout()));
    EXPECT_TRUE(process->Wait(10000));
    EXPECT_EQ(0, process->GetExitCode());
    // Streams missing from the redirect mask come back as null pointers.
    EXPECT_EQ(nullptr, process->GetStdin());
    EXPECT_EQ(nullptr, process->GetStderr());
}

TEST_F(ProcessTest, WorkingFolderIsSetAndRelativeExecutableMeansOurFolder) {
    ProcessStartInfo info({kChild, "pwd"});
    info.SetWorkingDirectory(folder_);
    info.SetRedirectMask(RedirectStdout);
    auto process = launcher_.StartProcess(info);
    EXPECT_EQ(Canonical(folder_) + "\n", ReadAll(process->GetStdout()));

    // "./name" is found in the caller's folder, not in the child's.
    const std::string previous = std::filesystem::current_path();
    // The caller's current folder moves to the helper's folder so that "./name" resolves there,
    // while the child's working folder is the temporary one.
    std::filesystem::current_path(std::filesystem::path(kChild).parent_path());
    ProcessStartInfo relative({"./" + std::filesystem::path(kChild).filename().string(), "pwd"});
    relative.SetWorkingDirectory(folder_);
    relative.SetRedirectMask(RedirectStdout);
    std::shared_ptr<Process> second;
    // EXPECT_NO_THROW keeps the test running, so the current folder is restored even if the start
    // throws.
    EXPECT_NO_THROW(second = launcher_.StartProcess(relative));
    std::filesystem::current_path(previous);
    ASSERT_TRUE(second);
    EXPECT_EQ(Canonical(folder_) + "\n", ReadAll(second->GetStdout()));
}

TEST_F(ProcessTest, AllThreeStreamsRedirectToPipes) {
    auto process = Start({"echo"}, RedirectStdin | RedirectStdout | RedirectStderr);
    ASSERT_NE(nullptr, process->GetStdin());
    // The explicit length of 14 keeps the embedded NUL and the byte after it inside the string,
    // along with the CR LF pair.
    std::string bytes("line\r\nbinary\0\xff", 14);
    process->GetStdin()->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing stdin lets the echo child see end of input; ReadAll on stdout returns only after the
    // child's end of that pipe closes.
    process->GetStdin()->Close();
    EXPECT_EQ(bytes, ReadAll(process->GetStdout()));  // untranslated
    // The echo mode also writes "err" to its error stream, which shows that stderr is a separate
    // pipe.
    EXPECT_EQ("err", ReadAll(process->GetStderr()));
    EXPECT_TRUE(process->Wait());
    EXPECT_EQ(0, process->GetExitCode());
}

TEST_F(ProcessTest, WritingToAnEndedChildFailsWithoutKillingUs) {
    auto process = Start({"exit", "0"}, RedirectStdin);
    ASSERT_TRUE(process->Wait(10000));
    *process->GetStdin() << "nobody reads this" << std::flush;
    // The write meets a pipe with no reader. The test process must survive it, and the stream
    // reports bad instead.
    EXPECT_TRUE(process->GetStdin()->bad());
}

TEST_F(ProcessTest, RedirectFileIsAppendedAndReadFromItsStart) {
    const std::string file = folder_ + "/out.txt";
    std::ofstream(file) << "before\n";
    ProcessStartInfo info({kChild, "args", "after"});
    info.SetRedirectMask(RedirectStdout);
    // RedirectFiles maps a stream bit to a file. The child's output is appended after the existing
    // content, and the returned stream reads the file from its beginning.
    info.RedirectFiles()[RedirectStdout] = file;
    auto process = launcher_.StartProcess(info);
    ASSERT_TRUE(process->Wait(10000));
    EXPECT_EQ("before\nafter\n", ReadAll(process->GetStdout()));
}

TEST_F(ProcessTest, OnlyTheStandardStreamsReachTheChild) {
    const int leaked = open("/dev/null", O_RDONLY);  // inheritable on purpose
    ASSERT_GE(leaked, 0);
    auto process = Start({"fds"}, RedirectStdout);
    // "0" from the helper shows that the descriptor opened above did not reach it.
    EXPECT_EQ("0\n", ReadAll(process->GetStdout()));
    close(leaked);
}

TEST_F(ProcessTest, StartFailuresRaise101WithTheirText) {
    // The cases are no arguments, a missing program, a redirect file in a missing folder, and a
    // user with a password part. Each must raise code 101 with its text at the start of the
    // message.
    struct Case {
        std::vector<std::string> arguments;
        uint32_t mask;
        std::string file;
        std::string user;
        std::string text;
    } cases[] = {
        {{}, 0, "", "", "Unable to create process: "},
        {{folder_ + "/missing"}, 0, "", "", "Unable to create process: No such file or directory"},
        {{kChild, "exit", "0"}, RedirectStdout, folder_ + "/no/such/folder/out", "",
         "Unable to setup pipe (file, write): No such file or directory"},
        {{kChild, "exit", "0"}, 0, "", "corp\\ann:s3cret:x", "Unable to login as \"corp\\ann\": "},
    };
    for (const Case& c : cases) {
        ProcessStartInfo info(c.arguments);
        info.SetRedirectMask(c.mask);
        // The file is keyed by the same bit it redirects, so each case's single-bit mask also
        // serves as the key.
        if (!c.file.empty()) info.RedirectFiles()[c.mask] = c.file;
        info.SetUser(c.user);
        try {
            launcher_.StartProcess(info);
            ADD_FAILURE() << c.text;
        } catch (const Exception& e) {
            EXPECT_EQ(101, e.GetCode());
            // find returning 0 means the message starts with the expected text; the system's own
            // text may follow it.
            EXPECT_EQ(0u, std::string(e.what()).find(c.text)) << e.what();
            EXPECT_EQ(std::string::npos, std::string(e.what()).find("s3cret"));  // never the password
        }
    }
}

TEST_F(ProcessTest, UserWithoutPasswordStartsAsTheCaller) {
    ProcessStartInfo info({kChild, "exit", "3"});
    // A user name with no password part leaves the user unchanged, so the child runs as the caller
    // and exits with 3.
    info.SetUser("corp\\ann");
    auto process = launcher_.StartProcess(info);
    EXPECT_TRUE(process->Wait(10000));
    EXPECT_EQ(3, process->GetExitCode());
}

TEST_F(ProcessTest, ExitCodesAndWaiting) {
    auto running = Start({"sleep", "20000"});
    EXPECT_TRUE(running->IsRunning());
    // While the child runs, GetExitCode returns kProcessStillActive instead of a real code.
    EXPECT_EQ(kProcessStillActive, running->GetExitCode());
    // A 50 ms wait on a 20000 sleep times out and returns false.
    EXPECT_FALSE(running->Wait(50));
    EXPECT_TRUE(running->Kill());

    for (int code : {0, 7, 255}) {
        auto process = Start({"exit", std::to_string(code)});
        EXPECT_TRUE(process->Wait(10000));
        // Waiting again after the child has been reaped returns true at once, and the exit code
        // stays available.
        EXPECT_TRUE(process->Wait(0));
        EXPECT_EQ(code, process->GetExitCode());
        EXPECT_FALSE(process->IsRunning());
    }
}

TEST_F(ProcessTest, KillEndsWithExitCodeZeroAndNeverReachesAnotherProcess) {
    auto process = Start({"sleep", "20000"});
    // Without a signal thread in the child, Terminate touches nothing.
    EXPECT_FALSE(process->Terminate());
    EXPECT_TRUE(process->IsRunning());
    EXPECT_TRUE(process->Kill());
    EXPECT_TRUE(process->Wait(10000));
    // A killed child reports exit code 0 here, not a signal number.
    EXPECT_EQ(0, process->GetExitCode());
    // The process is gone and reaped; its id may name another process now,
    // but the object still names the old one and cannot kill anything.
    EXPECT_FALSE(process->Kill());
}

// The state letter of /proc/<pid>/stat; empty when the entry is gone.
std::string ProcessState(int32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The name in parentheses may itself contain ')' and blanks, so the last ')' is used; the
    // state letter sits two characters after it, past the blank.
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? std::string() : stat.substr(close + 2, 1);
}

// Waits up to 5 s until `done` holds.
template <typename Condition>
bool Eventually(Condition done) {
    // 1000 tries of 5 ms make up the 5 s limit. done is asked once more after the loop so the
    // result reflects the final state.
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

TEST_F(ProcessTest, ChildOfADestroyedProcessIsReapedByALaterCall) {
    int32_t pid = 0;
    std::shared_ptr<Process> attached;
    {
        auto process = Start({"sleep", "20000"});
        pid = process->GetId();
        // Attaching gives a second object for the same id, and it outlives the object that started
        // the child.
        attached = launcher_.AttachToProcess(pid);
    }  // destroyed while the child runs: the child is left running
    EXPECT_TRUE(attached->IsRunning());
    ASSERT_TRUE(attached->Kill());
    // "Z" means the child has ended but has not been reaped, since the object that started it is
    // gone.
    ASSERT_TRUE(Eventually([&] { return ProcessState(pid) == "Z"; }));  // ended, not yet reaped

    ProcessMap processes;
    // Enumerating also reaps such leftover children, so the /proc entry vanishes and the id is not
    // listed.
    launcher_.EnumerateProcesses(processes);
    EXPECT_EQ("", ProcessState(pid));
    EXPECT_EQ(0u, processes.count(pid));
}

// The arguments of the clone3 call (the kernel's layout).
struct CloneArguments {
    // Field order and widths must match the kernel's clone_args layout, because the call reads the
    // structure by its size.
    uint64_t flags, pidfd, childTid, parentTid, exitSignal, stack, stackSize, tls, setTid, setTidSize, cgroup;
};

// Starts the test child in `mode` as process `pid`, its standard output on
// `output`; -1 when that id cannot be had (it needs root).
pid_t StartWithId(pid_t pid, const char* mode, int output) {
    CloneArguments arguments{};
    arguments.exitSignal = SIGCHLD;
    // set_tid points at an array of ids, one per pid namespace level; a size of 1 asks for this id
    // in the current namespace only.
    pid_t wanted = pid;
    arguments.setTid = reinterpret_cast<uint64_t>(&wanted);
    arguments.setTidSize = 1;
    // clone3 returns 0 in the child, the child's id in the parent, and -1 when the id cannot be
    // had.
    const long result = syscall(SYS_clone3, &arguments, sizeof arguments);
    if (result == 0) {
        // In the child, standard output goes to the pipe before exec. _exit leaves without running
        // the test process's exit handlers if exec fails.
        dup2(output, 1);
        execl(kChild.c_str(), kChild.c_str(), mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    return static_cast<pid_t>(result);
}

TEST_F(ProcessTest, KillAndTerminateNeverReachAProcessThatReusedTheId) {
    auto first = Start({"sleep", "20000"});
    const int32_t pid = first->GetId();
    ASSERT_TRUE(first->Kill());
    ASSERT_TRUE(first->Wait(10000));
    EXPECT_EQ(0, first->GetExitCode());  // reaped: the id is free again

    // Another process now carries the same id and serves signals.
    int ends[2];
    // O_CLOEXEC keeps the pipe ends from staying open in the helper beyond its dup2'd standard
    // output, so closing the write end here leaves the helper as the only writer.
    ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
    const pid_t second = StartWithId(pid, "serve", ends[1]);
    close(ends[1]);
    if (second != pid) {
        close(ends[0]);
        GTEST_SKIP() << "cannot choose the id of a new process here";
    }
    char ready[6] = {};
    // Waiting for "ready" ensures the second process is serving signals before the old object
    // tries to reach it.
    EXPECT_EQ(6, read(ends[0], ready, sizeof ready));
    close(ends[0]);
    EXPECT_EQ("ready\n", std::string(ready, sizeof ready));

    // The first object must see that its process is gone and send nothing to the new holder of the
    // id.
    EXPECT_FALSE(first->Terminate());
    EXPECT_FALSE(first->Kill());
    int status = 0;
    // WNOHANG returning 0 means the second process is still alive, so no signal reached it.
    EXPECT_EQ(0, waitpid(second, &status, WNOHANG));  // still running

    launcher_.AttachToProcess(second)->Kill();
    EXPECT_EQ(second, waitpid(second, &status, 0));
    // Kill on a freshly attached object ends the process with SIGKILL.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST_F(ProcessTest, TerminateGoesThroughTheSignalThread) {
    auto process = Start({"serve"}, RedirectStdout);
    std::string line;
    // The helper prints "ready" once it is serving; terminating earlier might find nothing to
    // answer.
    std::getline(*process->GetStdout(), line);
    ASSERT_EQ("ready", line);
    // The handler exits at once, so the answer may or may not arrive; the
    // exit code shows that the handler ran.
    process->Terminate();
    EXPECT_TRUE(process->Wait(10000));
    EXPECT_EQ(42, process->GetExitCode());
}

TEST_F(ProcessTest, AttachToTheCallingProcess) {
    auto self = launcher_.AttachToProcess(-1);
    EXPECT_EQ(getpid(), self->GetId());
    EXPECT_EQ(Canonical("/proc/self/exe"), self->GetImagePath());
    EXPECT_TRUE(self->IsRunning());
    EXPECT_FALSE(self->Wait(0));
    // GetMemoryInfo reports a positive amount for the live test process.
    EXPECT_GT(self->GetMemoryInfo(), 0u);
    // An attached process has no redirected streams.
    EXPECT_EQ(nullptr, self->GetStdout());
}

TEST_F(ProcessTest, AttachToAChildByIdAndReadItsImagePath) {
    auto child = Start({"sleep", "20000"});
    auto attached = launcher_.AttachToProcess(child->GetId());
    EXPECT_EQ(Canonical(kChild), attached->GetImagePath());
    EXPECT_TRUE(attached->IsRunning());
    EXPECT_TRUE(attached->Kill());
    EXPECT_TRUE(attached->Wait(10000));
    EXPECT_TRUE(child->Wait(0));
    // An ended process's path and memory are no longer there to read.
    for (auto read : {+[](Process& p) { p.GetImagePath(); }, +[](Process& p) { p.GetMemoryInfo(); }}) {
        try {
            read(*attached);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(101, e.GetCode());
        }
    }
}

TEST_F(ProcessTest, AttachToAMissingProcessRaises) {
    // -1 means the caller, as shown above, but 0, -2 and an id that is not in use are all refused
    // with code 101.
    for (int32_t id : {0, -2, 0x7ffffff0}) {
        try {
            launcher_.AttachToProcess(id);
            ADD_FAILURE() << id;
        } catch (const Exception& e) {
            EXPECT_EQ(101, e.GetCode());
            EXPECT_EQ(0u, std::string(e.what()).find("Unable to attach to process: ")) << e.what();
        }
    }
}

TEST_F(ProcessTest, EnumerateListsOurChildAndReplacesTheMap) {
    auto child = Start({"sleep", "20000"});
    // The entry already in the map must be gone afterwards: the map is replaced, not merged.
    ProcessMap processes = {{-5, 1}};
    launcher_.EnumerateProcesses(processes);
    EXPECT_EQ(0u, processes.count(-5));
    ASSERT_EQ(1u, processes.count(child->GetId()));
    // The map goes from a process id to its parent's id: the child's parent is the test process.
    EXPECT_EQ(getpid(), processes[child->GetId()]);
    EXPECT_EQ(getppid(), processes[getpid()]);
    child->Kill();
}

TEST_F(ProcessTest, ProcessTableSkipsWhatCannotBeRead) {
    const std::string root = folder_ + "/proc";
    auto write = [&](const std::string& entry, const std::string& stat) {
        std::filesystem::create_directories(root + "/" + entry);
        if (!stat.empty()) std::ofstream(root + "/" + entry + "/stat") << stat;
    };
    // Only entries with a numeric name, a stat file holding a parenthesised name and a parent
    // field count; here that leaves 3 and 12, with 12's parent read after the last ')'.
    write("12", "12 (odd) name) S 7 12 12 0 -1");  // ")" and blanks in the name
    write("3", "3 (init) S 0 1 1");
    write("13", "");                               // ended while listed: no stat
    write("14", "14 garbage");                     // no name
    write("15", "15 (x) S");                       // no parent
    write("99999999999", "9 (x) S 1");             // not a process id
    write("self", "1 (x) S 1");
    std::filesystem::create_directories(root + "/16/stat");  // a folder, not a file
    ProcessMap processes = {{1, 1}};
    ReadProcessTable(root, processes);
    EXPECT_EQ((ProcessMap{{3, 0}, {12, 7}}), processes);

    // A table folder that cannot be read still leaves the map empty.
    ReadProcessTable(folder_ + "/missing", processes);
    EXPECT_TRUE(processes.empty());
}

TEST(ProcessStartInfoTest, DefaultsAndSetters) {
    ProcessStartInfo info;
    EXPECT_TRUE(info.Arguments().empty());
    EXPECT_EQ("", info.GetWorkingDirectory());
    EXPECT_EQ("", info.GetUser());
    EXPECT_EQ(0u, info.GetRedirectMask());
    // Arguments() gives mutable access, so the push below is kept in the object.
    EXPECT_FALSE(info.GetNewConsole());
    info.Arguments().push_back("/opt/Tamberlo.exe");
    info.SetNewConsole(true);
    EXPECT_EQ(1u, info.Arguments().size());
    EXPECT_TRUE(info.GetNewConsole());
}

TEST(ExitFlagGuardTest, FlagIsFalseWhileTheGuardLives) {
    // The flag reads true outside any guard; while an ExitFlagGuard lives it reads false, and it
    // is true again once the guard ends.
    EXPECT_TRUE(GetExitFlag());
    {
        ExitFlagGuard guard;
        EXPECT_FALSE(GetExitFlag());
    }
    EXPECT_TRUE(GetExitFlag());
}
}  // namespace
