// Background jobs on Qt's pool: alongside each other, or one at a time in order; long ones
// on threads of their own, never holding the pool's threads; their inputs handed over in a
// way the race detector can follow; and calls back from a thread that reach a receiver only
// while it lives.

#include "core/platform/pool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace kvn;
using namespace std::chrono_literals;

class TestPool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Two jobs at once need two threads, also on a one-core machine.
        QThreadPool::globalInstance()->setMaxThreadCount(
            qMax(4, QThreadPool::globalInstance()->maxThreadCount()));
    }

    void queuedJobsRunInOrderOneAtATime() {
        // Queued from the main thread, the jobs run on the pool, never two at once, in the
        // order queued, also when one is queued while another runs.
        std::mutex mutex;
        std::vector<int> order;
        std::atomic<int> running{0}, most{0};
        std::atomic<bool> onMain{false};
        std::promise<void> allDone;
        std::function<void(int)> job = [&](int n) {
            const int now = ++running;
            most = std::max(most.load(), now);
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) onMain = true;
            QThread::msleep(5);
            {
                const std::lock_guard lock(mutex);
                order.push_back(n);
            }
            if (n == 1) Pool::queue([&] { job(9); });
            --running;
            if (n == 9) allDone.set_value();
        };
        for (int n = 0; n < 4; ++n) Pool::queue([&job, n] { job(n); });
        QVERIFY(allDone.get_future().wait_for(10s) == std::future_status::ready);
        QCOMPARE(order, (std::vector<int>{0, 1, 2, 3, 9}));
        QCOMPARE(most.load(), 1);
        QVERIFY(!onMain);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    }

    void jobsRunAlongsideEachOther() {
        // Each of two jobs waits for the other to have started: only both running at once
        // lets them finish.
        std::promise<void> firstIn, secondIn;
        std::shared_future<void> first = firstIn.get_future().share(),
                                 second = secondIn.get_future().share();
        std::atomic<int> finished{0};
        Pool::run([&] {
            firstIn.set_value();
            if (second.wait_for(10s) == std::future_status::ready) ++finished;
        });
        Pool::run([&] {
            secondIn.set_value();
            if (first.wait_for(10s) == std::future_status::ready) ++finished;
        });
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QCOMPARE(finished.load(), 2);
    }

    void longJobsLeaveThePoolToShortOnes() {
        // With one pool thread, two long jobs that wait for a short one: run on threads of
        // their own, they leave the pool's thread to it. Run on the pool they would hold it,
        // and all three would wait for good.
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        struct Shared {
            std::promise<void> shortRan;
            std::shared_future<void> ran = shortRan.get_future().share();
            std::atomic<int> longDone{0};
        };
        auto shared = std::make_shared<Shared>();  // outlives a failed test's late jobs
        for (int n = 0; n < 2; ++n)
            Pool::runLong([shared] {
                if (shared->ran.wait_for(20s) == std::future_status::ready) ++shared->longDone;
            });
        Pool::run([shared] { shared->shortRan.set_value(); });
        QVERIFY(shared->ran.wait_for(20s) == std::future_status::ready);
        QTRY_COMPARE_WITH_TIMEOUT(shared->longDone.load(), 2, 20000);
        QVERIFY(pool->waitForDone(10000));
        pool->setMaxThreadCount(threads);
    }

    void inputsReachABusyPoolThread() {
        // With one pool thread, busy when the job is queued, that thread takes the job as
        // soon as it is free, through nothing but the pool's own lock inside Qt. The job
        // reads inputs the main thread wrote just before: run under the race detector, this
        // reports a race unless the inputs also pass through a lock it can see.
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        for (int round = 0; round < 10; ++round) {
            pool->start([] { QThread::msleep(20); });
            const QStringList inputs{QStringLiteral("probe"), QString::number(round)};
            std::promise<QString> seen;
            Pool::run([inputs, &seen] { seen.set_value(inputs.join(u' ')); });
            QCOMPARE(seen.get_future().get(), QStringLiteral("probe %1").arg(round));
        }
        QVERIFY(pool->waitForDone(10000));
        pool->setMaxThreadCount(threads);
    }

    void callsBackOnlyWhileTheReceiverLives() {
        // A thread keeps calling a receiver back while the main thread runs some of the
        // calls, then clears the receiver and deletes it: the calls still queued die with
        // it, no later call is queued, and none runs on the dead object.
        auto object = std::make_unique<QObject>();
        auto target = std::make_shared<Pool::Receiver>(object.get());
        bool dead = false;  // main thread only, like the calls
        int ran = 0, ranDead = 0;
        std::atomic<int> queued{0}, refused{0};
        std::atomic<bool> stop{false};
        std::thread caller([&] {
            while (!stop) {
                if (target->call([&] { ++(dead ? ranDead : ran); }))
                    ++queued;
                else
                    ++refused;
                std::this_thread::yield();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(ran > 0, 10000);
        target->clear();
        object.reset();
        dead = true;
        QTRY_VERIFY_WITH_TIMEOUT(refused > 0, 10000);
        stop = true;
        caller.join();
        QCoreApplication::processEvents();
        QCOMPARE(ranDead, 0);
        QVERIFY(queued >= ran);
    }
};

QTEST_GUILESS_MAIN(TestPool)
#include "test_pool.moc"
