#pragma once
// Who listens on a loopback port, and whether we may talk to it. Whatever the
// client sends to a loopback peer (user names and passwords among it) must
// reach a program of root or of our own user: another user's program could
// have taken the service's port. The owner of the listening socket that
// would take the connection tells.
//
// The kernel is asked for the listener of that one address and port
// (netlink socket diagnostics, the lookup it does for an arriving
// connection), so the check costs the same however many sockets the host
// has; the tables of /proc/net, which list every socket, are read only where
// the kernel refuses the question.
//
// Pure functions and system queries; any thread may call them.

#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

// True when a socket listening on `listener` (with the peer's port) takes a
// connection to `peer`: the same address, the unspecified address, or the
// IPv4 address and its IPv4-mapped IPv6 form.
bool ListenerTakes(const boost::asio::ip::address& listener, const boost::asio::ip::address& peer);

// The owner (uid) of the listening socket that takes connections to `peer`
// (an IPv6 one open to IPv4 included), as the kernel finds it: one uid, or
// none when nothing listens there. False when the kernel refuses the
// question (no netlink socket diagnostics here); `uids` is then unchanged.
bool QueryListenerUids(const boost::asio::ip::tcp::endpoint& peer, std::vector<unsigned long>* uids);

// The same from the text of /proc/net/tcp (ipv6 false) or /proc/net/tcp6
// (ipv6 true): rows in LISTEN state on `port` whose local address takes
// `address`. Rows that do not parse are skipped.
std::vector<unsigned long> FindListenerUids(const std::string& table, bool ipv6,
                                            const boost::asio::ip::address& address, unsigned short port);
// The same, read from the table of the system; none when it cannot be read
// (tcp6 is missing on a host without IPv6).
std::vector<unsigned long> ReadListenerUids(bool ipv6, const boost::asio::ip::tcp::endpoint& peer);

// The rule: RpcTransportError unless some listener was found and every one
// belongs to root (uid 0) or to `self`.
void CheckListenerUids(const std::vector<unsigned long>& uids, unsigned long self,
                       const boost::asio::ip::tcp::endpoint& peer);

// Before anything is sent to a loopback peer: the owner of the listener
// (from the kernel, or where it refuses, of every listener that /proc/net
// lists for the address and port) must pass the rule with this process's
// effective uid. Does nothing for other peers.
void CheckLoopbackListener(const boost::asio::ip::tcp::endpoint& peer);
