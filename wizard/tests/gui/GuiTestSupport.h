#pragma once
// Helpers of the GUI tests: a worker procedure that the test scripts step
// by step, sessions made from the service's records, and the handling of
// the modal windows a slot opens.

#include "Data.pb.h"
#include "OpenBackupApi/model/Session.h"
#include "wizard/SeedThread.h"
#include "seedload/SeedWorkerPort.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// A procedure that does what the test posts, in order, on the worker
// thread, through the port the worker hands it (so the worker's own signals,
// lock and getters are the ones under test). Copies share one script: the
// test keeps one and hands another to the worker. The procedure returns
// after Finish's step, or once the worker is going away: between steps it
// waits through the port's interruptible wait, a millisecond at a time, so
// that destroying the SeedThread ends it and nothing of the test's own has
// to stop or wait for the thread.
class ScriptedProcedure {
public:
    using Step = std::function<void(SeedWorkerPort&)>;

    ScriptedProcedure() : script_(std::make_shared<Script>()) {}

    void Post(Step step) {
        std::lock_guard<std::mutex> guard(script_->mutex);
        script_->steps.push_back(std::move(step));
    }
    // The procedure's last step: OperationFinished(succeeded), then it ends.
    void Finish(bool succeeded) {
        Post([succeeded](SeedWorkerPort& port) { port.NotifyFinished(succeeded); });
        Post(nullptr);
    }

    void operator()(SeedWorkerPort& port) const {
        for (;;) {
            Step step;
            if (!Next(step)) {
                if (!port.WaitFor(std::chrono::milliseconds(1))) return;
                continue;
            }
            if (!step) return;
            step(port);
        }
    }

private:
    struct Script {
        std::mutex mutex;
        std::deque<Step> steps;
    };

    // Takes the next posted step; false when none is waiting.
    bool Next(Step& step) const {
        std::lock_guard<std::mutex> guard(script_->mutex);
        if (script_->steps.empty()) return false;
        step = std::move(script_->steps.front());
        script_->steps.pop_front();
        return true;
    }

    std::shared_ptr<Script> script_;
};

// A session of the service's final list, made as the client makes it.
struct SessionSpec {
    int id = 1;
    std::string state = "Completed";
    std::string pluginName = "FsBackupPlugin";
    std::int64_t selectedCount = 0;
    std::int64_t selectedSize = 0;
    std::int64_t processedCount = 0;
    std::int64_t processedSize = 0;
    std::int64_t sentSize = 0;
    std::int64_t startTime = 0;
    std::int64_t finishTime = 0;
    std::int64_t errorsCount = 0;
};

inline std::shared_ptr<BackupApi::SessionInterface> MakeSession(const SessionSpec& spec) {
    BackupData::Session message;
    message.set_id(spec.id);
    message.set_sessionstate(spec.state);
    message.set_sessiontype("Backup");
    message.set_pluginname(spec.pluginName);
    message.set_issuccessfully(spec.state == "Completed");
    message.mutable_node();
    BackupData::Statistics* statistics = message.mutable_statistics();
    statistics->mutable_selected()->set_count(spec.selectedCount);
    statistics->mutable_selected()->set_size(spec.selectedSize);
    statistics->mutable_processed()->set_count(spec.processedCount);
    statistics->mutable_processed()->set_size(spec.processedSize);
    statistics->mutable_sent()->set_size(spec.sentSize);
    statistics->set_starttime(spec.startTime);
    statistics->set_finishtime(spec.finishTime);
    statistics->set_errorscount(spec.errorsCount);
    return std::make_shared<BackupApi::Session>(BackupApi::RemoteCall(nullptr, 1), message);
}

// Runs `handle` on the next modal window that opens within five seconds (a
// dialog's exec() or a message box), from inside its event loop; the
// handler closes it. Returns a flag that turns true once the handler ran.
inline std::shared_ptr<bool> HandleNextModal(std::function<void(QWidget*)> handle) {
    auto handled = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handled, handle, ticks] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            if (++*ticks >= 500) timer->deleteLater();
            return;
        }
        timer->stop();
        timer->deleteLater();
        handle(modal);
        *handled = true;
    });
    timer->start();
    return handled;
}

// Processes events until `condition` holds or five seconds have passed.
template <typename Condition>
bool WaitFor(Condition condition) {
    return QTest::qWaitFor(condition, 5000);
}
