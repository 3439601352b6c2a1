#pragma once
// The fixture of the object-model tests that talk to a service: the scripted
// in-process service of the client tests on 127.0.0.1, and a client on it
// that logs to a recording logger. Requests are checked as the service
// received them, so field presence is what travelled on the wire.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Data.pb.h"
#include "Messages.pb.h"
#include "OpenBackupApi/BackupClient.h"
#include "OpenBackupApi/model/Iterator.h"
#include "OpenBackupApi/tests/ClientTestSupport.h"
#include "testsupport/RecordingLogger.h"

namespace modeltest {

class ServiceFixture : public ::testing::Test {
protected:
    ServiceFixture() : client(std::make_unique<BackupApi::BackupClient>(server.Endpoint().c_str(), 0, &logger)) {}

    clienttest::ScriptedService& Service() { return server.Service(); }
    BackupApi::RemoteCall Remote() { return client->GetRemoteCall(); }

    // The requests `method` received, in order, as their message type.
    template <class Request>
    std::vector<Request> RequestsOf(const std::string& method) {
        std::vector<Request> requests;
        for (const clienttest::ReceivedCall& call : Service().Calls()) {
            if (call.method == method) requests.push_back(call.As<Request>());
        }
        return requests;
    }
    // The only request `method` received; a test failure when there was not
    // exactly one.
    template <class Request>
    Request OnlyRequestOf(const std::string& method) {
        const std::vector<Request> requests = RequestsOf<Request>(method);
        EXPECT_EQ(1u, requests.size()) << method;
        return requests.empty() ? Request() : requests.front();
    }
    // The `id` of every request `method` received, in order.
    template <class Request>
    std::vector<int> RequestIdsOf(const std::string& method) {
        std::vector<int> ids;
        for (const Request& request : RequestsOf<Request>(method)) ids.push_back(request.id());
        return ids;
    }

    clienttest::InProcessServer server;
    testsupport::RecordingLogger logger;
    std::unique_ptr<BackupApi::BackupClient> client;
};

// A node message with every required field set.
inline BackupData::Node NodeMessage(const std::string& name, const std::string& path,
                                    const std::string& type = "Folder") {
    BackupData::Node node;
    node.set_selectionstate("NotSelected");
    node.set_name(name);
    node.set_path(path);
    node.set_type(type);
    node.set_modificationtime(0);
    node.set_size(0);
    return node;
}

// The names of the items that a non-owning iterator (a manager's own
// records) yields, in order; the iterator is deleted, its items are not.
template <class Item>
std::vector<std::string> BorrowedNames(Iterator<Item>* iterator) {
    std::unique_ptr<Iterator<Item>> owner(iterator);
    std::vector<std::string> names;
    while (owner->Next()) names.push_back(owner->Current()->GetName());
    return names;
}

// A reply whose `records` are make(id, name) of each pair, in order.
template <class Reply, class Make>
Reply RecordsReplyOf(const std::vector<std::pair<int, std::string>>& records, Make make) {
    Reply reply;
    for (const auto& record : records) *reply.add_records() = make(record.first, record.second);
    return reply;
}

// A settings reply of these pairs, in this order.
inline BackupMessages::EnumerateSettingsResponse PairsReply(
    const std::vector<std::pair<std::string, std::string>>& pairs) {
    return clienttest::WithPairs<BackupMessages::EnumerateSettingsResponse>(pairs);
}

}  // namespace modeltest
