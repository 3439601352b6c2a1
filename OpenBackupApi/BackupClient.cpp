#include "OpenBackupApi/BackupClient.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "CommunicationObsolete/RpcChannelFactory.h"
#include "OpenBackupApi/AuthorizingStub.h"
#include "OpenBackupApi/model/ArchivingScheduleRecords.h"
#include "OpenBackupApi/model/MySqlServers.h"
#include "OpenBackupApi/model/OracleServers.h"
#include "OpenBackupApi/model/ScheduleRecords.h"
#include "OpenBackupApi/model/ScriptList.h"
#include "OpenBackupApi/model/ShareList.h"
#include "OpenBackupApi/model/VMWareServers.h"
#include "foundation/NotImplementedException.h"

namespace BackupApi {

BackupClient::BackupClient(const char* endpoint, int timeoutSeconds, ILogger* logger,
                           std::chrono::milliseconds retryPause)
    : timeout_(timeoutSeconds), retryPause_(retryPause), logger_(logger) {
    if (endpoint == nullptr) return;
    const std::string text(endpoint);
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
    if (second == std::string::npos) {
        throw std::out_of_range("BackupClient: the endpoint must have the form scheme:host:port");
    }
    host_ = text.substr(first + 1, second - first - 1);
    port_ = text.substr(text.rfind(':') + 1);
}

BackupClient::~BackupClient() {
    // The stub goes after the schedule records, before the other areas; the
    // channel, which the stub uses without owning it, goes last.
    scheduleRecords_.reset();
    delete stub_;
    stub_ = nullptr;
    archivingScheduleRecords_.reset();
    vmwareServers_.reset();
    oracleServers_.reset();
    shares_.reset();
    mySqlServers_.reset();
    scripts_.reset();
    version_.clear();
    channel_.reset();
}

RemoteCall BackupClient::GetRemoteCall() {
    if (!channel_) {
        // A service that takes the request and never answers must not hold
        // the caller past the time budget: a reply that has not come within
        // the time-out (at least a second) is a transport failure, which the
        // remote call's retry rules then handle like a lost connection. The
        // remote call narrows it for each attempt to what is left of the
        // budget; this is the bound of any call made without that.
        RpcChannelOptions options;
        options.replyTimeout = std::chrono::seconds(std::max(timeout_, 1));
        RpcChannelFactory factory;
        channel_ = factory.CreateChannel(host_, port_, true, options);
    }
    if (stub_ == nullptr) stub_ = new AuthorizingStub(channel_.get());
    return RemoteCall(stub_, timeout_, logger_, retryPause_, channel_.get());
}

void BackupClient::SetScanningOptions() {
    throw NotImplementedException("BackupApi::BackupClient::SetScanningOptions");
}

void BackupClient::CommitBackupRegister() {
    throw NotImplementedException("BackupApi::BackupClient::CommitBackupRegister");
}

void BackupClient::EmptySlot24() {}

void BackupClient::EmptySlot26() {}

}  // namespace BackupApi
