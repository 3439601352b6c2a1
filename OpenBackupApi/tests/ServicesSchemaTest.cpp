// The service contract: its compiled form against the hand-written list, the
// fixed method order, and the generated stub and service base as the client
// and the service double use them.

#include "Services.pb.h"
#include "SchemaDump.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/service.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using google::protobuf::Closure;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using google::protobuf::MethodDescriptor;
using google::protobuf::RpcChannel;
using google::protobuf::RpcController;
using google::protobuf::Service;
using google::protobuf::ServiceDescriptor;

namespace bm = BackupMessages;
using BackupServices::CommunicationService;
using BackupServices::CommunicationService_Stub;

// Records every call that a stub hands to it.
class RecordingChannel : public RpcChannel {
public:
    // One entry per CallMethod call, holding the pointers exactly as received so tests can compare
    // them by identity; the channel neither copies nor owns any of them.
    struct Call {
        const MethodDescriptor* method;
        RpcController* controller;
        const Message* request;
        Message* response;
        Closure* done;
    };

    // When given, destroyed must outlive the channel; the destructor sets it to true so a test can
    // tell whether a stub deleted the channel it was handed.
    explicit RecordingChannel(bool* destroyed = nullptr) : destroyed_(destroyed) {}
    ~RecordingChannel() override {
        if (destroyed_ != nullptr) *destroyed_ = true;
    }

    // The call is recorded before any throw, so a failing call still shows up in calls; the
    // channel never fails the controller and never runs done.
    void CallMethod(const MethodDescriptor* method, RpcController* controller, const Message* request,
                    Message* response, Closure* done) override {
        calls.push_back({method, controller, request, response, done});
        // When failWith is set, every call throws std::runtime_error carrying that text, which is
        // how ChannelFailuresPassThrough makes the channel fail.
        if (failWith != nullptr) throw std::runtime_error(failWith);
    }

    std::vector<Call> calls;
    const char* failWith = nullptr;

private:
    bool* destroyed_;
};

// The failure state is only the error text: empty means not failed, so SetFailed with an empty
// reason leaves Failed() false. Cancellation is not modelled.
class RecordingController : public RpcController {
public:
    void Reset() override { error_.clear(); }
    bool Failed() const override { return !error_.empty(); }
    std::string ErrorText() const override { return error_; }
    void StartCancel() override {}
    void SetFailed(const std::string& reason) override { error_ = reason; }
    bool IsCanceled() const override { return false; }
    void NotifyOnCancel(Closure*) override {}

private:
    std::string error_;
};

// It counts Run calls and never deletes itself, so one instance can be passed to many calls and
// checked afterwards.
class CountingClosure : public Closure {
public:
    void Run() override { ++runs; }
    int runs = 0;
};

// A service that serves nothing: every method keeps its generated body.
class UnservedService : public CommunicationService {};

// Every test reads the contract from the generated descriptor, so the method indexes used here are
// those of the compiled schema.
const ServiceDescriptor* Contract() {
    return CommunicationService::descriptor();
}

// ---------------------------------------------------------------------------
// The compiled contract

TEST(ServicesSchemaTest, MatchesGoldenList) {
    // An empty result means the dump of the whole compiled file equals the golden file; otherwise
    // the returned text becomes the failure message.
    const std::string difference =
        FirstSchemaDifference(ReadGoldenFile("Services.golden"), DumpSchema(Contract()->file()));
    EXPECT_TRUE(difference.empty()) << difference;
}

