#pragma once
// One running instance of the backup-service double: its scenario, its
// journal, and the server on 127.0.0.1 that serves the contract on a thread
// of its own. The double's program runs one per process (and its
// supervisor the next one after it ended); a test that runs the service in
// its own process (InProcessService, testsupport/seedrig) runs them in turn.
//
// The constructor listens and writes the instance's START line (so that a
// reader that sees it can connect); Stop, or the destructor, stops serving,
// wakes a call that waits, joins the thread and writes the EXIT line. One
// thread owns the object; IsExitDue may be asked from any thread.

#include "Scenario.pb.h"

#include <memory>
#include <string>
#include <thread>

class AsyncRpcServer;

namespace servicedouble {

class DoubleInstance;
class Journal;

// What the client's config.ini holds of the keys that a seed load reads or
// patches, deciphered, for an instance's START line; empty when `clientDir`
// is.
ServiceDouble::StartRecord ReadClientConfig(const std::string& clientDir);

class DoubleServer {
public:
    // Serves `scenario` as instance `number` on `port` ("0": the system's
    // choice), journalling to `journal` (which must outlive the server).
    // Failing to listen raises the server's exception.
    DoubleServer(ServiceDouble::Scenario scenario, int number, Journal& journal, const std::string& port,
                 const std::string& clientDir);
    DoubleServer(const DoubleServer&) = delete;
    DoubleServer& operator=(const DoubleServer&) = delete;
    ~DoubleServer();

    unsigned short Port() const;
    // Whether Shutdown (or the scenario) asked the instance to end by now.
    bool IsExitDue() const;
    // Stops serving and writes the EXIT line with `reason`; once.
    void Stop(const std::string& reason);

private:
    Journal& journal_;
    std::shared_ptr<DoubleInstance> instance_;
    std::unique_ptr<AsyncRpcServer> server_;
    std::thread serving_;
    bool stopped_ = false;
};

}  // namespace servicedouble
