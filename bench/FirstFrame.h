#pragma once
// The child side of the start-up benchmark: once the first frame of the
// process's windows is painted, writes the monotonic clock in nanoseconds to
// standard output and ends the process at once, so that its CPU time counts
// the start only.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

class FirstFrameReport : public QObject {
  public:
    FirstFrameReport() { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // A frame is painted widget by widget and then flushed in one go; the
        // next turn of the event loop comes after all of that.
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                _exit(0);
            });
        }
        return false;
    }

  private:
    bool painted_ = false;
};
