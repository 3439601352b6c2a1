// The client on real TCP against an in-process service on 127.0.0.1: the
// endpoint, the lazily made channel, what goes on the wire, what comes back,
// the log lines and the failures.

#include "OpenBackupApi/BackupClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "OpenBackupApi/model/BackupProgress.h"
#include "OpenBackupApi/model/ScheduleRecords.h"
#include "OpenBackupApi/model/SettingsGroup.h"
#include "OpenBackupApi/model/ServiceStatus.h"
#include "OpenBackupApi/tests/ClientTestSupport.h"
#include "foundation/NotImplementedException.h"
#include "testsupport/ExpectThrows.h"
#include "testsupport/RecordingLogger.h"

namespace {

using BackupApi::BackupClient;
using BackupApi::BackupClientException;
using BackupApi::BackupProgress;
using BackupApi::ServiceStatusInterface;
using clienttest::DroppingListener;
using clienttest::InProcessServer;
using testsupport::RecordingLogger;

// The last three fields get fixed values 5, 6 and 7, so a test can see each one copied separately
// from the status.
BackupMessages::StatusResponse Status(int status) {
    BackupMessages::StatusResponse reply;
    BackupData::ApplicationStatus* application = reply.mutable_application_status();
    application->set_status(static_cast<BackupData::ApplicationStatus::Enum>(status));
    application->set_instance_id(5);
    application->set_last_error(6);
    application->set_description_id(7);
    return reply;
}

// The code of the BackupClientException that `call` raises; 0 when none.
int ClientCode(const std::function<void()>& call, std::string* message = nullptr) {
    try {
        call();
    } catch (const BackupClientException& e) {
        if (message != nullptr) *message = e.what();
        return e.GetCode();
    }
    return 0;
}

// Constructing a client only parses the endpoint: the host runs from the first colon to the
// second, and the port runs from the last colon to the end. For "x:[::1]:7" the second colon comes
// right after "[", so the host is "[" and the port is "7". No channel exists yet.
TEST(BackupClientEndpointTest, HostLiesBetweenTheFirstTwoColonsAndPortAfterTheLast) {
    const struct {
        const char* endpoint;
        const char* host;
        const char* port;
    } cases[] = {
        {"TCP:127.0.0.1:5314", "127.0.0.1", "5314"},
        {"a:b:c:d", "b", "d"},
        {"UDP::", "", ""},
        {":host:", "host", ""},
        {"x:[::1]:7", "[", "7"},
    };
    for (const auto& c : cases) {
        BackupClient client(c.endpoint, 120);
        EXPECT_EQ(c.host, client.GetHost()) << c.endpoint;
        EXPECT_EQ(c.port, client.GetPort()) << c.endpoint;
        EXPECT_FALSE(client.HasChannel()) << c.endpoint;
    }
    // Each of these has fewer than two colons and throws std::out_of_range.
    for (const char* bad : {"TCP:5314", "", "127.0.0.1"}) {
        EXPECT_THROW(BackupClient(bad, 120), std::out_of_range) << bad;
    }
    // A null endpoint is accepted and yields an empty host and port.
    BackupClient unnamed(nullptr, 120);
    EXPECT_EQ("", unnamed.GetHost());
    EXPECT_EQ("", unnamed.GetPort());
}

class BackupClientTest : public ::testing::Test {
protected:
    // Each client shares the fixture's logger and targets the in-process server; the default
    // time-out is 120 seconds.
    std::unique_ptr<BackupClient> MakeClient(int timeout = 120) {
        return std::make_unique<BackupClient>(server.Endpoint().c_str(), timeout, &logger);
    }
    clienttest::ScriptedService& Service() { return server.Service(); }
    template <class T>
    const T& LastRequest() {
        const auto calls = Service().Calls();
        EXPECT_FALSE(calls.empty());
        // The call is stored in the member `last` so that the returned reference stays valid after
        // the local vector is gone; each LastRequest call overwrites it.
        last = calls.back();
        return last.As<T>();
    }

