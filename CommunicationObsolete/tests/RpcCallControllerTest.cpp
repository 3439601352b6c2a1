/*
 * Checks that RpcCallController::SetFailed raises RpcProtocolError at once rather than only
 * recording the failure, and that a generated service method left without an override surfaces as
 * the same error. FailWith turns the throw into the message text, so each case can compare that
 * text and then the controller's state.
 */
#include "CommunicationObsolete/RpcCallController.h"

#include <gtest/gtest.h>

#include "CommunicationObsolete/RpcExceptions.h"
#include "RpcTestService.pb.h"

namespace {

std::string FailWith(RpcCallController& controller, const std::string& reason) {
    try {
        controller.SetFailed(reason);
    } catch (const RpcProtocolError& e) {
        return e.what();
    }
    // Reached only when SetFailed did not throw; the returned empty string also makes the caller's
    // message comparison fail.
    ADD_FAILURE() << "SetFailed returned";
    return {};
}

TEST(RpcCallControllerTest, SetFailedThrowsAtOnce) {
    RpcCallController controller;
    EXPECT_FALSE(controller.Failed());
    controller.Reset();
    EXPECT_FALSE(controller.Failed());
    EXPECT_FALSE(controller.IsCanceled());

    // An empty reason leaves nothing to report afterwards.
    EXPECT_EQ("Protobuf error ''.", FailWith(controller, ""));
    // Failed() follows the stored reason, so an empty reason leaves the controller looking
    // unfailed even though SetFailed threw.
    EXPECT_FALSE(controller.Failed());

    EXPECT_EQ("Protobuf error 'x'.", FailWith(controller, "x"));
    EXPECT_TRUE(controller.Failed());
    EXPECT_EQ("x", controller.ErrorText());
    controller.Reset();  // keeps the text
    EXPECT_TRUE(controller.Failed());
}

TEST(RpcCallControllerTest, UnimplementedGeneratedMethodBecomesProtocolError) {
    struct Unimplemented : RpcTest::TestService {};  // the generated base: every method fails
    Unimplemented service;
    RpcCallController controller;
    RpcTest::PingRequest request;
    RpcTest::PingResponse response;
    try {
        service.Ping(&controller, &request, &response, nullptr);
        FAIL() << "no exception";
    } catch (const RpcProtocolError& e) {
        // The generated default's own message is wrapped in the same "Protobuf error '...'." form
        // that SetFailed produces.
        EXPECT_EQ("Protobuf error 'Method Ping() not implemented.'.", std::string(e.what()));
    }
}

}  // namespace
