/*
 * Offers pictures to the logo well through load(), dropped URLs and drag events, then checks the
 * bytes kept in the Business record, the Remove button and the reported failure. The fixture
 * writes the input files, and storedSize() decodes the record again, so differing picture sizes
 * show which file got in. A refused file must leave the earlier logo as it was. The presenter puts
 * failures up as a message box, which one test reads and closes.
 */
#include "ui/views/settings/LogoWell.h"

#include "core/print/LogoImage.h"
#include "tests/ui/models/settings/LogoTesting.h"
#include "tests/support/SpecialFiles.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/views/main/DialogPresenter.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using LogoTesting::png;

class LogoWellTest : public ::testing::Test
{
protected:
    // The limit test passes `size` to make a file of a chosen length from a small picture; other
    // callers leave it at -1.
    QString write(const QString &name, const QByteArray &bytes, qint64 size = -1)
    {
        return files.write(name, bytes, size);
    }

    // Decodes as PNG only. An empty record or a logo kept in another format gives a null image,
    // whose 0 by 0 size fails the comparison.
    [[nodiscard]] QSize storedSize() const
    {
        return QImage::fromData(business->logoData(), "png").size();
    }

    LogoTesting::Files files;
    SettingsStore store;
    Business *business = store.business();
    QWidget window;
    DialogPresenter presenter {&window};
};

TEST_F(LogoWellTest, remove_is_enabled_only_with_a_logo)
{
    LogoWell well(business, &presenter, &window);
    EXPECT_FALSE(well.removeButton()->isEnabled());
    EXPECT_FALSE(well.showsImage());

    // Both sides are halved, 2400 by 1200 to 1200 by 600, so the proportions survive the
    // shrinking.
    well.load(write(u"logo.png"_qs, png(2400, 1200)));
    EXPECT_EQ(storedSize(), QSize(1200, 600)) << "stored normalised";
    EXPECT_TRUE(well.removeButton()->isEnabled());
    EXPECT_TRUE(well.showsImage());

    well.removeButton()->click();
    // Tests for null, not merely empty: removing a logo returns the record to having none.
    EXPECT_TRUE(business->logoData().isNull());
    EXPECT_FALSE(well.removeButton()->isEnabled());
    EXPECT_FALSE(well.showsImage());
}

TEST_F(LogoWellTest, undecodable_stored_data_shows_the_prompt_and_can_be_removed)
{
    // The two checks part ways here. The picture depends on whether the bytes decode, but Remove
    // depends on there being bytes, so a user can still clear data that can't be shown.
    business->setLogoData(QByteArrayLiteral("not a picture"));

    LogoWell well(business, &presenter, &window);

    EXPECT_FALSE(well.showsImage());
    EXPECT_TRUE(well.removeButton()->isEnabled());
}

TEST_F(LogoWellTest, a_failure_keeps_the_old_logo_and_shows_an_alert)
{
    window.show();
    LogoWell well(business, &presenter, &window);
    // A good logo goes in first, so that "kept" can be told apart from "empty".
    well.load(write(u"good.png"_qs, png(40, 20)));
    const QByteArray before = business->logoData();

    // The .png name doesn't help: the content is what decides.
    well.load(write(u"notes.png"_qs, QByteArrayLiteral("plain words")));

    EXPECT_EQ(business->logoData(), before);
    EXPECT_EQ(well.failure(), u"That file isn't an image Quillmoor can open.");
    auto *alert = qobject_cast<QMessageBox *>(presenter.current());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), u"Couldn't use that logo");
    EXPECT_EQ(alert->informativeText(), u"That file isn't an image Quillmoor can open.");

    // Closing the alert also clears the failure, so the well doesn't go on reporting a problem the
    // user has dismissed.
    alert->buttons().first()->click();
    EXPECT_TRUE(well.failure().isEmpty());
    EXPECT_EQ(presenter.current(), nullptr);
}

// Opening a pipe that has no writer normally blocks, so the kind of file has to be settled before
// its content is read. The stored bytes are compared after each entry, since one refusal that
// touched the record would otherwise be hidden by the next.
TEST_F(LogoWellTest, a_pipe_folder_or_socket_is_refused_at_once_as_no_image)
{
    LogoWell well(business, &presenter, &window);
    well.load(write(u"good.png"_qs, png(40, 20)));
    const QByteArray before = business->logoData();
    const SpecialFiles special;

    for (const SpecialFiles::Entry &entry : special.all()) {
        well.load(entry.path);

        EXPECT_EQ(well.failure(), u"That file isn't an image Quillmoor can open.") << entry.what;
        EXPECT_EQ(business->logoData(), before) << entry.what;
    }
}

TEST_F(LogoWellTest, size_limit_is_checked_before_reading)
{
    LogoWell well(business, &presenter, &window);

    // The limit is inclusive: a file of exactly maxInputBytes is taken and one byte more is
    // refused. The second picture is 60 wide instead of 30, so a wrongly accepted file would show
    // in storedSize().
    well.load(write(u"at.png"_qs, png(30, 20), LogoImage::maxInputBytes));
    EXPECT_EQ(storedSize(), QSize(30, 20));
    well.load(write(u"over.png"_qs, png(60, 20), LogoImage::maxInputBytes + 1));

    EXPECT_EQ(well.failure(), u"That file is over 25 MB. Choose a smaller logo.");
    EXPECT_EQ(storedSize(), QSize(30, 20));
}

TEST_F(LogoWellTest, a_drop_loads_the_first_file)
{
    LogoWell well(business, &presenter, &window);
    const QUrl first = QUrl::fromLocalFile(write(u"first.png"_qs, png(40, 20)));
    const QUrl second = QUrl::fromLocalFile(write(u"second.png"_qs, png(10, 30)));

    // An empty list is declined and leaves the record untouched.
    EXPECT_FALSE(well.dropUrls({}));
    EXPECT_TRUE(business->logoData().isNull());
    EXPECT_TRUE(well.dropUrls({first, second}));

    EXPECT_EQ(storedSize(), QSize(40, 20));
}

TEST_F(LogoWellTest, hovering_a_file_marks_the_well)
{
    LogoWell well(business, &presenter, &window);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(write(u"logo.png"_qs, png(40, 20)))});
    QMimeData text;
    text.setText(u"words"_qs);

    QDragEnterEvent textEnter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, {});
    // Sent straight to the inner widget that takes drops; sendEvent() returns after the handler
    // has run, so the mark can be read on the next line.
    QApplication::sendEvent(well.well(), &textEnter);
    EXPECT_FALSE(well.dropTargeted()) << "only files are taken";

    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(well.well(), &enter);
    // Qt offers the later move and drop events only to a widget that accepted the enter, so the
    // highlight alone wouldn't be enough.
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(well.dropTargeted());

    QDragLeaveEvent leave;
    QApplication::sendEvent(well.well(), &leave);
    EXPECT_FALSE(well.dropTargeted());
}

} // namespace
