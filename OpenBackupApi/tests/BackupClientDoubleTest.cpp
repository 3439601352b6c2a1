// The client against the backup-service double (a separate process on
// 127.0.0.1): what reaches the service, as its journal records it, and how
// the client recovers from the faults the double stages.

#include "OpenBackupApi/BackupClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OpenBackupApi/model/BackupProgress.h"
#include "OpenBackupApi/model/ServiceStatus.h"
#include "testsupport/RecordingLogger.h"
#include "testsupport/TestFiles.h"
#include "testsupport/double/ServiceDoubleRig.h"

namespace {

using BackupApi::BackupClient;
using BackupApi::BackupClientException;
using BackupApi::ServiceStatusInterface;
using testsupport::RecordingLogger;

// Start must run before Calls or the client is used: it starts the rig with the scenario text in
// the temporary folder and then connects a client with a 10-second time-out to the rig's endpoint.
class BackupClientDoubleTest : public ::testing::Test {
protected:
    void Start(const std::string& scenario) {
        servicedouble::RigOptions options;
        options.folder = folder.String();
        options.scenarioText = scenario;
        rig = std::make_unique<servicedouble::ServiceDoubleRig>(options);
        rig->Start();
        client = std::make_unique<BackupClient>(rig->Endpoint().c_str(), 10, &logger);
    }
    // The journal's calls: "<method> <request text>".
    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        for (const auto& line : rig->ReadJournal()) {
            if (line.IsCall()) calls.push_back(line.name + " " + line.text);
        }
        return calls;
    }

    // Members are destroyed in reverse order, so the client goes first, then the rig, and the
    // folder the rig wrote into goes last.
    testsupport::TempFolder folder{"client-double"};
    RecordingLogger logger;
    std::unique_ptr<servicedouble::ServiceDoubleRig> rig;
    std::unique_ptr<BackupClient> client;
};

// The fault fails only the first GetStatus with 401. The client then logs in again with the user
// and password alone and repeats the call, for four journal entries. The four log lines hold
// neither credential.
TEST_F(BackupClientDoubleTest, A401OnTheWireLogsInAgainWithTheCachedCredentials) {
    Start(R"(fault { method: "GetStatus" kind: LOGICAL_ERROR code: 401 count: 1 })");
    ASSERT_EQ(0, client->Authorize("alice", "secret", 0, ""));
    std::unique_ptr<ServiceStatusInterface> status(client->GetStatus());
    EXPECT_EQ(3, status->GetApplicationStatus().GetStatus());
    EXPECT_EQ((std::vector<std::string>{
                  "Authorize user: \"alice\" password: \"secret\" role: 1 sessionCreationTime: 0 sessionUuid: \"\"",
                  "GetStatus ", "Authorize user: \"alice\" password: \"secret\"", "GetStatus "}),
              Calls());
    EXPECT_EQ(4u, logger.Lines().size());
    EXPECT_FALSE(logger.AnyContains("alice"));
    EXPECT_FALSE(logger.AnyContains("secret"));
}

// The first GetStatus loses its connection; skip 1 lets that attempt pass the second fault, so the
// repeat receives 402. The client then takes control and tries a third time, with no warning
// logged.
TEST_F(BackupClientDoubleTest, A402AfterADroppedConnectionTakesControlAndRepeats) {
    Start(R"(fault { method: "GetStatus" kind: DROP_CONNECTION count: 1 }
             fault { method: "GetStatus" kind: LOGICAL_ERROR code: 402 skip: 1 count: 1 })");
    std::unique_ptr<ServiceStatusInterface> status(client->GetStatus());
    EXPECT_EQ(3, status->GetApplicationStatus().GetStatus());
    EXPECT_EQ((std::vector<std::string>{"GetStatus ", "GetStatus ", "TakeControl control: true", "GetStatus "}),
              Calls());
    EXPECT_TRUE(logger.At(LogLevelWarning).empty());
}

// With no lost connection before it, a 402 is not handled by the client: it reaches the caller
// with its key, and only the one call is made.
TEST_F(BackupClientDoubleTest, A402WithoutALostConnectionReachesTheCaller) {
    Start(R"(fault { method: "CancelOperation" kind: LOGICAL_ERROR code: 402 text: "Control intercepted" })");
    try {
        client->CancelOperation();
        ADD_FAILURE() << "no exception";
    } catch (const BackupClientException& e) {
        EXPECT_EQ(402, e.GetCode());
        EXPECT_EQ("Exceptions.ControlIntercepted", e.ErrorKeyOf());
    }
    EXPECT_EQ(std::vector<std::string>{"CancelOperation "}, Calls());
}

// The missing required field turns the status reply into code 102 and logs one warning, but the
// same client can still read the progress that initial_progress sets up.
TEST_F(BackupClientDoubleTest, AReplyLackingARequiredFieldIsAProtocolFailure) {
    Start(R"(fault { method: "GetStatus" kind: MISSING_FIELD field: "application_status.instance_id" }
             initial_progress { programStatus: "Backup" currentPlugin: "FsBackupPlugin" queueSize: 10
                                queueItemsCount: 2 localCabinetsSize: 300 localCabinetsCount: 4 })");
    try {
        delete client->GetStatus();
        ADD_FAILURE() << "no exception";
    } catch (const BackupClientException& e) {
        EXPECT_EQ(102, e.GetCode());
    }
    EXPECT_EQ(1u, logger.At(LogLevelWarning).size());

    BackupApi::BackupProgress progress;
    ASSERT_TRUE(client->GetBackupProgress(progress));
    EXPECT_EQ("Backup", progress.programStatus);
    EXPECT_EQ("FsBackupPlugin", progress.currentPlugin);
    EXPECT_EQ(10, progress.queueSize);
    EXPECT_EQ(2, progress.queueItemsCount);
    EXPECT_EQ(300, progress.localCabinetsSize);
    EXPECT_EQ(4, progress.localCabinetsCount);
}

// No faults are staged. Each call's exception is swallowed because the double may not serve every
// method, and only the journal is checked. The expected lines show number-to-name mappings: plugin
// 2 becomes SystemStateBackupPlugin, restore plugin 1 becomes FsBackupPlugin, and policy 1 becomes
// Overwrite.
TEST_F(BackupClientDoubleTest, FalseFlagsAndEmptyTextsArePresentOnTheWire) {
    Start("");
    // Whether the double serves a method or not, its journal shows the
    // request.
    const std::function<void()> calls[] = {
        [&] { client->StartBackup(2); },
        [&] { client->TakeControl(); },
        [&] { client->StartRestore(1, 0, "", 1, false); },
        [&] { client->SetEncryptionKey("", false, false); },
        [&] { client->StartRestoreTo("", 5, false); },
    };
    for (const auto& call : calls) {
        try {
            call();
        } catch (const BackupClientException&) {
        }
    }
    EXPECT_EQ((std::vector<std::string>{
                  "StartBackup plugin: \"SystemStateBackupPlugin\"", "TakeControl control: true",
                  "StartRestore plugin: \"FsBackupPlugin\" time: 0 restoreto: \"\" existingFilePolicy: Overwrite",
                  "SetEncryptionKey key: \"\" force: false reinitialize: false",
                  "StartRestoreTo path: \"\" time: 5 addsuffix: false"}),
              Calls());
}

}  // namespace