TEST(ServicesSchemaTest, EightyTwoMethodsInFixedOrder) {
    const ServiceDescriptor* service = Contract();
    EXPECT_EQ("BackupServices.CommunicationService", service->full_name());
    EXPECT_EQ("Services.proto", service->file()->name());
    // The contract must be the first service declared in its file.
    EXPECT_EQ(service, service->file()->service(0));
    // ASSERT ends the test on a wrong count, because the index checks below would then read the
    // wrong slots.
    ASSERT_EQ(82, service->method_count());
    for (int i = 0; i < service->method_count(); ++i) {
        // Each method's index must equal its position, so method(i) is the method with wire index
        // i.
        EXPECT_EQ(i, service->method(i)->index());
    }

    // Names travel on the wire and are matched letter for letter.
    const std::pair<int, const char*> names[] = {
        {0, "GetStatus"},         {9, "EnumerateSessions"},
        {11, "EnumerateRecentSessions"},
        {63, "Authorize"},        {65, "TakeControl"},
        {67, "GetBandwidthThtottlingSchedule"},
        {68, "ScheduleBandwidthThrottling"},
        {76, "Shutdown"},         {81, "Ping"},
    };
    // Streaming the index makes a mismatch report which slot failed.
    for (const auto& name : names) {
        EXPECT_EQ(name.second, service->method(name.first)->name()) << name.first;
    }
    // Only the spelling listed at index 67 exists, and a lookup by this other spelling returns
    // null, so callers must use the name exactly as listed.
    EXPECT_EQ(nullptr, service->FindMethodByName("GetBandwidthThrottlingSchedule"));

    // These count the methods taking EmptyRequest, returning EmptyResponse and returning
    // EnumerateNodesResponse. Descriptors are compared by pointer, which works because each
    // generated type has a single descriptor.
    int takeEmpty = 0;
    int returnEmpty = 0;
    int returnNodes = 0;
    std::set<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < service->method_count(); ++i) {
        const MethodDescriptor* method = service->method(i);
        EXPECT_EQ("BackupMessages", method->input_type()->file()->package());
        EXPECT_EQ("BackupMessages", method->output_type()->file()->package());
        if (method->input_type() == bm::EmptyRequest::descriptor()) ++takeEmpty;
        if (method->output_type() == bm::EmptyResponse::descriptor()) ++returnEmpty;
        if (method->output_type() == bm::EnumerateNodesResponse::descriptor()) ++returnNodes;
        // The set keeps only distinct pairs of input and output names: 82 methods with 79 pairs
        // means exactly three methods repeat a pair another method already uses.
        pairs.insert({method->input_type()->name(), method->output_type()->name()});
    }
    EXPECT_EQ(22, takeEmpty);
    EXPECT_EQ(33, returnEmpty);
    EXPECT_EQ(5, returnNodes);
    EXPECT_EQ(79u, pairs.size());
}

TEST(ServicesSchemaTest, PrototypesAreTheSharedDefaultInstances) {
    // The base class answers prototype queries from the descriptor alone, without any served
    // method.
    UnservedService service;
    for (int i = 0; i < Contract()->method_count(); ++i) {
        const MethodDescriptor* method = Contract()->method(i);
        SCOPED_TRACE(method->name());
        // The generated factory yields one shared default instance per type, so the prototypes
        // must be those very objects by address, not equal copies.
        EXPECT_EQ(MessageFactory::generated_factory()->GetPrototype(method->input_type()),
                  &service.GetRequestPrototype(method));
        EXPECT_EQ(MessageFactory::generated_factory()->GetPrototype(method->output_type()),
                  &service.GetResponsePrototype(method));
    }
    // Both session listings share their messages.
    EXPECT_EQ(&bm::EnumerateSessionsRequest::default_instance(), &service.GetRequestPrototype(Contract()->method(9)));
    // Index 11 yields the same object as index 9 because both methods declare
    // EnumerateSessionsRequest as their input.
    EXPECT_EQ(&bm::EnumerateSessionsRequest::default_instance(), &service.GetRequestPrototype(Contract()->method(11)));
}

// ---------------------------------------------------------------------------
// The stub

TEST(ServicesStubTest, HandsEveryMethodToTheChannelUnchanged) {
    // The channel is declared before the stub, so the stub, which does not own it here, is
    // destroyed first.
    RecordingChannel channel;
    CommunicationService_Stub stub(&channel);
    RecordingController controller;
    CountingClosure done;

    for (int i = 0; i < Contract()->method_count(); ++i) {
        const MethodDescriptor* method = Contract()->method(i);
        SCOPED_TRACE(method->name());
        // New() on a prototype allocates a fresh message of the method's own type, owned by the
        // unique_ptr, so every call gets a correctly typed request and response.
        std::unique_ptr<Message> request(stub.GetRequestPrototype(method).New());
        std::unique_ptr<Message> response(stub.GetResponsePrototype(method).New());
        // It is cleared each round so that calls[0] is the call made for this method.
        channel.calls.clear();

        stub.CallMethod(method, &controller, request.get(), response.get(), &done);

        // ASSERT ends the round if the stub made no call or more than one, before calls[0] is
        // read.
        ASSERT_EQ(1u, channel.calls.size());
        const RecordingChannel::Call& call = channel.calls[0];
        EXPECT_EQ(method, call.method);
        EXPECT_EQ(&controller, call.controller);
        EXPECT_EQ(request.get(), call.request);
        EXPECT_EQ(response.get(), call.response);
        EXPECT_EQ(&done, call.done);
    }
    // The stub neither fails the controller nor runs done: that is the channel's job.
    EXPECT_FALSE(controller.Failed());
    // One closure was shared by all 82 calls and has still never run.
    EXPECT_EQ(0, done.runs);
}

