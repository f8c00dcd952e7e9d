/*
 * Helpers that run the event loop for a test under a time limit, so that a wait that would go on
 * for ever is reported instead.
 */
#include "TestEvents.h"

#include <vcl/Guard.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

void RunAsEvent(std::function<void()> Call) {
    // Shared with the queued call, which may still run after the deadline has ended this function.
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

bool LoopEndsByItself(const std::function<void()>& RunLoop) {
    bool ended = true;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // The timer is local, so it cannot fire once ended is gone.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ended = false;
        QCoreApplication::exit(1);
    });
    watchdog.start(5000);
    RunLoop();
    return ended;
}

void PickFromList(QComboBox* Combo, int Index) {
    Combo->showPopup();
    QAbstractItemView* view = Combo->view();
    // The list has to be on screen before a click at an item's coordinates can reach it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QRect item = view->visualRect(view->model()->index(Index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    QDeadlineTimer deadline(5000);
    while (view->isVisible() && !deadline.hasExpired())
        QTest::qWait(10);
    ASSERT_FALSE(view->isVisible());
}
