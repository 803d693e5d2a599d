#include "core/store/BackgroundRead.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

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

} // namespace