    InProcessServer server;
    RecordingLogger logger;
    clienttest::ReceivedCall last;
};

// The unused client is destroyed inside its own block. The pause leaves time for any stray
// connection to register before the count is checked. The two GetStatus calls then share one
// connection, and their results are deleted at once.
TEST_F(BackupClientTest, NoConnectionBeforeTheFirstCallNorFromAnUnusedClient) {
    {
        auto unused = MakeClient();
    }
    auto client = MakeClient();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(0, server.Connections());
    EXPECT_FALSE(client->HasChannel());

    Service().Reply("GetStatus", Status(3));
    delete client->GetStatus();
    delete client->GetStatus();
    EXPECT_TRUE(client->HasChannel());
    EXPECT_EQ(1, server.Connections());

    // Every RemoteCall handed out shares the one stub and the time-out.
    const BackupApi::RemoteCall a = client->GetRemoteCall();
    const BackupApi::RemoteCall b = client->GetRemoteCall();
    // Both RemoteCall copies point to the one stub and carry the client's time-out of 120 seconds.
    EXPECT_EQ(a.GetStub(), b.GetStub());
    EXPECT_EQ(120, a.GetTimeoutSeconds());
}

// The reply fixes all four values. The log holds exactly two lines for the call, started and
// finished, both under the same RemoteCall signature prefix.
TEST_F(BackupClientTest, GetStatusReturnsTheApplicationStatusAndLogsTwoDebugLines) {
    Service().Reply("GetStatus", Status(3));
    auto client = MakeClient();
    std::unique_ptr<ServiceStatusInterface> status(client->GetStatus());
    EXPECT_EQ(3, status->GetApplicationStatus().GetStatus());
    EXPECT_EQ(5, status->GetApplicationStatus().GetInstanceId());
    EXPECT_EQ(6, status->GetApplicationStatus().GetLastError());
    EXPECT_EQ(7, status->GetApplicationStatus().GetDescriptionId());
    const std::string prefix =
        "[BackupApi::RemoteCall<class BackupMessages::EmptyRequest,class BackupMessages::StatusResponse,"
        "class BackupServices::CommunicationService>::CallMethod] BackupMessages.EmptyRequest processing ";
    EXPECT_EQ((std::vector<std::string>{"0 " + prefix + "started.", "0 " + prefix + "finished."}), logger.Lines());
}

// The role is set by the client to 1, and a zero time and an empty session id are still sent as
// present.
TEST_F(BackupClientTest, AuthorizeSendsAllFiveFieldsAndReturnsTheCode) {
    auto client = MakeClient();
    EXPECT_EQ(0, client->Authorize("alice", "secret", 0, ""));
    const auto& request = LastRequest<BackupMessages::AuthorizeRequest>();
    EXPECT_EQ("Authorize", last.method);
    EXPECT_TRUE(request.has_user() && request.has_password() && request.has_role() &&
                request.has_sessioncreationtime() && request.has_sessionuuid());
    EXPECT_EQ("alice", request.user());
    EXPECT_EQ("secret", request.password());
    EXPECT_EQ(1, request.role());
    EXPECT_EQ(0, request.sessioncreationtime());
    EXPECT_EQ("", request.sessionuuid());

    // A refused login is returned as its code, not thrown, and it logs one warning.
    Service().Fail("Authorize", 204, 1, "Login denied");
    EXPECT_EQ(204, client->Authorize("alice", "wrong", 1700000000, "uuid"));
    EXPECT_EQ(1u, logger.At(LogLevelWarning).size());

    // A null text is refused before anything is sent.
    const std::size_t sent = Service().Calls().size();
    // Each null text is refused with 105 before anything is sent, so the count of calls does not
    // change.
    EXPECT_EQ(105, client->Authorize(nullptr, "secret", 0, ""));
    EXPECT_EQ(105, client->Authorize("alice", nullptr, 0, ""));
    EXPECT_EQ(105, client->Authorize("alice", "secret", 0, nullptr));
    EXPECT_EQ(sent, Service().Calls().size());

    EXPECT_FALSE(logger.AnyContains("alice"));
    EXPECT_FALSE(logger.AnyContains("secret"));
    EXPECT_FALSE(logger.AnyContains("wrong"));
}

// One 401 on GetStatus leads to a second Authorize that carries only the user and the password,
// and then to a repeated GetStatus. The recovery logs no warning.
TEST_F(BackupClientTest, A401LogsInAgainWithTheCachedCredentials) {
    Service().Reply("GetStatus", Status(3));
    auto client = MakeClient();
    ASSERT_EQ(0, client->Authorize("alice", "secret", 42, "uuid"));
    Service().Fail("GetStatus", 401, 1);
    delete client->GetStatus();
    EXPECT_EQ((std::vector<std::string>{"Authorize", "GetStatus", "Authorize", "GetStatus"}), Service().Methods());
    const auto& again = Service().Calls()[2].As<BackupMessages::AuthorizeRequest>();
    EXPECT_EQ("alice", again.user());
    EXPECT_EQ("secret", again.password());
    EXPECT_FALSE(again.has_role() || again.has_sessioncreationtime() || again.has_sessionuuid());
    EXPECT_TRUE(logger.At(LogLevelWarning).empty());
    EXPECT_FALSE(logger.AnyContains("alice"));
    EXPECT_FALSE(logger.AnyContains("secret"));
}

// Count 0 makes every GetStatus fail. The client makes three rounds of re-login and repeat after
// the first attempt, for 1 + 3 × 2 = 7 calls, then throws the 401 and logs one warning.
TEST_F(BackupClientTest, AServiceAnswering401ToEverythingDoesNotHoldTheCaller) {
    Service().Fail("GetStatus", 401, 0);
    auto client = MakeClient();
    EXPECT_EQ(401, ClientCode([&] { delete client->GetStatus(); }));
    EXPECT_EQ((std::vector<std::string>{"GetStatus", "Authorize", "GetStatus", "Authorize", "GetStatus",
                                        "Authorize", "GetStatus"}),
              Service().Methods());
    ASSERT_EQ(1u, logger.At(LogLevelWarning).size());
    EXPECT_NE(std::string::npos, logger.At(LogLevelWarning)[0].find("processing failed: refused (401)"));
}

// The CR LF inside the error text stays in the exception message; in the log line each of the two
// break characters becomes a space, which gives the double space.
TEST_F(BackupClientTest, FailuresOnTheWireBecomeClientExceptions) {
    auto client = MakeClient(-1);
    std::string message;
    // A service error keeps its code and text; the log line has no breaks.
    Service().Fail("CancelOperation", 601, 1, "Subtree\r\nunreachable");
    EXPECT_EQ(601, ClientCode([&] { client->CancelOperation(); }, &message));
    EXPECT_EQ("Subtree\r\nunreachable", message);
    ASSERT_EQ(1u, logger.At(LogLevelWarning).size());
    EXPECT_NE(std::string::npos, logger.At(LogLevelWarning)[0].find("failed: Subtree  unreachable (601)"));

    // A reply without its required application status, and one whose status
    // is no value of the enumeration: protocol failures.
    EXPECT_EQ(102, ClientCode([&] { delete client->GetStatus(); }));
    BackupMessages::StatusResponse unknownStatus;
    ASSERT_TRUE(unknownStatus.ParsePartialFromString(std::string("\x0a\x04\x08\x09\x10\x00", 6)));
    Service().Reply("GetStatus", unknownStatus);
    EXPECT_EQ(102, ClientCode([&] { delete client->GetStatus(); }));
    // One warning per failed call: the service error plus the two protocol failures.
    EXPECT_EQ(3u, logger.At(LogLevelWarning).size());

    // The connection still serves the next call.
    Service().Reply("GetStatus", Status(3));
    EXPECT_EQ(0, ClientCode([&] { delete client->GetStatus(); }));
}

// With time-out -1 the service accepts 1 connection before the client gives up, and with 0 it
// accepts 2; the elapsed time is at least 0 s and 1 s respectively. Either way the call throws 400
// and logs one warning, and Authorize returns that code instead of throwing.
TEST(BackupClientTransportTest, TheTimeBudgetGivesUpOnADroppingService) {
    for (const auto& c : {std::make_pair(-1, 1), std::make_pair(0, 2)}) {
        DroppingListener listener;
        RecordingLogger logger;
        BackupClient client(listener.Endpoint().c_str(), c.first, &logger);
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(400, ClientCode([&] { client.Shutdown(); })) << c.first;
        EXPECT_EQ(c.second, listener.Accepted()) << c.first;
        EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::seconds(c.second - 1)) << c.first;
        EXPECT_EQ(1u, logger.At(LogLevelWarning).size()) << c.first;
        // Authorize reports the same failure as its result.
        EXPECT_EQ(400, client.Authorize("alice", "secret", 0, "")) << c.first;
    }
    // A reply cut off after its first byte.
    DroppingListener cut("0");
    BackupClient client(cut.Endpoint().c_str(), -1);
    EXPECT_EQ(400, ClientCode([&] { client.CancelOperation(); }));
}

