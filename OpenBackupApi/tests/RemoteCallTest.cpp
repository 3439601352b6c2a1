// The remote call against a stub double: log lines, retries, recovery and
// the translation of failures, without a network.

#include "OpenBackupApi/RemoteCall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "OpenBackupApi/tests/ClientTestSupport.h"
#include "testsupport/RecordingLogger.h"

namespace {

using BackupApi::BackupClientException;
using BackupApi::RemoteCall;
using BackupServices::CommunicationService;
using clienttest::Outcome;
using clienttest::ServiceError;
using clienttest::TransportFailure;
using testsupport::RecordingLogger;

// A stub whose GetStatus, Authorize and TakeControl follow scripts; an
// exhausted script succeeds.
class StubDouble : public CommunicationService {
public:
    // Counts the attempt before playing the script, so a scripted failure still counts. The
    // response gets a Running status and instance id 1 only when the script does not throw.
    void GetStatus(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                   BackupMessages::StatusResponse* response, google::protobuf::Closure*) override {
        ++statusCalls;
        Run(status);
        response->mutable_application_status()->set_status(BackupData::ApplicationStatus::Running);
        response->mutable_application_status()->set_instance_id(1);
    }
    // Records one entry per call, true only when every argument is null; the 401 tests expect
    // exactly this shape of reauthorisation call.
    void Authorize(google::protobuf::RpcController* controller, const BackupMessages::AuthorizeRequest* request,
                   BackupMessages::EmptyResponse* response, google::protobuf::Closure* done) override {
        authorizeArgumentsAllNull.push_back(controller == nullptr && request == nullptr && response == nullptr &&
                                            done == nullptr);
        Run(authorize);
    }
    // Records one entry per call, true only when a response and a request with control set to true
    // were passed. The 402 recovery tests count and check these entries.
    void TakeControl(google::protobuf::RpcController*, const BackupMessages::TakeControlRequest* request,
                     BackupMessages::EmptyResponse* response, google::protobuf::Closure*) override {
        takeControlWithControlTrue.push_back(request != nullptr && response != nullptr && request->has_control() &&
                                             request->control());
        Run(takeControl);
    }

    // The generated defaults would report through the (null) controller.
    void Shutdown(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                  BackupMessages::EmptyResponse*, google::protobuf::Closure*) override {}
    // These empty bodies succeed without touching the controller. They let the last test compare
    // the log lines of three distinct Empty-to-Empty methods.
    void CancelOperation(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                         BackupMessages::EmptyResponse*, google::protobuf::Closure*) override {}
    void ClearRestoreSelection(google::protobuf::RpcController*, const BackupMessages::EmptyRequest*,
                               BackupMessages::EmptyResponse*, google::protobuf::Closure*) override {}

    // Holds outcomes for successive attempts of a method, one per call. A test queues one entry
    // per attempt it wants to fail, e.g. {TransportFailure(), ServiceError(402)} fails the first
    // two GetStatus attempts.
    std::deque<Outcome> status;
    std::deque<Outcome> authorize;
    std::deque<Outcome> takeControl;
    // Includes failed attempts, so it measures retries; tests reset it to 0 before reusing the
    // stub.
    int statusCalls = 0;
    std::vector<bool> authorizeArgumentsAllNull;
    std::vector<bool> takeControlWithControlTrue;

private:
    // All three scripted methods use this, so each outcome is played, and may throw, before
    // anything is recorded in a response.
    static void Run(std::deque<Outcome>& script) { clienttest::PlayNext(script); }
};

// The bracketed function text RemoteCall writes in its log lines for GetStatus. It is built from
// the request and response types, not from the method.
const char kStatusFunction[] =
    "BackupApi::RemoteCall<class BackupMessages::EmptyRequest,class BackupMessages::StatusResponse,"
    "class BackupServices::CommunicationService>::CallMethod";
// The common part of GetStatus's started, finished and failed lines. E.g. the first line of a
// successful call is "0 " followed by this prefix and "started.".
const std::string kStatusPrefix = std::string("[") + kStatusFunction + "] BackupMessages.EmptyRequest processing ";

class RemoteCallTest : public ::testing::Test {
protected:
    // Runs GetStatus through a RemoteCall with `timeout`; the code of the
    // BackupClientException it raised, or 0.
    int CallStatus(int timeout = 120) {
        // A new RemoteCall per invocation, so recovery counts start afresh while the stub's
        // scripts and counters carry over.
        RemoteCall call(&stub, timeout, &logger);
        BackupMessages::EmptyRequest request;
        try {
            const auto response = call.Call(&CommunicationService::GetStatus, request);
            EXPECT_EQ(3, response.application_status().status());
        } catch (const BackupClientException& e) {
            // Kept so tests can check the exception text after the code is returned.
            message = e.what();
            return e.GetCode();
        }
        return 0;
    }

