#pragma once
// The connections of a server as its sessions and bound channels see them:
// the event loop the sockets live on, taking a connected socket on, and
// ending a connection. AsyncRpcServer implements it; a session and a channel
// hold this interface rather than the whole server, so that neither depends
// on the server's code.
//
// Calls may come from any thread; the implementation locks its table.

#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <google/protobuf/service.h>

class RpcConnectionTable {
public:
    using Socket = boost::asio::ip::tcp::socket;

    // The event loop that runs the table's sockets.
    virtual boost::asio::io_context& GetEventLoop() = 0;
    // Takes a connected socket on: the table makes a service and a session
    // for it and serves it. Returns the service. Failures raise.
    virtual std::shared_ptr<google::protobuf::Service> AddConnection(const std::shared_ptr<Socket>& socket) = 0;
    // Ends a connection of the table (its socket is closed); sockets not in
    // the table are ignored.
    virtual void CloseConnection(const std::shared_ptr<Socket>& socket, const std::string& reason) = 0;

    virtual ~RpcConnectionTable() = default;
};
