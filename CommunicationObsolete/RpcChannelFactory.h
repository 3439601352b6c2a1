#pragma once
// Makes client channels and, for programs that serve, servers and channels
// bound to them. Copies of a factory share one registry of servers.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "CommunicationObsolete/AsyncRpcServer.h"
#include "CommunicationObsolete/RpcClientChannel.h"

class RpcChannelFactory {
public:
    // The text is not used.
    explicit RpcChannelFactory(const std::string& unused = std::string());

    // A new stand-alone channel, not yet connected. `options` sets its reply
    // time-out and the largest reply body it takes (RpcClientChannel.h).
    std::shared_ptr<RpcClientChannel> CreateChannel(const std::string& host, const std::string& port,
                                                    bool keepalive,
                                                    const RpcChannelOptions& options = RpcChannelOptions());
    // A channel bound to `server`, or null when the server is not one of
    // this factory's.
    std::shared_ptr<RpcClientChannel> CreateChannel(const std::string& host, const std::string& port,
                                                    const std::shared_ptr<AsyncRpcServer>& server, bool keepalive,
                                                    const RpcChannelOptions& options = RpcChannelOptions());

    // `options` sets the largest request body the server takes.
    std::shared_ptr<AsyncRpcServer> CreateServer(std::shared_ptr<RpcServiceFactory> serviceFactory,
                                                 const std::string& port, bool checkDeadConnections, bool keepalive,
                                                 std::shared_ptr<RpcServerEventHandler> eventHandler,
                                                 const RpcServerOptions& options = RpcServerOptions());
    std::shared_ptr<AsyncRpcServer> CreateServer(std::shared_ptr<RpcServiceFactory> serviceFactory,
                                                 const std::string& address, const std::string& port,
                                                 bool checkDeadConnections, bool keepalive,
                                                 std::shared_ptr<RpcServerEventHandler> eventHandler,
                                                 const RpcServerOptions& options = RpcServerOptions());
    void DestroyServer(const std::shared_ptr<AsyncRpcServer>& server);

private:
    // Copies of a factory may be used from several threads at once.
    struct Registry {
        std::mutex lock;
        std::map<const AsyncRpcServer*, std::shared_ptr<AsyncRpcServer>> servers;
    };
    std::shared_ptr<Registry> servers_;
};
