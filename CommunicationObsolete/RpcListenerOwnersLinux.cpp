#include "CommunicationObsolete/RpcListenerOwners.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "CommunicationObsolete/RpcSocketOptions.h"
#include "foundation/FileDescriptor.h"
#include "foundation/FileText.h"
#include "foundation/NumberScan.h"

namespace {

const char kListenState[] = "0A";

// A field of up to 8 hexadecimal digits, nothing else (kWholeHexDigits).
bool ParseHex(const std::string& text, unsigned long* value) {
    return text.size() <= 8 && ReadInteger(text, kWholeHexDigits, *value);
}

// The kernel prints each 32-bit word of an address as hexadecimal of the
// word in host byte order; its bytes in memory are the address bytes.
bool ParseAddress(const std::string& text, bool ipv6, boost::asio::ip::address* address) {
    const std::size_t words = ipv6 ? 4 : 1;
    if (text.size() != words * 8) return false;
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < words; ++i) {
        unsigned long word;
        if (!ParseHex(text.substr(i * 8, 8), &word)) return false;
        const std::uint32_t host = static_cast<std::uint32_t>(word);
        std::memcpy(bytes.data() + i * 4, &host, 4);
    }
    if (!ipv6) {
        boost::asio::ip::address_v4::bytes_type v4;
        std::copy(bytes.begin(), bytes.begin() + 4, v4.begin());
        *address = boost::asio::ip::address_v4(v4);
    } else {
        *address = boost::asio::ip::address_v6(bytes);
    }
    return true;
}

// The loopback device is interface 1 in every network namespace. A listener
// bound to it takes loopback connections as well as an unbound one.
const std::uint32_t kLoopbackInterface = 1;

enum class DiagAnswer { kFound, kNone, kRefused };

// The kernel's answer to one lookup: the owner of the listening socket it
// found, or why there is none.
DiagAnswer ParseDiagAnswer(const char* bytes, std::size_t size, unsigned short port, unsigned long* uid) {
    nlmsghdr header;
    if (size < sizeof header) return DiagAnswer::kRefused;
    std::memcpy(&header, bytes, sizeof header);
    if (header.nlmsg_len < sizeof header || header.nlmsg_len > size) return DiagAnswer::kRefused;
    if (header.nlmsg_type == NLMSG_ERROR) {
        nlmsgerr error;
        if (header.nlmsg_len < NLMSG_LENGTH(sizeof error)) return DiagAnswer::kRefused;
        std::memcpy(&error, bytes + NLMSG_HDRLEN, sizeof error);
        // ENOENT: no socket takes connections there.
        return error.error == -ENOENT ? DiagAnswer::kNone : DiagAnswer::kRefused;
    }
    if (header.nlmsg_type != SOCK_DIAG_BY_FAMILY || header.nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        return DiagAnswer::kRefused;
    }
    inet_diag_msg socket;
    std::memcpy(&socket, bytes + NLMSG_HDRLEN, sizeof socket);
    if (socket.idiag_state != TCP_LISTEN || ntohs(socket.id.idiag_sport) != port) return DiagAnswer::kNone;
    *uid = socket.idiag_uid;
    return DiagAnswer::kFound;
}

}  // namespace

bool QueryListenerUids(const boost::asio::ip::tcp::endpoint& peer, std::vector<unsigned long>* uids) {
    FileDescriptor diag(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!diag.IsValid()) return false;

    // The lookup of one socket by its address (no dump): with no remote
    // address and port it can only be a listener, the one the kernel would
    // hand a new connection to that address and port.
    struct {
        nlmsghdr header;
        inet_diag_req_v2 query;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.query.sdiag_protocol = IPPROTO_TCP;
    request.query.idiag_states = 1u << TCP_LISTEN;
    request.query.id.idiag_sport = htons(peer.port());
    request.query.id.idiag_if = kLoopbackInterface;
    request.query.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.query.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    boost::asio::ip::address address = peer.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        // Such a connection travels as IPv4.
        address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
    }
    if (address.is_v4()) {
        request.query.sdiag_family = AF_INET;
        const auto bytes = address.to_v4().to_bytes();
        std::memcpy(request.query.id.idiag_src, bytes.data(), bytes.size());
    } else {
        request.query.sdiag_family = AF_INET6;
        const auto bytes = address.to_v6().to_bytes();
        std::memcpy(request.query.id.idiag_src, bytes.data(), bytes.size());
    }
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag.Get(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof request)) {
        return false;
    }

    // The answer is one message: the socket, or an error.
    std::array<char, 4096> answer;
    ssize_t got;
    do {
        got = ::recv(diag.Get(), answer.data(), answer.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    unsigned long uid = 0;
    switch (ParseDiagAnswer(answer.data(), static_cast<std::size_t>(got), peer.port(), &uid)) {
    case DiagAnswer::kFound:
        uids->push_back(uid);
        return true;
    case DiagAnswer::kNone:
        return true;
    case DiagAnswer::kRefused:
        break;
    }
    return false;
}

std::vector<unsigned long> FindListenerUids(const std::string& table, bool ipv6,
                                            const boost::asio::ip::address& address, unsigned short port) {
    std::vector<unsigned long> uids;
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);  // column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
        if (state != kListenState) continue;
        const std::size_t colon = local.find(':');
        if (colon == std::string::npos) continue;
        unsigned long localPort;
        boost::asio::ip::address localAddress;
        if (!ParseHex(local.substr(colon + 1), &localPort) || localPort != port) continue;
        if (!ParseAddress(local.substr(0, colon), ipv6, &localAddress)) continue;
        if (!ListenerTakes(localAddress, address)) continue;
        unsigned long owner = 0;
        if (!ReadInteger(uid, kWholeDigits, owner)) continue;
        uids.push_back(owner);
    }
    return uids;
}

std::vector<unsigned long> ReadListenerUids(bool ipv6, const boost::asio::ip::tcp::endpoint& peer) {
    std::string text;
    if (!ReadWholeFile(ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp", text).Succeeded()) return {};
    return FindListenerUids(text, ipv6, peer.address(), peer.port());
}

void CheckLoopbackListener(const boost::asio::ip::tcp::endpoint& peer) {
    if (!IsLoopbackAddress(peer.address())) return;
    std::vector<unsigned long> uids;
    if (!QueryListenerUids(peer, &uids)) {
        for (bool ipv6 : {false, true}) {
            const std::vector<unsigned long> listed = ReadListenerUids(ipv6, peer);
            uids.insert(uids.end(), listed.begin(), listed.end());
        }
    }
    CheckListenerUids(uids, static_cast<unsigned long>(::geteuid()), peer);
}
