#include "TestEvents.h"

#include <vcl/Guard.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

void RunAsEvent(std::function<void()> Call) {
    auto done = std::make_shared<bool>(false);
    QTimer::singleShot(0, [Call, done] {
        vcl::Guarded(Call);
        *done = true;
    });
    QDeadlineTimer deadline(20000);
    while (!*done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(*done) << "the event did not finish";
}
