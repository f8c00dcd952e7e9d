#pragma once

// The responsiveness of a window while it works: a thread of its own posts a key press to an
// input widget every 5 ms, and the GUI thread records how long each one waited before it was
// handled. The keys go on to the widget.

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QInputDevice>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

class KeyProbe : public QObject {
public:
    static constexpr auto KeyInterval = std::chrono::milliseconds(5);

    explicit KeyProbe(QWidget* Target)
        : FTarget(Target) {
        // Made here, on the GUI thread, rather than by the first key event on the poster's.
        QInputDevice::primaryKeyboard();
        Target->installEventFilter(this);
        FPoster = std::thread([this] {
            auto next = Clock::now();
            while (!FStop) {
                {
                    std::lock_guard lock(FMutex);
                    FPosted.push_back(Clock::now());
                }
                QCoreApplication::postEvent(
                    FTarget, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
                next += KeyInterval;
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~KeyProbe() override {
        if (FPoster.joinable())
            Finish();
    }

    // Stops posting and waits until every posted key was handled.
    void Finish() {
        FStop = true;
        FPoster.join();
        for (;;) {
            {
                std::lock_guard lock(FMutex);
                if (FPosted.empty())
                    break;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        FTarget->removeEventFilter(this);
    }

    // The delay that the fraction P of the keys waited at most, in milliseconds.
    double Percentile(double P) {
        if (FDelays.empty())
            return 0;
        std::sort(FDelays.begin(), FDelays.end());
        const auto at = static_cast<std::size_t>(P * static_cast<double>(FDelays.size() - 1));
        return FDelays[at];
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == FTarget && Event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(Event)->key() == Qt::Key_A) {
            std::lock_guard lock(FMutex);
            if (!FPosted.empty()) {
                FDelays.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - FPosted.front())
                        .count());
                FPosted.pop_front();
            }
        }
        return false;
    }

private:
    using Clock = std::chrono::steady_clock;

    QWidget* FTarget;
    std::mutex FMutex;
    std::deque<Clock::time_point> FPosted;
    std::vector<double> FDelays;
    std::atomic<bool> FStop = false;
    std::thread FPoster;
};

} // namespace bench
