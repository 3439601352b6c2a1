#pragma once
// What the transport asks of the system's sockets and threads beyond plain
// reads and writes.

#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

// Sets the socket's keep-alive option to `enable`; when enabling, also the
// probe times: 60 s idle before the first probe, 10 s between probes. A
// refused keep-alive option raises boost::system::system_error; refused probe
// times are only logged.
void EnableKeepalive(boost::asio::ip::tcp::socket& socket, bool enable);

// Small frames go out at once instead of waiting for the network stack to
// coalesce them. A refusal raises boost::system::system_error.
void EnableNoDelay(boost::asio::ip::tcp::socket& socket);

// 127.0.0.0/8, ::1, and 127.0.0.0/8 mapped into IPv6.
bool IsLoopbackAddress(const boost::asio::ip::address& address);

// The owners (uids) of the listening sockets that would take a connection to
// `address`:`port`, found in the text of a /proc/net/tcp (ipv6 false) or
// /proc/net/tcp6 (ipv6 true) table: rows in LISTEN state on that port whose
// local address is `address`, the unspecified address, or its IPv4-mapped
// form. Rows that do not parse are skipped.
std::vector<unsigned long> FindListenerUids(const std::string& table, bool ipv6,
                                            const boost::asio::ip::address& address, unsigned short port);

// Before anything is sent to a loopback peer: the socket listening there must
// belong to root or to this process's user, so that what we send (user names
// and passwords among it) never reaches another user's program. Raises
// RpcTransportError when it belongs to someone else or cannot be found.
// Does nothing for other peers.
void CheckLoopbackListener(const boost::asio::ip::tcp::endpoint& peer);
