#pragma once
// The interfaces a server is built from: the server itself, the owner's event
// handler and the owner's factory of per-connection services.

#include <memory>
#include <string>

#include <google/protobuf/service.h>

class RpcClientChannel;

class RpcServer {
public:
    // The body of the server's thread; returns after Stop.
    virtual void Run() = 0;
    virtual void Stop() = 0;
    // Closes the connection whose session holds `service`.
    virtual void CloseServiceConnection(const std::shared_ptr<google::protobuf::Service>& service) = 0;
    virtual ~RpcServer();
};

// Called on the server's thread (OnConnected also on the thread that hands a
// connection over).
class RpcServerEventHandler {
public:
    virtual void OnError(const std::string& text) = 0;
    virtual void OnConnected(const std::string& peerAddress) = 0;
    virtual void OnDisconnected(const std::string& peerAddress, const std::string& reason) = 0;
    virtual ~RpcServerEventHandler();
};

class NullRpcServerEventHandler : public RpcServerEventHandler {
public:
    void OnError(const std::string&) override {}
    void OnConnected(const std::string&) override {}
    void OnDisconnected(const std::string&, const std::string&) override {}
};

// One service per connection. The reverse channel calls the peer back over
// the connection's socket.
class RpcServiceFactory {
public:
    virtual std::shared_ptr<google::protobuf::Service> CreateService(
        const std::shared_ptr<RpcClientChannel>& reverseChannel) = 0;
    virtual void ReleaseService(const std::shared_ptr<google::protobuf::Service>& service) = 0;
    virtual ~RpcServiceFactory();
};