// A service that takes connections and requests but never answers: a
// listening socket that is never accepted from (the kernel completes the
// connections and buffers the requests).
class SilentListener {
public:
    // port_ is handed to OpenLoopbackListener and then read by Endpoint. Copying is deleted so
    // that the socket is closed only once, by the destructor.
    SilentListener() { fd_ = clienttest::OpenLoopbackListener(port_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    ~SilentListener() { ::close(fd_); }
    std::string Endpoint() const { return "TCP:127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    unsigned short port_ = 0;
};

// Each attempt waits for its reply at most what is left of the time budget:
// the first the whole time-out, the retry after the pause only the second
// that is its least. Budgets are whole seconds, so the test takes three.
TEST(BackupClientTransportTest, AServiceThatNeverAnswersEndsWithinTheTimeBudget) {
    SilentListener silent;
    RecordingLogger logger;
    const std::chrono::milliseconds pause(100);
    // A 2-second time-out with a 100 ms pause between the attempt and its retry.
    BackupClient client(silent.Endpoint().c_str(), 2, &logger, pause);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(400, ClientCode([&] { client.CancelOperation(); }));
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    // 2 s for the first wait, 0.1 s of pause and 1 s for the retry give the 3.1 s lower bound.
    EXPECT_GE(elapsed, std::chrono::seconds(3) + pause);
    // A retry that waited a whole time-out again would take 4.1 s.
    EXPECT_LT(elapsed, std::chrono::milliseconds(3600));
    const std::vector<std::string> warnings = logger.At(LogLevelWarning);
    ASSERT_EQ(1u, warnings.size());
    // The warning names the last attempt's wait, 1000 ms, not the whole time-out.
    EXPECT_NE(warnings[0].find("No complete reply to 'CancelOperation' within 1000 ms."), std::string::npos)
        << warnings[0];
}

// Each field of the reply has a distinct value, so a field read from the wrong name would show.
TEST_F(BackupClientTest, ProgressIsFilledByFieldNameAndAFailureLeavesItAlone) {
    BackupMessages::BackupProgressResponse reply;
    reply.set_currentitemname("C:/data/file.txt");
    reply.set_currentitempos(1);
    reply.set_currentitemsize(2);
    reply.set_queuesize(3);
    reply.set_queueitemscount(4);
    reply.set_localcabinetssize(5);
    reply.set_localcabinetscount(6);
    reply.set_currentplugin("FsBackupPlugin");
    reply.set_programstatus("Backup");
    reply.set_cabinetuploadthreads(7);
    reply.set_cabinetuploadspeedkbytespersecond(8);
    Service().Reply("GetBackupProgress", reply);
    auto client = MakeClient();
    BackupProgress progress;
    EXPECT_TRUE(client->GetBackupProgress(progress));
    EXPECT_EQ("C:/data/file.txt", progress.currentItemName);
    EXPECT_EQ(1, progress.currentItemPos);
    EXPECT_EQ(2, progress.currentItemSize);
    EXPECT_EQ(3, progress.queueSize);
    EXPECT_EQ(4, progress.queueItemsCount);
    EXPECT_EQ(5, progress.localCabinetsSize);
    EXPECT_EQ(6, progress.localCabinetsCount);
    EXPECT_EQ("FsBackupPlugin", progress.currentPlugin);
    EXPECT_EQ("Backup", progress.programStatus);
    EXPECT_EQ(7, progress.cabinetUploadThreads);
    EXPECT_EQ(8, progress.cabinetUploadSpeedKBytesPerSecond);

    // The failed call throws 101 and leaves the record exactly as the earlier success filled it.
    Service().Fail("GetBackupProgress", 101);
    EXPECT_EQ(101, ClientCode([&] { client->GetBackupProgress(progress); }));
    EXPECT_EQ(8, progress.cabinetUploadSpeedKBytesPerSecond);
    EXPECT_EQ("Backup", progress.programStatus);
}

// Each control operation sends its request with exactly the fields it sets,
// each present also when empty, zero or false.
TEST_F(BackupClientTest, ControlOperationsPutTheirFieldsOnTheWire) {
    auto client = MakeClient();

    client->StartBackup(1);
    EXPECT_EQ("FsBackupPlugin", LastRequest<BackupMessages::StartBackupRequest>().plugin());
    // A plugin number with no name of its own goes out as "UndefinedBackupPlugin".
    client->StartBackup(9);
    EXPECT_EQ("UndefinedBackupPlugin", LastRequest<BackupMessages::StartBackupRequest>().plugin());

    // Restore plugin 7 is sent as SystemStateBackupPlugin and policy 2 as Skip, with every field
    // present although the time is zero and the target is empty.
    client->StartRestore(7, 0, "", 2, false);
    const auto& restore = LastRequest<BackupMessages::StartRestoreRequest>();
    EXPECT_TRUE(restore.has_plugin() && restore.has_time() && restore.has_restoreto() &&
                restore.has_existingfilepolicy());
    EXPECT_EQ("SystemStateBackupPlugin", restore.plugin());
    EXPECT_EQ(BackupMessages::StartRestoreRequest::Skip, restore.existingfilepolicy());

    client->StartRestoreTo("/restore", 0, false);
    const auto& restoreTo = LastRequest<BackupMessages::StartRestoreToRequest>();
    EXPECT_TRUE(restoreTo.has_path() && restoreTo.has_time() && restoreTo.has_addsuffix());
    EXPECT_FALSE(restoreTo.addsuffix());

    client->StartScheduledBackup(0);
    EXPECT_TRUE(LastRequest<BackupMessages::StartScheduledBackupRequest>().has_schedulingitemid());

    client->SetEncryptionKey("", false, false);
    const auto& key = LastRequest<BackupMessages::SetEncryptionKeyRequest>();
    EXPECT_TRUE(key.has_key() && key.has_force() && key.has_reinitialize());
    EXPECT_FALSE(key.force() || key.reinitialize());

    client->TakeControl();
    const auto& control = LastRequest<BackupMessages::TakeControlRequest>();
    EXPECT_TRUE(control.has_control() && control.control());

    client->ForceCleaning("FsBackupPlugin", "");
    const auto& cleaning = LastRequest<BackupMessages::ForceCleaningRequest>();
    EXPECT_TRUE(cleaning.has_plugin() && cleaning.has_operatorname());

    client->CancelOperation();
    client->Shutdown();
    EXPECT_EQ((std::vector<std::string>{"StartBackup", "StartBackup", "StartRestore", "StartRestoreTo",
                                        "StartScheduledBackup", "SetEncryptionKey", "TakeControl", "ForceCleaning",
                                        "CancelOperation", "Shutdown"}),
              Service().Methods());
    // Shutdown and CancelOperation share their lines.
    const auto lines = logger.Lines();
    // Each call logs two lines, so lines[size-4] is CancelOperation's first line and lines[size-2]
    // is Shutdown's first line; their equality shows the two share the same text.
    EXPECT_EQ(lines[lines.size() - 4], lines[lines.size() - 2]);
    EXPECT_TRUE(logger.At(LogLevelWarning).empty());
}

TEST_F(BackupClientTest, RefusedArgumentsSendNothing) {
    auto client = MakeClient();
    // Restoring with the last argument true, and the two unfinished operations, throw a
    // NotImplementedException with code 1200 that names the method.
    testsupport::ExpectThrows<NotImplementedException>([&] { client->StartRestore(1, 0, "", 1, true); }, 1200,
                                                       "BackupApi::BackupClient::StartRestore");
    testsupport::ExpectThrows<NotImplementedException>([&] { client->SetScanningOptions(); }, 1200,
                                                       "BackupApi::BackupClient::SetScanningOptions");
    testsupport::ExpectThrows<NotImplementedException>([&] { client->CommitBackupRegister(); }, 1200,
                                                       "BackupApi::BackupClient::CommitBackupRegister");
    // Policies outside the accepted 1 and 2 are rejected as invalid arguments, and the message
    // includes the number.
    for (int policy : {0, 3, -1}) {
        testsupport::ExpectInvalidArgument([&] { client->StartRestore(1, 0, "", policy, false); }, nullptr,
                                           std::to_string(policy));
    }
    testsupport::ExpectInvalidArgument(
        [&] { client->SetEncryptionKey(nullptr, true, true); },
        "BackupApi::BackupClient::SetEncryptionKey: argument 'key' must not be null.");
    testsupport::ExpectInvalidArgument([&] { client->StartRestoreTo(nullptr, 0, true); });
    // The empty slots do nothing: no call is sent, and, as the final check shows, no channel is
    // even made.
    client->EmptySlot24();
    client->EmptySlot26();
    EXPECT_TRUE(Service().Calls().empty());
    EXPECT_FALSE(client->HasChannel());
}

}  // namespace

namespace {

// Factories: the schedule records stay with the client, every settings group
// is the caller's; destroying the client afterwards frees everything once
// (the sanitizer build checks).
TEST_F(BackupClientTest, FactoriesHandOutOwnedAndSharedObjects) {
    auto client = MakeClient();
    // The schedule records stay with the client: the same pointer comes back each time and the
    // test never deletes it.
    BackupApi::ScheduleRecordsInterface* records = client->GetScheduleRecords();
    EXPECT_NE(nullptr, records);
    EXPECT_EQ(records, client->GetScheduleRecords());
    // Each settings group is a new object that the caller owns and deletes, and both are freed
    // before the client itself.
    std::unique_ptr<BackupApi::SettingsGroup> first(client->GetSettings("All", false));
    std::unique_ptr<BackupApi::SettingsGroup> second(client->GetSettings("All", false));
    EXPECT_NE(first.get(), second.get());
    first.reset();
    second.reset();
    client.reset();
    EXPECT_EQ(0, server.Connections()) << "the factories send nothing";
}

}  // namespace
