#include "core/store/BackgroundRead.h"

#include "core/store/Store.h"
#include "core/store/StoreError.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFuture>
#include <QList>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Texts made on another thread, as a reader makes them.
template<typename Make>
auto madeElsewhere(Make make)
{
    decltype(make()) made;
    QThread *thread = QThread::create([&] { made = make(); });
    thread->start();
    thread->wait();
    delete thread;
    return made;
}

// A copy reads as its source in a block of its own; texts sharing a block share one copy;
// a literal, an empty and a null text stay as they are.
TEST(BackgroundReadCopies, copy_each_block_once_and_keep_what_owns_none)
{
    const QString name = madeElsewhere([] { return QStringLiteral("Müller ") + QString::number(7); });
    const QString sameName = name;
    const QString other = madeElsewhere([] { return QString::number(42); });
    const QString literal = QStringLiteral("EUR");
    const QString empty(QLatin1String(""));

    BackgroundRead::Copies copies;
    const QString nameCopy = copies.text(name);
    EXPECT_EQ(nameCopy, name);
    EXPECT_NE(nameCopy.constData(), name.constData());
    EXPECT_EQ(copies.text(sameName).constData(), nameCopy.constData()) << "shared stays shared";
    const QString otherCopy = copies.text(other);
    EXPECT_EQ(otherCopy, other);
    EXPECT_NE(otherCopy.constData(), other.constData());
    EXPECT_EQ(copies.text(literal).constData(), literal.constData());
    EXPECT_TRUE(copies.text(QString()).isNull());
    const QString emptyCopy = copies.text(empty);
    EXPECT_TRUE(emptyCopy.isEmpty());
    EXPECT_FALSE(emptyCopy.isNull());

    const QByteArray key = madeElsewhere([] { return QByteArray("\x01\x7f key", 6); });
    const QByteArray sameKey = key;
    const QByteArray keyCopy = copies.bytes(key);
    EXPECT_EQ(keyCopy, key);
    EXPECT_NE(keyCopy.constData(), key.constData());
    EXPECT_EQ(copies.bytes(sameKey).constData(), keyCopy.constData());
    EXPECT_TRUE(copies.bytes(QByteArray()).isNull());
}

// Reads run off the caller's thread, one at a time, in the order asked for; a reader that
// can't open ends its read quietly; a read asked for after the thread ended for want of work
// starts another.
TEST(BackgroundReadRun, runs_reads_one_at_a_time_in_order_and_again_after_the_thread_ended)
{
    std::mutex mutex;
    QList<int> order;
    int running = 0;
    int most = 0;
    bool onCaller = false;
    QThread *const caller = QThread::currentThread();
    const auto reader = [&](int number) -> BackgroundRead::Opener {
        return [&, number]() -> std::unique_ptr<Store> {
            {
                const std::lock_guard lock(mutex);
                most = std::max(most, ++running);
                order.append(number);
                onCaller = onCaller || QThread::currentThread() == caller;
            }
            QThread::yieldCurrentThread();
            const std::lock_guard lock(mutex);
            --running;
            throw StoreError(QStringLiteral("no library"));
        };
    };
    const auto unread = [](Context *) { ADD_FAILURE() << "read without a reader"; };

    QList<QFuture<void>> reads;
    for (int number = 1; number <= 5; ++number)
        reads.append(BackgroundRead::run(reader(number), unread));
    for (QFuture<void> &read : reads)
        read.waitForFinished();
    // Once the last is done, the thread ends: the next read starts one anew.
    QFuture<void> later = BackgroundRead::run(reader(6), unread);
    later.waitForFinished();

    EXPECT_EQ(order, (QList<int> {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(most, 1);
    EXPECT_FALSE(onCaller);
}

// What keeps the app from being still: work on the window's thread, or input.
struct Stirring
{
    const char *name;
    void (*stir)();
};

void inputArrives()
{
    QObject target;
    QEvent key(QEvent::KeyPress);
    QCoreApplication::sendEvent(&target, &key);
}

const Stirring kStirrings[] {
    {"work", &BackgroundRead::stirred},
    {"input", &inputArrives},
};

class BackgroundReadRelease : public ::testing::TestWithParam<Stirring>
{
};

// A burst of reads, drops and requests gives the free pages back once, on the reads' thread,
// and not while the app is stirred: the release would hold the heaps' locks, the window's
// thread's too, while that thread works.
TEST_P(BackgroundReadRelease, gives_a_bursts_pages_back_once_the_app_is_still)
{
    BackgroundRead::setStillTime(std::chrono::milliseconds(200));
    const int before = BackgroundRead::stillReleases();
    const auto noReader = []() -> std::unique_ptr<Store> {
        throw StoreError(QStringLiteral("no library"));
    };
    for (int i = 0; i < 10; ++i) {
        (void)BackgroundRead::run(noReader, [](Context *) {});
        BackgroundRead::releaseFreePagesSoon(std::make_shared<int>(i));
        BackgroundRead::releaseFreePagesWhenStill();
    }

    QElapsedTimer stirring;
    stirring.start();
    while (stirring.elapsed() < 1000) {
        GetParam().stir();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(BackgroundRead::stillReleases(), before) << "released while stirred";
    EXPECT_TRUE(BackgroundRead::stillReleaseWaiting());
    QElapsedTimer waited;
    waited.start();
    while (BackgroundRead::stillReleaseWaiting() && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    EXPECT_FALSE(BackgroundRead::stillReleaseWaiting());
    EXPECT_EQ(BackgroundRead::stillReleases(), before + 1);
    BackgroundRead::setStillTime(std::chrono::seconds(1));
}

INSTANTIATE_TEST_SUITE_P(Table, BackgroundReadRelease, ::testing::ValuesIn(kStirrings),
    [](const ::testing::TestParamInfo<Stirring> &info) { return std::string(info.param.name); });

} // namespace
