// The backup-service double as the seed load and the client meet it: real
// processes (the supervisor and the double), real TCP on 127.0.0.1, the
// generated stub over our client channel.

#include "testsupport/double/ServiceDoubleRig.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CommunicationObsolete/RpcClientChannel.h"
#include "CommunicationObsolete/RpcExceptions.h"
#include "Services.pb.h"
#include "config/ConfigFile.h"
#include "testsupport/TestFiles.h"
#include "testsupport/double/ScenarioFile.h"

namespace {

using BackupServices::CommunicationService;
using servicedouble::JournalLine;
using servicedouble::RigOptions;
using servicedouble::ServiceDoubleRig;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One connection to the double, as the client makes it.
struct Client {
    // The stub is built on &channel, which works because channel is declared before stub and
    // members are initialised in declaration order.
    explicit Client(const ServiceDoubleRig& rig) : channel("127.0.0.1", rig.PortText(), true), stub(&channel) {}
    RpcClientChannel channel;
    BackupServices::CommunicationService_Stub stub;
};

// Calls one stub method with a null controller and a null done closure, then returns the response
// as filled by the time the stub returns. Failures reach the caller as the RPC exceptions that
// OutcomeOf sorts. Request and Response are deduced from the member pointer, so Call(client,
// &CommunicationService::GetStatus) sends a default-constructed request.
template <class Request, class Response>
Response Call(Client& client,
              void (CommunicationService::*method)(google::protobuf::RpcController*, const Request*, Response*,
                                                   google::protobuf::Closure*),
              const Request& request = Request()) {
    Response response;
    (client.stub.*method)(nullptr, &request, &response, nullptr);
    return response;
}

// "ok", "logical <code>: <text>", "protocol: <text>" or "transport: <text>".
std::string OutcomeOf(const std::function<void()>& call) {
    // Turns the three RPC error kinds into strings that tests match by prefix with StartsWith; an
    // exception of any other type propagates and fails the test.
    try {
        call();
        return "ok";
    } catch (const RpcLogicalError& e) {
        // Code 401 with text "X" gives "logical 401: X"; tests usually check only the prefix.
        return "logical " + std::to_string(e.GetCode()) + ": " + e.what();
    } catch (const RpcProtocolError& e) {
        return std::string("protocol: ") + e.what();
    } catch (const RpcTransportError& e) {
        return std::string("transport: ") + e.what();
    }
}

BackupData::ApplicationStatus GetStatus(Client& client) {
    return Call(client, &CommunicationService::GetStatus).application_status();
}

std::string ProgramStatus(Client& client) {
    return Call(client, &CommunicationService::GetBackupProgress).programstatus();
}

// Keeps the pairs in the order the response lists them, so comparisons with Pairs literals also
// check that order.
Pairs Settings(Client& client, const std::string& path) {
    BackupMessages::EnumerateSettingsRequest request;
    request.set_path(path);
    Pairs pairs;
    const auto response = Call(client, &CommunicationService::EnumerateSettings, request);
    for (const auto& pair : response.pairs()) {
        pairs.emplace_back(pair.key(), pair.value());
    }
    return pairs;
}

// The response is discarded; a refusal arrives as an exception.
void Authorize(Client& client, const std::string& user, const std::string& password) {
    BackupMessages::AuthorizeRequest request;
    request.set_user(user);
    request.set_password(password);
    Call(client, &CommunicationService::Authorize, request);
}

std::vector<int> SessionIds(const BackupMessages::EnumerateSessionsResponse& response) {
    std::vector<int> ids;
    for (const auto& session : response.sessions()) ids.push_back(session.id());
    return ids;
}

// Each test gets its own folder, which Options hands to the rig for its files.
class ServiceDoubleTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder{"double"};

    // Only the folder and the scenario text are set; tests change further fields, such as
    // clientDir, on the returned value.
    RigOptions Options(const std::string& scenario) {
        RigOptions options;
        options.folder = folder.String();
        options.scenarioText = scenario;
        return options;
    }
};