    // Shared by every CallStatus in one test, so leftover script entries feed the next call.
    StubDouble stub;
    RecordingLogger logger;
    std::string message;
};

TEST_F(RemoteCallTest, ASuccessfulCallWritesTwoDebugLinesNamingTheInstance) {
    EXPECT_EQ(0, CallStatus());
    // The leading digit is the level the recording logger stores; both lines of a successful call
    // carry 0, the level of the two debug lines.
    EXPECT_EQ((std::vector<std::string>{"0 " + kStatusPrefix + "started.", "0 " + kStatusPrefix + "finished."}),
              logger.Lines());
}

TEST_F(RemoteCallTest, TheFunctionTextNamesTheTypePairNotTheMethod) {
    // The first two pairs share the request type and the last two share the response type, yet all
    // three texts differ. So the text follows both types of the pair.
    EXPECT_EQ(kStatusFunction,
              (RemoteCall::FunctionTextOf<BackupMessages::EmptyRequest, BackupMessages::StatusResponse>()));
    EXPECT_EQ("BackupApi::RemoteCall<class BackupMessages::EmptyRequest,class BackupMessages::EmptyResponse,"
              "class BackupServices::CommunicationService>::CallMethod",
              (RemoteCall::FunctionTextOf<BackupMessages::EmptyRequest, BackupMessages::EmptyResponse>()));
    EXPECT_EQ("BackupApi::RemoteCall<class BackupMessages::BandwidthSchedule,class BackupMessages::EmptyResponse,"
              "class BackupServices::CommunicationService>::CallMethod",
              (RemoteCall::FunctionTextOf<BackupMessages::BandwidthSchedule, BackupMessages::EmptyResponse>()));
}

// Each RPC failure becomes one client exception with one Warning line; the
// service's text keeps its line breaks in the exception but not in the log.
TEST_F(RemoteCallTest, RpcFailuresAreTranslatedWithAWarningLine) {
    // warningTail is what follows "failed: " in the Warning line. For service errors the code is
    // appended in parentheses. In the "service" case, \r and \n each become one blank, giving two
    // blanks in "Login  denied".
    const struct {
        const char* name;
        Outcome failure;
        int code;
        const char* message;
        const char* warningTail;
    } cases[] = {
        {"transport", TransportFailure(), 400, "Cannot connect to 127.0.0.1", "Cannot connect to 127.0.0.1"},
        {"protocol", [] { throw RpcProtocolError("Bad frame"); }, 102, "Bad frame", "Bad frame"},
        {"service", ServiceError(204, "Login\r\ndenied"), 204, "Login\r\ndenied", "Login  denied (204)"},
        {"402 without a transport failure", ServiceError(402), 402, "refused", "refused (402)"},
        {"negative service code", ServiceError(-7, "odd"), -7, "odd", "odd (-7)"},
    };
    for (const auto& c : cases) {
        // A fresh stub and logger per case, so the counts and lines checked below belong to that
        // case alone.
        StubDouble fresh;
        fresh.status = {c.failure};
        RecordingLogger lines;
        // A budget of -1 allows no transport retry, so the "transport" case fails after one
        // attempt.
        RemoteCall logged(&fresh, -1, &lines);
        try {
            logged.Call(&CommunicationService::GetStatus);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const BackupClientException& e) {
            EXPECT_EQ(c.code, e.GetCode()) << c.name;
            EXPECT_STREQ(c.message, e.what()) << c.name;
        }
        // "1" marks the Warning line, and no finished line follows a failure.
        EXPECT_EQ((std::vector<std::string>{"0 " + kStatusPrefix + "started.",
                                            "1 " + kStatusPrefix + "failed: " + c.warningTail}),
                  lines.Lines())
            << c.name;
        // One attempt each: protocol and service errors are not retried. A 402 without a prior
        // transport failure is not answered by TakeControl.
        EXPECT_EQ(1, fresh.statusCalls) << c.name;
        EXPECT_TRUE(fresh.takeControlWithControlTrue.empty()) << c.name;
    }
}

// Only RPC failures are translated. An internal RPC error and a std::runtime_error propagate
// unchanged, and a BackupClientException from the stub keeps its own code and text.
TEST_F(RemoteCallTest, OtherExceptionsPassUnchangedAndUnlogged) {
    stub.status = {[] { throw RpcInternalError("unsupported scrambling"); }};
    EXPECT_THROW(CallStatus(), RpcInternalError);
    stub.status = {[] { throw BackupClientException("from the stub", 402); }};
    EXPECT_EQ(402, CallStatus());
    EXPECT_EQ("from the stub", message);
    stub.status = {[] { throw std::runtime_error("boom"); }};
    EXPECT_THROW(CallStatus(), std::runtime_error);
    // Only the three "started" lines.
    EXPECT_EQ(3u, logger.Lines().size());
    EXPECT_TRUE(logger.At(LogLevelWarning).empty());
}

TEST_F(RemoteCallTest, A401IsAnsweredByOneReauthorisationAndTheCallRepeated) {
    // The script holds one 401, after which it is empty, so the repeated call succeeds.
    stub.status = {ServiceError(401)};
    EXPECT_EQ(0, CallStatus());
    EXPECT_EQ(2, stub.statusCalls);
    EXPECT_EQ(std::vector<bool>{true}, stub.authorizeArgumentsAllNull);
    // Still one started and one finished line: the repeat inside the call adds no log lines.
    EXPECT_EQ(2u, logger.Lines().size());
}

TEST_F(RemoteCallTest, ARefusedReauthorisationNamesTheCallersRequest) {
    // The first GetStatus answers 401, and then the reauthorisation itself fails with 204.
    stub.status = {ServiceError(401)};
    stub.authorize = {ServiceError(204, "Login denied")};
    // The caller gets the Authorize failure code, not 401, and GetStatus is not repeated. The
    // Warning line still carries the GetStatus prefix.
    EXPECT_EQ(204, CallStatus());
    EXPECT_EQ(1, stub.statusCalls);
    EXPECT_EQ(std::vector<std::string>{kStatusPrefix + "failed: Login denied (204)"}, logger.At(LogLevelWarning));
}

TEST_F(RemoteCallTest, A402AfterATransportFailureTakesControlAndRepeats) {
    // Trace: attempt 1 fails in transport and is retried within the 120-second budget. Attempt 2
    // answers 402, which after that transport failure triggers one TakeControl with control true.
    // Attempt 3 finds the script empty and succeeds.
    stub.status = {TransportFailure(), ServiceError(402)};
    EXPECT_EQ(0, CallStatus());
    EXPECT_EQ(3, stub.statusCalls);
    EXPECT_EQ(std::vector<bool>{true}, stub.takeControlWithControlTrue);
    EXPECT_TRUE(logger.At(LogLevelWarning).empty());
}

// A service that keeps answering 401 (or 402 after a lost connection) gets
// three recovery steps of each kind, then the caller gets the code.
TEST_F(RemoteCallTest, RecoveryIsBoundedWithinOneCall) {
    // Trace: 1 initial attempt plus 3 reauthorisations, each followed by a repeat, gives 4
    // GetStatus attempts and 3 Authorize calls. The fourth 401 reaches the caller with one Warning
    // line, and 6 script entries stay unused.
    for (int i = 0; i < 10; ++i) stub.status.push_back(ServiceError(401));
    EXPECT_EQ(401, CallStatus());
    EXPECT_EQ(4, stub.statusCalls);
    EXPECT_EQ(3u, stub.authorizeArgumentsAllNull.size());
    EXPECT_EQ(std::vector<std::string>{kStatusPrefix + "failed: refused (401)"}, logger.At(LogLevelWarning));

    StubDouble other;
    other.status = {TransportFailure()};
    // Trace: attempt 1 fails in transport and attempt 2 answers 402. Then 3 TakeControl calls,
    // each followed by a repeat, give 5 attempts before the 402 is thrown.
    for (int i = 0; i < 10; ++i) other.status.push_back(ServiceError(402));
    RemoteCall call(&other, 120, &logger);
    try {
        call.Call(&CommunicationService::GetStatus);
        ADD_FAILURE() << "no exception";
    } catch (const BackupClientException& e) {
        EXPECT_EQ(402, e.GetCode());
    }
    EXPECT_EQ(5, other.statusCalls);
    EXPECT_EQ(3u, other.takeControlWithControlTrue.size());

    // The counts are per call: the next call may recover again.
    stub.status = {ServiceError(401)};
    // The assignment above drops the 6 leftover 401s and this resets the count left at 4.
    // CallStatus builds a new RemoteCall, so three reauthorisations are available again.
    stub.statusCalls = 0;
    EXPECT_EQ(0, CallStatus());
    EXPECT_EQ(2, stub.statusCalls);
}

TEST_F(RemoteCallTest, TheTimeBudgetBoundsTransportRetries) {
    // -1: the first failure already exceeds the budget.
    for (int i = 0; i < 5; ++i) stub.status.push_back(TransportFailure());
    // Five transport failures are queued; the checks below show how many each budget consumes
    // before 400 reaches the caller.
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(400, CallStatus(-1));
    EXPECT_EQ(1, stub.statusCalls);
    // No wait before giving up: the whole call takes under 900 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(900));

    // 0: 0 whole seconds are not more than 0, so one retry after a second.
    stub.statusCalls = 0;
    begin = std::chrono::steady_clock::now();
    // With a budget of 0 the test expects a second attempt at least a second later, then 400.
    EXPECT_EQ(400, CallStatus(0));
    EXPECT_EQ(2, stub.statusCalls);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));

    // A failure that recovers within the budget is invisible to the caller.
    stub.status = {TransportFailure()};
    stub.statusCalls = 0;
    // The assignment drops the 3 leftover failures. With a budget of 5, the single failure is
    // retried and the second attempt succeeds, so 0 is returned.
    EXPECT_EQ(0, CallStatus(5));
    EXPECT_EQ(2, stub.statusCalls);
}

TEST_F(RemoteCallTest, MethodsSharingATypePairWriteIdenticalLines) {
    // Shutdown, CancelOperation and ClearRestoreSelection all take EmptyRequest and return
    // EmptyResponse. Their lines therefore share one function text, and the log cannot tell them
    // apart.
    RemoteCall call(&stub, 120, &logger);
    call.Call(&CommunicationService::Shutdown);
    const std::vector<std::string> shutdown = logger.Lines();
    RecordingLogger other;
    RemoteCall second(&stub, 120, &other);
    second.Call(&CommunicationService::CancelOperation);
    second.Call(&CommunicationService::ClearRestoreSelection);
    const std::vector<std::string> lines = other.Lines();
    EXPECT_EQ(2u, shutdown.size());
    // The first two lines come from CancelOperation and the last two from ClearRestoreSelection;
    // both pairs equal Shutdown's.
    EXPECT_EQ(shutdown, std::vector<std::string>(lines.begin(), lines.begin() + 2));
    EXPECT_EQ(shutdown, std::vector<std::string>(lines.begin() + 2, lines.end()));
}

}  // namespace
