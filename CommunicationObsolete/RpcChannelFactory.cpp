/*
 * Makes client channels and servers, and keeps each server it creates in a registry keyed by the
 * server's address. The registry's shared_ptr keeps a server alive until DestroyServer drops it. A
 * channel bound to a server is made only for a server still in the registry. Servers are
 * constructed before the lock is taken, so a constructor that throws leaves the registry
 * unchanged, and a slow bind does not hold up other threads.
 */
#include "CommunicationObsolete/RpcChannelFactory.h"

// The text is ignored. The registry is made once here, and copies of the factory copy the
// shared_ptr, so they share it.
RpcChannelFactory::RpcChannelFactory(const std::string&) : servers_(std::make_shared<Registry>()) {}

std::shared_ptr<RpcClientChannel> RpcChannelFactory::CreateChannel(const std::string& host, const std::string& port,
                                                                   bool keepalive, const RpcChannelOptions& options) {
    return std::make_shared<RpcClientChannel>(host, port, keepalive, options);
}

std::shared_ptr<RpcClientChannel> RpcChannelFactory::CreateChannel(const std::string& host, const std::string& port,
                                                                   const std::shared_ptr<AsyncRpcServer>& server,
                                                                   bool keepalive, const RpcChannelOptions& options) {
    // A null server, one never made by this factory, or one already destroyed yields null rather
    // than a throw.
    if (!server) return nullptr;
    {
        std::lock_guard<std::mutex> guard(servers_->lock);
        if (servers_->servers.find(server.get()) == servers_->servers.end()) return nullptr;
    }
    return std::make_shared<RpcClientChannel>(host, port, server, keepalive, options);
}

std::shared_ptr<AsyncRpcServer> RpcChannelFactory::CreateServer(std::shared_ptr<RpcServiceFactory> serviceFactory,
                                                                const std::string& port, bool checkDeadConnections,
                                                                bool keepalive,
                                                                std::shared_ptr<RpcServerEventHandler> eventHandler,
                                                                const RpcServerOptions& options) {
    auto server = std::make_shared<AsyncRpcServer>(std::move(serviceFactory), port, checkDeadConnections, keepalive,
                                                   std::move(eventHandler), options);
    std::lock_guard<std::mutex> guard(servers_->lock);
    // As long as the registry holds the server, its address cannot be reused by another server, so
    // the key stays unique.
    servers_->servers[server.get()] = server;
    return server;
}

std::shared_ptr<AsyncRpcServer> RpcChannelFactory::CreateServer(std::shared_ptr<RpcServiceFactory> serviceFactory,
                                                                const std::string& address, const std::string& port,
                                                                bool checkDeadConnections, bool keepalive,
                                                                std::shared_ptr<RpcServerEventHandler> eventHandler,
                                                                const RpcServerOptions& options) {
    auto server = std::make_shared<AsyncRpcServer>(std::move(serviceFactory), address, port, checkDeadConnections,
                                                   keepalive, std::move(eventHandler), options);
    std::lock_guard<std::mutex> guard(servers_->lock);
    servers_->servers[server.get()] = server;
    return server;
}

// Drops only the registry's reference. The server is destroyed when the caller's pointer and those
// of channels bound to it are gone too. A null or unknown server is a no-op.
void RpcChannelFactory::DestroyServer(const std::shared_ptr<AsyncRpcServer>& server) {
    std::lock_guard<std::mutex> guard(servers_->lock);
    servers_->servers.erase(server.get());
}