TEST(ServicesStubTest, NamedMethodsCallTheirOwnDescriptor) {
    RecordingChannel channel;
    CommunicationService_Stub stub(&channel);

    bm::EmptyRequest empty;
    bm::StatusResponse status;
    // A null controller and a null done are accepted, and the stub forwards them as null, as
    // checked below.
    stub.GetStatus(nullptr, &empty, &status, nullptr);
    bm::BandwidthSchedule schedule;
    stub.GetBandwidthThtottlingSchedule(nullptr, &empty, &schedule, nullptr);
    bm::PingRequest ping;
    bm::PingResponse pong;
    stub.Ping(nullptr, &ping, &pong, nullptr);

    ASSERT_EQ(3u, channel.calls.size());
    EXPECT_EQ("GetStatus", channel.calls[0].method->name());
    EXPECT_EQ(&empty, channel.calls[0].request);
    EXPECT_EQ(&status, channel.calls[0].response);
    EXPECT_EQ(nullptr, channel.calls[0].controller);
    EXPECT_EQ(nullptr, channel.calls[0].done);
    EXPECT_EQ("GetBandwidthThtottlingSchedule", channel.calls[1].method->name());
    EXPECT_EQ(&schedule, channel.calls[1].response);
    // Ping is the last method, at index 81, so its named wrapper must resolve to that descriptor.
    EXPECT_EQ(Contract()->method(81), channel.calls[2].method);
    // An untouched PingRequest serializes to zero bytes.
    EXPECT_EQ(0u, ping.ByteSizeLong());  // Ping carries no body
}

TEST(ServicesStubTest, ChannelFailuresPassThrough) {
    RecordingChannel channel;
    channel.failWith = "connection lost";
    CommunicationService_Stub stub(&channel);
    bm::EmptyRequest request;
    bm::StatusResponse response;
    // The exception comes straight out of the named stub method, so the stub catches nothing.
    EXPECT_THROW(stub.GetStatus(nullptr, &request, &response, nullptr), std::runtime_error);
    // The call was recorded before the throw, so exactly one call reached the channel.
    EXPECT_EQ(1u, channel.calls.size());
}

TEST(ServicesStubTest, DeletesTheChannelOnlyWhenItOwnsIt) {
    {
        bool destroyed = false;
        // This channel lives on the stack, so neither stub below may delete it; if one did, the
        // flag would be set and the later stack destruction would delete it twice.
        RecordingChannel channel(&destroyed);
        { CommunicationService_Stub stub(&channel); }
        // The one-argument constructor leaves ownership with the caller.
        EXPECT_FALSE(destroyed);
        { CommunicationService_Stub stub(&channel, Service::STUB_DOESNT_OWN_CHANNEL); }
        EXPECT_FALSE(destroyed);
    }
    bool destroyed = false;
    { CommunicationService_Stub stub(new RecordingChannel(&destroyed), Service::STUB_OWNS_CHANNEL); }
    // With STUB_OWNS_CHANNEL the stub deletes the heap channel as it goes out of scope, and that
    // deletion sets the flag.
    EXPECT_TRUE(destroyed);
}

// ---------------------------------------------------------------------------
// The service base

TEST(ServicesBaseTest, UnservedMethodsFailThroughTheControllerAndRunDone) {
    // UnservedService overrides nothing, so every call falls through to the generated default
    // body.
    UnservedService service;
    for (int i = 0; i < Contract()->method_count(); ++i) {
        const MethodDescriptor* method = Contract()->method(i);
        SCOPED_TRACE(method->name());
        std::unique_ptr<Message> request(service.GetRequestPrototype(method).New());
        std::unique_ptr<Message> response(service.GetResponsePrototype(method).New());
        // The controller and closure are fresh each round, so the error text and the run count
        // belong to this method alone.
        RecordingController controller;
        CountingClosure done;

        service.CallMethod(method, &controller, request.get(), response.get(), &done);

        // The default body reports through SetFailed with this exact text built from the method
        // name, for example "Method Ping() not implemented." for index 81.
        EXPECT_EQ("Method " + method->name() + "() not implemented.", controller.ErrorText());
        // It runs done exactly once even on failure, so a caller waiting on done is released.
        EXPECT_EQ(1, done.runs);
    }
}

}  // namespace