TEST_F(ServiceDoubleTest, SettingsAuthorisationAndStatusFollowTheScenario) {
    ServiceDoubleRig rig(Options(R"(
        version: "12.1.1.12242"
        settings { path: "All" setting { name: "SeedingMode" value: "0" } }
        settings { path: "Local" setting { name: "MsSqlDeltaRestore" value: "1" } }
        require_authorize: true
        status_polls_before_running: 2
    )"));
    rig.Start();
    Client client(rig);

    // With require_authorize, even GetStatus is refused with 401 until the connection authorises.
    EXPECT_THAT(OutcomeOf([&] { GetStatus(client); }), StartsWith("logical 401"));
    Authorize(client, "bob", "pw");
    // The scenario version comes back as a "Version" pair after the "All" settings and as the only
    // pair of "Versioning". "Local" gets no Version pair, and an unknown path yields an empty
    // list.
    EXPECT_EQ(Settings(client, "All"), (Pairs{{"SeedingMode", "0"}, {"Version", "12.1.1.12242"}}));
    EXPECT_EQ(Settings(client, "Versioning"), (Pairs{{"Version", "12.1.1.12242"}}));
    EXPECT_EQ(Settings(client, "Local"), (Pairs{{"MsSqlDeltaRestore", "1"}}));
    EXPECT_EQ(Settings(client, "Elsewhere"), Pairs{});

    // SaveSettings changes SeedingMode in place and appends the new key Added after Version, as
    // the expected order below shows.
    BackupMessages::SaveSettingsRequest save;
    for (const auto& [key, value] : Pairs{{"SeedingMode", "1"}, {"Added", "x"}}) {
        BackupData::KeyValuePair* pair = save.add_pairs();
        pair->set_key(key);
        pair->set_value(value);
    }
    Call(client, &CommunicationService::SaveSettings, save);
    EXPECT_EQ(Settings(client, "All"), (Pairs{{"SeedingMode", "1"}, {"Version", "12.1.1.12242"}, {"Added", "x"}}));

    // status_polls_before_running: 2 gives Initializing on the first two polls and Running on the
    // third; instance_id stays 1 because nothing restarted the double.
    std::vector<int> statuses;
    for (int poll = 0; poll < 3; ++poll) {
        const BackupData::ApplicationStatus status = GetStatus(client);
        statuses.push_back(status.status());
        EXPECT_EQ(status.instance_id(), 1);
    }
    EXPECT_THAT(statuses, ElementsAre(BackupData::ApplicationStatus::Initializing,
                                      BackupData::ApplicationStatus::Initializing,
                                      BackupData::ApplicationStatus::Running));

    // Authorisation belongs to the connection.
    Client other(rig);
    // The second connection never authorised, so its TakeControl is refused even though the first
    // connection authorised.
    EXPECT_THAT(OutcomeOf([&] { Call(other, &CommunicationService::TakeControl); }), StartsWith("logical 401"));
}

TEST_F(ServiceDoubleTest, OperationsPlayTheirScriptsAndSessionsFollow) {
    ServiceDoubleRig rig(Options(R"(
        plugin: "FsBackupPlugin"
        plugin: "SystemStateBackupPlugin"
        initial_progress { programStatus: "Restore" }
        initial_progress { programStatus: "Restore" }
        initial_progress { programStatus: "Restore" }
        polls_after_cancel: 1
        backup_progress { programStatus: "Backup" currentPlugin: "FsBackupPlugin" queueSize: 10 }
        backup_progress { programStatus: "Backup" currentPlugin: "SystemStateBackupPlugin" }
        recent_sessions { session { id: 1 sessionState: "InProcess" statistics { changed { size: 100 } } } }
        recent_sessions { session { id: 1 sessionState: "InProcess" statistics { changed { size: 200 } } } }
        final_sessions {
          session { id: 1 pluginName: "FsBackupPlugin" sessionState: "Completed" }
          session { id: 2 pluginName: "SystemStateBackupPlugin" sessionState: "Completed" }
        }
        force_update_all_sessions: true
        session_errors { session_id: 2 error { path: "a" } error { path: "b" } error { path: "c" } }
    )"));
    rig.Start();
    Client client(rig);

    // An operation already running goes on for one poll after the cancel.
    EXPECT_EQ(ProgramStatus(client), "Restore");
    Call(client, &CommunicationService::CancelOperation);
    EXPECT_EQ(ProgramStatus(client), "Restore");
    // The third initial_progress entry is never shown: polls_after_cancel: 1 allowed one more
    // Restore poll and then the status went to Idle.
    EXPECT_EQ(ProgramStatus(client), "Idle");

    // Every listed plugin is started before any progress poll; two starts are sent, one per plugin
    // line in the scenario.
    const auto plugins = Call(client, &CommunicationService::EnumeratePlugins).plugins();
    for (const std::string& plugin : plugins) {
        BackupMessages::StartBackupRequest start;
        start.set_plugin(plugin);
        Call(client, &CommunicationService::StartBackup, start);
    }
    EXPECT_EQ(plugins.size(), 2);

    // One script entry per poll; a second StartBackup did not restart it.
    const auto first = Call(client, &CommunicationService::GetBackupProgress);
    EXPECT_EQ(first.programstatus(), "Backup");
    EXPECT_EQ(first.queuesize(), 10);
    // recent_sessions also advances one entry per call: this call sees size 100 and the next one
    // 200.
    auto sessions = Call(client, &CommunicationService::EnumerateRecentSessions);
    EXPECT_TRUE(sessions.forceupdateallsessions());
    ASSERT_EQ(sessions.sessions_size(), 1);
    EXPECT_EQ(sessions.sessions(0).statistics().changed().size(), 100);
    // Left-out required fields went out filled.
    EXPECT_TRUE(sessions.sessions(0).has_node());
    EXPECT_EQ(Call(client, &CommunicationService::GetBackupProgress).currentplugin(), "SystemStateBackupPlugin");
    EXPECT_EQ(Call(client, &CommunicationService::EnumerateRecentSessions).sessions(0).statistics().changed().size(),
              200);
    // Both backup_progress entries are used up, so the operation has ended.
    EXPECT_EQ(ProgramStatus(client), "Idle");
    // After the operation, the sessions listed are those of final_sessions, ids 1 and 2 in
    // scenario order.
    EXPECT_THAT(SessionIds(Call(client, &CommunicationService::EnumerateRecentSessions)), ElementsAre(1, 2));
    BackupMessages::EnumerateSessionsRequest byPlugin;
    byPlugin.set_plugin("SystemStateBackupPlugin");
    // Filtering by plugin name keeps only session 2, whose pluginName matches.
    EXPECT_THAT(SessionIds(Call(client, &CommunicationService::EnumerateSessions, byPlugin)), ElementsAre(2));

    // A zero offset or size leaves that range field unset; when both are zero no range is sent at
    // all.
    const auto errorPaths = [&](int session, long offset, long size) {
        BackupMessages::EnumerateSessionErrorsRequest request;
        request.set_sessionid(session);
        if (offset != 0) request.mutable_range()->set_offset(offset);
        if (size != 0) request.mutable_range()->set_size(size);
        std::vector<std::string> paths;
        const auto response = Call(client, &CommunicationService::EnumerateSessionErrors, request);
        for (const auto& error : response.errors()) {
            paths.push_back(error.path());
        }
        return paths;
    };
    // With errors a, b, c: no range gives all three, size 2 gives a and b, offset 1 gives b and c,
    // and unknown session 9 gives an empty list rather than an error.
    EXPECT_THAT(errorPaths(2, 0, 0), ElementsAre("a", "b", "c"));
    EXPECT_THAT(errorPaths(2, 0, 2), ElementsAre("a", "b"));
    EXPECT_THAT(errorPaths(2, 1, 0), ElementsAre("b", "c"));
    EXPECT_TRUE(errorPaths(9, 0, 0).empty());
}

TEST_F(ServiceDoubleTest, ScheduleRecordsAreListedAddedAndRemoved) {
    ServiceDoubleRig rig(Options(R"(
        schedule_record { id: 3 name: "Nightly" time: 79200 daysOfWeek: 31 plugins: "FsBackupPlugin\t" }
        schedule_record { id: 7 name: "Weekly" }
    )"));
    rig.Start();
    Client client(rig);
    // Ids of the listed records, in the order the response gives them.
    const auto ids = [&] {
        std::vector<int> found;
        const auto response = Call(client, &CommunicationService::EnumerateScheduleRecords);
        for (const auto& record : response.records()) {
            found.push_back(record.id());
        }
        return found;
    };

    EXPECT_THAT(ids(), ElementsAre(3, 7));
    BackupMessages::RemoveScheduleRecordRequest remove;
    remove.set_id(3);
    Call(client, &CommunicationService::RemoveScheduleRecord, remove);
    EXPECT_THAT(ids(), ElementsAre(7));
    // Removing id 3 a second time is refused with logical code 105.
    EXPECT_THAT(OutcomeOf([&] { Call(client, &CommunicationService::RemoveScheduleRecord, remove); }),
                StartsWith("logical 105"));
    BackupMessages::AddScheduleRecordRequest add;
    add.mutable_record()->set_name("New");
    // Only the name is chosen here; FillRequiredFields supplies the record's other required
    // fields.
    servicedouble::FillRequiredFields(add.mutable_record());
    // With 7 the highest listed id, the added record is given id 8.
    EXPECT_EQ(Call(client, &CommunicationService::AddScheduleRecord, add).record().id(), 8);
    EXPECT_THAT(ids(), ElementsAre(7, 8));
}

struct FaultCase {
    // Used for the instance's test name and for printing the case.
    const char* name;
    const char* scenario;
    // The RPC that should meet the staged fault.
    std::function<void(Client&)> call;
    const char* outcome;  // the start of OutcomeOf
    const char* text;     // a part of it
};

// Makes gtest print a case by its name instead of its raw bytes.
void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

class ServiceDoubleFaultTest : public ServiceDoubleTest, public ::testing::WithParamInterface<FaultCase> {};

// The staged fault must hit the first call, after which GetStatus on the same Client must succeed,
// showing the fault was used up.
TEST_P(ServiceDoubleFaultTest, FaultIsStagedOnceThenTheServiceAnswers) {
    const FaultCase& fault = GetParam();
    ServiceDoubleRig rig(Options(fault.scenario));
    rig.Start();
    Client client(rig);

    const std::string outcome = OutcomeOf([&] { fault.call(client); });
    EXPECT_THAT(outcome, StartsWith(fault.outcome));
    EXPECT_THAT(outcome, HasSubstr(fault.text));
    // The same channel serves the next call, over a new connection after a
    // dropped one.
    EXPECT_EQ(GetStatus(client).status(), BackupData::ApplicationStatus::Running);
}

// Instance names come from FaultCase::name, so each name must be unique and usable as a gtest
// name. A method the double has no handler for answers with logical code 0 and a not-implemented
// text. A MISSING_FIELD fault makes the client reject the response with a protocol error naming
// the response type. An empty text, as in DroppedConnection, matches any message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceDoubleFaultTest,
    ::testing::Values(
        FaultCase{"AuthorizeCode", "authorize_code: 404", [](Client& c) { Authorize(c, "bob", "pw"); }, "logical 404",
                  "Authorization refused."},
        FaultCase{"LogicalError", R"(fault { method: "GetStatus" kind: LOGICAL_ERROR code: 402 text: "Busy." })",
                  [](Client& c) { GetStatus(c); }, "logical 402", "Busy."},
        FaultCase{"UnservedMethod", "", [](Client& c) { Call(c, &CommunicationService::GetDashboard); },
                  "logical 0", "Method GetDashboard() not implemented."},
        FaultCase{"NotImplemented", R"(fault { method: "GetStatus" kind: NOT_IMPLEMENTED })",
                  [](Client& c) { GetStatus(c); }, "logical 0", "Method GetStatus() not implemented."},
        FaultCase{"MissingRequiredField",
                  R"(fault { method: "GetStatus" kind: MISSING_FIELD field: "application_status.instance_id" })",
                  [](Client& c) { GetStatus(c); }, "protocol", "StatusResponse"},
        FaultCase{"MissingNestedField",
                  R"(version: "1.0" fault { method: "EnumerateSettings" kind: MISSING_FIELD field: "pairs.value" })",
                  [](Client& c) { Settings(c, "All"); }, "protocol", "EnumerateSettingsResponse"},
        FaultCase{"DroppedConnection", R"(fault { method: "GetStatus" kind: DROP_CONNECTION })",
                  [](Client& c) { GetStatus(c); }, "transport", ""}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// skip: 1 count: 2 lets the first GetStatus through, fails the next two, and then passes again:
// ok, 401, 401, ok.
TEST_F(ServiceDoubleTest, CountedFaultsAndDelays) {
    ServiceDoubleRig rig(Options(R"(
        fault { method: "GetStatus" kind: LOGICAL_ERROR code: 401 skip: 1 count: 2 }
        fault { method: "TakeControl" delay_ms: 300 }
    )"));
    rig.Start();
    Client client(rig);

    std::vector<std::string> outcomes;
    for (int call = 0; call < 4; ++call) outcomes.push_back(OutcomeOf([&] { GetStatus(client); }));
    EXPECT_THAT(outcomes, ElementsAre("ok", StartsWith("logical 401"), StartsWith("logical 401"), "ok"));

    // delay_ms holds the TakeControl answer for at least 300 ms, yet the call still succeeds.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(OutcomeOf([&] { Call(client, &CommunicationService::TakeControl); }), "ok");
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
    EXPECT_EQ(OutcomeOf([&] { Call(client, &CommunicationService::TakeControl); }), "ok");
}

TEST_F(ServiceDoubleTest, JournalRecordsTheStartAndEveryCall) {
    testsupport::TempFolder clientDir("client");
    const std::string config = clientDir.PathOf("config.ini");
    // The config uses CRLF line endings, and Server is written separately below so that it is
    // stored enciphered.
    testsupport::WriteFile(config, "[General]\r\nSeedingMode=1\r\nSeedingPath=/seed\r\nUser=bob\r\nPassword=pw\r\n");
    // Stored enciphered, reported deciphered.
    ASSERT_TRUE(ConfigFile::WriteValue("General", "Server", "/seed/bob", config));
    // An empty scenario; clientDir lets the double read this client config when it starts.
    RigOptions options = Options("");
    options.clientDir = clientDir.String();
    ServiceDoubleRig rig(options);
    rig.Start();
    Client client(rig);
    Authorize(client, "bob", "pw");
    GetStatus(client);

    // The journal holds instance 1's START line and then one line per call, with the request in
    // text form; GetStatus sends an empty request, so its text is empty.
    const std::vector<JournalLine> lines = rig.ReadJournal();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].name, "START");
    EXPECT_EQ(lines[1].instance, 1);
    EXPECT_EQ(lines[1].name, "Authorize");
    EXPECT_EQ(lines[1].text, R"(user: "bob" password: "pw")");
    EXPECT_EQ(lines[2].name, "GetStatus");
    EXPECT_EQ(lines[2].text, "");

    ServiceDouble::StartRecord start;
    ASSERT_TRUE(rig.StartRecordOf(1, &start));
    EXPECT_TRUE(start.config_found());
    EXPECT_EQ(start.client_dir(), clientDir.String());
    EXPECT_EQ(start.port(), rig.Port());
    // Signal 0 only checks that the pid exists, so this asserts that the recorded pid is a live
    // process.
    EXPECT_EQ(::kill(start.pid(), 0), 0);
    Pairs general;
    for (const auto& setting : start.general()) general.emplace_back(setting.name(), setting.value());
    // The General settings come back in name order, without Password, and with Server in plain
    // text.
    EXPECT_EQ(general, (Pairs{{"SeedingMode", "1"}, {"SeedingPath", "/seed"}, {"Server", "/seed/bob"},
                              {"User", "bob"}}));

    struct stat info {};
    ASSERT_EQ(::stat(rig.JournalPath().c_str(), &info), 0);
    // Only the permission bits are compared: the journal must be readable and writable by its
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ServiceDoubleTest, ShutdownIsAnsweredAndEachRestartIsANewInstance) {
    ServiceDoubleRig rig(Options(R"(version: "11.9")"));
    rig.Start();
    // The next instance reads the scenario anew.
    rig.SetScenarioText(R"(version: "12.1.1.12243")");
    {
        Client client(rig);
        // Shutdown is answered normally before the instance goes away.
        EXPECT_EQ(OutcomeOf([&] { Call(client, &CommunicationService::Shutdown); }), "ok");
    }
    // The supervisor starts instance 2 after the shutdown.
    ASSERT_TRUE(rig.WaitForInstance(2));
    ASSERT_TRUE(rig.WaitForLine([](const JournalLine& line) { return line.name == "EXIT"; }, 5000));
    // The EXIT line records why the instance ended, here "shutdown".
    EXPECT_EQ(rig.Calls("EXIT").at(0).text, "shutdown");
    {
        Client client(rig);
        EXPECT_EQ(GetStatus(client).instance_id(), 2);
        // Instance 2 reports the version set after the rig started, so the scenario was reread.
        EXPECT_EQ(Settings(client, "Versioning"), (Pairs{{"Version", "12.1.1.12243"}}));
    }

    // Killed, as the seed load kills what is left of the service.
    ServiceDouble::StartRecord second;
    ASSERT_TRUE(rig.StartRecordOf(2, &second));
    // Killing instance 2 outright must also bring up a new instance, number 3.
    ASSERT_EQ(::kill(second.pid(), SIGKILL), 0);
    ASSERT_TRUE(rig.WaitForInstance(3));
    ServiceDouble::StartRecord third;
    ASSERT_TRUE(rig.StartRecordOf(3, &third));
    {
        Client client(rig);
        EXPECT_EQ(GetStatus(client).instance_id(), 3);
    }

    rig.Stop();
    EXPECT_FALSE(rig.IsRunning());
    // After Stop, kill with signal 0 fails for instance 3's pid, so that process is gone, and the
    // port no longer accepts connections.
    EXPECT_EQ(::kill(third.pid(), 0), -1);
    EXPECT_FALSE(servicedouble::PortAccepts(rig.Port()));
}

TEST_F(ServiceDoubleTest, HangingShutdownHoldsTheCallerUntilTheDoubleIsStopped) {
    ServiceDoubleRig rig(Options("shutdown: HANG"));
    rig.Start();
    Client client(rig);
    // Runs the call on another thread, so this thread can stop the rig while the call is blocked.
    auto call = std::async(std::launch::async,
                           [&] { return OutcomeOf([&] { Call(client, &CommunicationService::Shutdown); }); });
    // After 300 ms the call has still not returned, because the double never answers.
    EXPECT_EQ(call.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    rig.Stop();
    // Stopping the rig breaks the connection, so the caller gets a transport error within 10
    // seconds.
    ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_THAT(call.get(), StartsWith("transport"));
    // No restart follows Stop, so the latest instance is still 1.
    EXPECT_EQ(rig.LatestInstance(), 1);
}

TEST_F(ServiceDoubleTest, ScenariosThatCannotRunStopEarly) {
    ServiceDoubleRig bad(Options("plugin: \"Fs\"\nbogus: 1\n"));
    try {
        bad.Start();
        ADD_FAILURE() << "a bad scenario started";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("line 2"));
    }
    // A fault naming a method the service does not have is rejected when the rig starts.
    EXPECT_THROW(ServiceDoubleRig(Options(R"(fault { method: "NoSuchMethod" })")).Start(), std::runtime_error);

    // A restart that cannot read its scenario ends the supervisor instead of
    // restarting for ever.
    ServiceDoubleRig rig(Options(""));
    rig.Start();
    // The file now fails to parse, so the next restart cannot load it.
    rig.WriteScenarioFileForTesting("{");
    ServiceDouble::StartRecord start;
    ASSERT_TRUE(rig.StartRecordOf(1, &start));
    // Killing instance 1 forces that restart.
    ASSERT_EQ(::kill(start.pid(), SIGKILL), 0);
    // Polls every 10 ms for up to 10 seconds until the supervisor ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rig.IsRunning() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(rig.IsRunning());
}

}  // namespace
