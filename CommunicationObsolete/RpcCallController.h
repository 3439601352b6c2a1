#pragma once
// The controller handed to every service call that the server makes. A
// service that reports failure through SetFailed does not leave a flag to be
// polled: the failure leaves the call at once as RpcProtocolError.

#include <string>

#include <google/protobuf/service.h>

class RpcCallController : public google::protobuf::RpcController {
public:
    RpcCallController();
    RpcCallController(const RpcCallController&) = delete;
    RpcCallController& operator=(const RpcCallController&) = delete;
    ~RpcCallController() override;

    void Reset() override;
    bool Failed() const override;
    std::string ErrorText() const override;
    void StartCancel() override;
    // Stores the reason and throws RpcProtocolError "Protobuf error '<reason>'.".
    void SetFailed(const std::string& reason) override;
    bool IsCanceled() const override;
    void NotifyOnCancel(google::protobuf::Closure* callback) override;

private:
    std::string failureText_;
};
