/*
 * Builds and runs one double instance. The constructor reads the client's config.ini into a START
 * record and creates the shared DoubleInstance and an AsyncRpcServer whose factory hands that
 * instance to every service. It then journals START with the pid and the bound port, and only
 * after that starts the serving thread. Stop undoes this once, whichever of Stop or the destructor
 * comes first.
 */
#include "testsupport/double/DoubleServer.h"

#include "CommunicationObsolete/AsyncRpcServer.h"
#include "config/ConfigFile.h"
#include "config/SettingKeys.h"
#include "config/SettingsStore.h"
#include "testsupport/double/DoubleService.h"
#include "testsupport/double/Journal.h"

#include <unistd.h>

#include <filesystem>

namespace servicedouble {

namespace {

const char kAddress[] = "127.0.0.1";
const char kGeneralSection[] = "General";

}  // namespace

ServiceDouble::StartRecord ReadClientConfig(const std::string& clientDir) {
    ServiceDouble::StartRecord record;
    // An empty clientDir yields a record with no fields set; a missing config.ini yields only
    // client_dir, with config_found false.
    if (clientDir.empty()) return record;
    record.set_client_dir(clientDir);
    const std::string path = (std::filesystem::path(clientDir) / "config.ini").string();
    std::error_code ignored;
    record.set_config_found(std::filesystem::is_regular_file(path, ignored));
    if (!record.config_found()) return record;
    SettingsStore store;
    ConfigFile::LoadSection(kGeneralSection, store, path);
    // Only these five keys of the General section are copied, in this order, and a key without a
    // value is left out.
    for (const char* key : {SettingKeys::SeedingMode, SettingKeys::SeedingPath, SettingKeys::Protocol,
                            SettingKeys::Server, SettingKeys::User}) {
        const SettingValue value = store.Get(key);
        if (!value.HasValue()) continue;
        ServiceDouble::Setting* setting = record.add_general();
        setting->set_name(key);
        setting->set_value(value.AsString());
    }
    return record;
}

DoubleServer::DoubleServer(ServiceDouble::Scenario scenario, int number, Journal& journal, const std::string& port,
                           const std::string& clientDir)
    : journal_(journal) {
    ServiceDouble::StartRecord start = ReadClientConfig(clientDir);
    instance_ = std::make_shared<DoubleInstance>(std::move(scenario), number, &journal);
    server_ = std::make_unique<AsyncRpcServer>(std::make_shared<DoubleServiceFactory>(instance_), kAddress, port,
                                               false, true, nullptr);
    start.set_pid(static_cast<int>(::getpid()));
    // GetPort gives the bound port, so with port "0" the record holds the port the system chose.
    start.set_port(server_->GetPort());
    // Written once the port listens: a reader that sees it can connect.
    journal_.Write(number, kJournalStart, start.ShortDebugString());
    // The thread starts last, so no call is served before the START line exists.
    serving_ = std::thread([this] { server_->Run(); });
}

DoubleServer::~DoubleServer() { Stop("stopped"); }

unsigned short DoubleServer::Port() const { return static_cast<unsigned short>(server_->GetPort()); }

bool DoubleServer::IsExitDue() const { return instance_->IsExitDue(); }

void DoubleServer::Stop(const std::string& reason) {
    // stopped_ makes a second Stop do nothing, such as the destructor's Stop after an explicit
    // one.
    if (stopped_) return;
    stopped_ = true;
    // Wakes a call that waits (a delay, a hanging Shutdown) before the
    // server's thread is stopped and joined.
    instance_->Stopping().Stop();
    server_->Stop();
    serving_.join();
    // The server is joined and destroyed before EXIT is written, so a reader that sees EXIT knows
    // that serving has ended.
    server_.reset();
    journal_.Write(instance_->Number(), kJournalExit, reason);
}

}  // namespace servicedouble
