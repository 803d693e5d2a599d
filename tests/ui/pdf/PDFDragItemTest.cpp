/*
 * Checks how a drag item obtains the file it offers. The item is given a maker coroutine, runs it
 * for the first loadFile, and keeps the path for later loads and for its URLs. A maker that throws
 * makes the load fail, and its message also goes out through the failed signal.
 */
#include "ui/pdf/PDFDragItem.h"

#include "PdfTesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Files made by a maker that counts its calls.
struct CountingMaker
{
    QTemporaryDir folder;
    int made = 0;

    QCoro::Task<QString> make()
    {
        // Counted before the name is built, so the first file is made-1.pdf and a second run would
        // show in the path.
        ++made;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("made-%1.pdf").arg(made));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("%PDF-1.7\n");
        co_return path;
    }
};

} // namespace

TEST(PDFDragItem, a_file_loaded_without_a_drop_is_made_once_and_is_the_one_a_drop_gets)
{
    CountingMaker maker;
    PDFDragItem item(QStringLiteral("Invoice INV-1 - Acme"), [&maker] { return maker.make(); });

    const auto first = PdfTesting::await(item.loadFile());
    const auto second = PdfTesting::await(item.loadFile());

    ASSERT_TRUE(first.value) << first.failure.toStdString();
    EXPECT_EQ(QFileInfo(*first.value).fileName(), QStringLiteral("made-1.pdf"));
    EXPECT_EQ(second.value, first.value);
    EXPECT_EQ(item.urls(), QList<QUrl> {QUrl::fromLocalFile(*first.value)});
    EXPECT_EQ(maker.made, 1);
}

TEST(PDFDragItem, a_failing_maker_throws_from_the_load_and_says_why)
{
    PDFDragItem item(QStringLiteral("Invoice INV-1 - Acme"), []() -> QCoro::Task<QString> {
        throw std::runtime_error("The disk is full.");
        // Never reached, but it makes the lambda a coroutine: the exception is then held in the
        // task and thrown at the await, not from the call itself.
        co_return QString();
    });
    QStringList failures;
    QObject::connect(
        &item, &PDFDragItem::failed, [&failures](const QString &message) { failures.append(message); });

    const auto outcome = PdfTesting::await(item.loadFile());

    EXPECT_FALSE(outcome.value);
    EXPECT_EQ(outcome.failure, QStringLiteral("The disk is full."));
    EXPECT_EQ(failures, QStringList {QStringLiteral("The disk is full.")});
}
