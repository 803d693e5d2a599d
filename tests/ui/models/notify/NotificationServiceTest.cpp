/*
 * Tests how NotificationService turns overdue invoices into posted notifications, a stored list of
 * shown keys and a badge count. A check plans from the invoices, hands each notification to the
 * static post() hook and records keys only once they have been accepted; it refreshes the badge as
 * well. The fixture supplies the clock, calendar, settings file and poster, so results don't
 * depend on the machine. The hooks are shared by the whole process, so the fixture restores or
 * clears them after each test. The last test adds a reader that works beside the window's own
 * context.
 */
#include "ui/models/notify/NotificationService.h"

#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/store/BackgroundRead.h"
#include "core/store/Store.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"
#include "ui/models/notify/DockBadge.h"
#include "ui/models/notify/NotificationRefresh.h"
#include "ui/models/notify/NotificationSettings.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Kind = PlannedNotification::Kind;

// Noon keeps the same calendar day in Berlin and in UTC: berlinNoon(3, 10) is 11:00 UTC on 10
// March, an hour behind winter time.
QDateTime berlinNoon(int month, int day)
{
    return QDateTime(QDate(2026, month, day), QTime(12, 0), DocumentTesting::berlin()).toUTC();
}

// Tuesday 10 March 2026, noon in Berlin.
const QDateTime kServiceNow = berlinNoon(3, 10);

// Has to spell the key just as the service does, with the id in upper case and without braces,
// since the tests compare whole strings.
QString keyOf(const Document *invoice)
{
    return u"overdue-"_qs + invoice->uuid().toString(QUuid::WithoutBraces).toUpper();
}

// The service over an in-memory library, a settings file of its own and a poster that accepts,
// refuses or keeps its answers for later.
class NotificationServiceTest : public ::testing::Test
{
protected:
    enum class Poster { accepting, refusing, later };

    NotificationServiceTest()
    {
        NotificationService::post() = [this](const PlannedNotification &notification,
                                          NotificationService::Answer answer) {
            // Recorded before the answer is given, so posted lists what was offered, refused
            // notifications included.
            posted.append(notification);
            if (poster == Poster::later)
                answers.append(std::move(answer));
            else
                answer(poster == Poster::accepting);
        };
    }

    // Runs while the service and the other members still exist, so no hook is left pointing at a
    // destroyed fixture.
    ~NotificationServiceTest() override
    {
        NotificationService::post() = m_savedPoster;
        NotificationService::clicked() = {};
        NotificationService::activate() = {};
        NotificationRefresh::badge() = {};
    }

    // A sent invoice owing 100.00, due on 1 March: overdue at kServiceNow.
    Document *overdueInvoice(const QDateTime &due = berlinNoon(3, 1))
    {
        auto *invoice = store.context()->insertNew<Document>();
        invoice->setKind(DocumentKind::invoice);
        invoice->setStatus(DocumentStatus::sent);
        // Each invoice gets a number of its own. Nothing is saved here; the service reads the same
        // context and is expected to see the unsaved invoice.
        invoice->setNumber(u"INV-"_qs + QString::number(++m_numbers));
        invoice->setCurrencyCode(u"EUR"_qs);
        invoice->setCachedTotalMinorUnits(10'000);
        invoice->setDueDate(due);
        return invoice;
    }

    [[nodiscard]] QStringList shownList() const { return NotificationSettings::shown(settings); }

    [[nodiscard]] QStringList postedKeys() const
    {
        QStringList keys;
        for (const PlannedNotification &notification : posted)
            keys.append(notification.key());
        return keys;
    }

    Poster poster = Poster::accepting;
    QList<PlannedNotification> posted;
    QList<NotificationService::Answer> answers;

    // The order of these members matters: the settings file lies inside the directory, and the
    // service is given pointers to the store's context, the settings and the badge. Being last, it
    // is destroyed before them.
    QTemporaryDir directory;
    QSettings settings {directory.filePath(u"settings.ini"_qs), QSettings::IniFormat};
    DocumentStore store;
    DockBadge badge;
    NotificationService service {store.context(), &settings, &badge, [] { return kServiceNow; },
        DocumentTesting::berlinCalendar()};

private:
    // Members are initialised before the constructor body runs, so this copies the earlier poster
    // before the body replaces it.
    const NotificationService::Poster m_savedPoster = NotificationService::post();
    int m_numbers = 0;
};

TEST_F(NotificationServiceTest, records_the_keys_of_one_check_sorted_after_earlier_ones)
{
    settings.setValue(NotificationSettings::shownKey, QStringList {u"zz-earlier"_qs});
    QStringList keys;
    for (int day : {3, 1, 2})
        keys.append(keyOf(overdueInvoice(berlinNoon(3, day))));

    const QList<PlannedNotification> returned = service.check(kServiceNow);

    EXPECT_EQ(posted, returned);
    // The invoices were made for days 3, 1 and 2, so positions 1, 2, 0 are the order of the due
    // dates. The stored list is sorted by key instead, behind what it already held.
    ASSERT_EQ(postedKeys(), (QStringList {keys[1], keys[2], keys[0]}));
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(shownList(), QStringList {u"zz-earlier"_qs} + keys);
    EXPECT_EQ(service.shown().size(), 4);
}

TEST_F(NotificationServiceTest, keeps_the_newest_keys_of_a_full_list)
{
    QStringList earlier;
    // Padding to four digits keeps the names sortable. With a limit of 2000 this gives 1999 keys,
    // k0000 to k1998.
    for (int i = 0; i < NotificationSettings::shownLimit - 1; ++i)
        earlier.append(u"k"_qs + QString::number(i).rightJustified(4, u'0'));
    settings.setValue(NotificationSettings::shownKey, earlier);
    QStringList keys;
    for (int i = 0; i < 3; ++i)
        keys.append(keyOf(overdueInvoice()));
    std::sort(keys.begin(), keys.end());

    service.check(kServiceNow);

    const QStringList list = shownList();
    ASSERT_EQ(list.size(), NotificationSettings::shownLimit);
    // 1999 earlier keys and 3 new ones make 2002, two over the limit, so k0000 and k0001 go and
    // k0002 becomes the first.
    EXPECT_EQ(list.first(), u"k0002");
    EXPECT_EQ(list.mid(list.size() - 3), keys);
}

TEST_F(NotificationServiceTest, an_empty_plan_posts_and_writes_nothing_but_refreshes_the_badge)
{
    // Turns off the overdue notifications only; the badge has its own switch and still counts the
    // invoice.
    settings.setValue(NotificationSettings::overdueKey, false);
    overdueInvoice();

    EXPECT_TRUE(service.check(kServiceNow).isEmpty());
    EXPECT_TRUE(service.announce({}).isEmpty());

    EXPECT_TRUE(posted.isEmpty());
    EXPECT_FALSE(settings.contains(NotificationSettings::shownKey));
    EXPECT_EQ(badge.text(), u"1");
}

TEST_F(NotificationServiceTest, announces_known_invoices_again_without_listing_them_twice)
{
    Document *made = overdueInvoice();
    const QString key = u"made-"_qs + made->uuid().toString(QUuid::WithoutBraces).toUpper();
    // The key is already listed, yet announce() posts it: unlike a check, it doesn't filter by
    // what was shown. The list keeps its order and gains no second entry.
    settings.setValue(NotificationSettings::shownKey, QStringList {u"a"_qs, key});

    const QList<PlannedNotification> returned = service.announce({made});

    EXPECT_EQ(postedKeys(), QStringList {key});
    EXPECT_EQ(returned, posted);
    EXPECT_EQ(shownList(), (QStringList {u"a"_qs, key}));
    EXPECT_EQ(badge.text(), u"") << "announcing leaves the badge alone";
}

TEST_F(NotificationServiceTest, refused_notifications_are_offered_again_at_the_next_check)
{
    poster = Poster::refusing;
    const QString key = keyOf(overdueInvoice());

    service.check(kServiceNow);
    service.check(kServiceNow);

    // A refused key is not recorded, so the second check plans it afresh, and the setting is never
    // written.
    EXPECT_EQ(postedKeys(), (QStringList {key, key}));
    EXPECT_FALSE(settings.contains(NotificationSettings::shownKey));
}

TEST_F(NotificationServiceTest, an_accepted_summary_records_the_invoices_it_covers)
{
    QStringList keys;
    // Four invoices due together are folded into one summary, while the tests above get three
    // posted singly.
    for (int i = 0; i < 4; ++i)
        keys.append(keyOf(overdueInvoice()));
    std::sort(keys.begin(), keys.end());

    service.check(kServiceNow);

    ASSERT_EQ(posted.size(), 1);
    EXPECT_TRUE(posted.first().key().startsWith(u"overdue-summary-"));
    // The list holds the keys of the four invoices and not the summary's own; otherwise the next
    // check would take them for new.
    EXPECT_EQ(shownList(), keys);
}

TEST_F(NotificationServiceTest, more_overdue_invoices_than_the_list_holds_are_summed_up_once)
{
    // 100 over the limit of 2000. Trimming to the limit would forget 100 invoices that are still
    // overdue, and the following run would post those again.
    const qsizetype count = NotificationSettings::shownLimit + 100;
    for (qsizetype i = 0; i < count; ++i)
        overdueInvoice();

    // The half-hour run, a wake from sleep and the next day's first run.
    for (const QDateTime &now : {kServiceNow, kServiceNow.addSecs(1800),
             kServiceNow.addSecs(2000), kServiceNow.addDays(1)})
        service.check(now);

    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().title(), u"2100 invoices are overdue");
    EXPECT_EQ(shownList().size(), count) << "keys of invoices still overdue are all kept";
}

TEST_F(NotificationServiceTest, a_full_list_drops_keys_that_no_longer_qualify_first)
{
    const QString oldest = keyOf(overdueInvoice());
    Document *paid = overdueInvoice();
    const QString paidKey = keyOf(paid);
    paid->setStatus(DocumentStatus::paid);
    // Well formed, but no invoice in the store has this id, as if its invoice had been deleted.
    const QString deletedKey = u"overdue-"_qs + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QStringList list {oldest, paidKey, deletedKey};
    // Filled with keys of real overdue invoices, so the paid and the deleted key are the only ones
    // that no longer qualify.
    while (list.size() < NotificationSettings::shownLimit)
        list.append(keyOf(overdueInvoice()));
    settings.setValue(NotificationSettings::shownKey, list);
    const QString fresh[] = {keyOf(overdueInvoice()), keyOf(overdueInvoice())};

    service.check(kServiceNow);

    const QStringList shown = shownList();
    // 2000 listed and 2 fresh keys make 2002. Dropping the paid and the deleted key brings that
    // back to 2000, so the oldest key, which still qualifies, keeps its first place.
    ASSERT_EQ(shown.size(), NotificationSettings::shownLimit);
    EXPECT_EQ(shown.first(), oldest);
    EXPECT_FALSE(shown.contains(paidKey));
    EXPECT_FALSE(shown.contains(deletedKey));
    EXPECT_TRUE(shown.contains(fresh[0]) && shown.contains(fresh[1]));
}

TEST_F(NotificationServiceTest, late_answers_are_recorded_together_once_all_have_come)
{
    poster = Poster::later;
    const QString first = keyOf(overdueInvoice(berlinNoon(3, 1)));
    const QString second = keyOf(overdueInvoice(berlinNoon(3, 2)));

    service.check(kServiceNow);
    service.check(kServiceNow);
    ASSERT_EQ(postedKeys(), (QStringList {first, second})) << "waiting keys are not posted twice";
    // Only the first answer to a notification counts; the false that follows must not undo it.
    // Nothing is written yet, because the second notification is still unanswered.
    answers[0](true);
    answers[0](false);
    EXPECT_TRUE(shownList().isEmpty());
    answers[1](false);

    // The last answer completes the batch, and just the accepted key is stored. The refused one is
    // no longer waiting either, so the next check offers it again.
    EXPECT_EQ(shownList(), QStringList {first});
    service.check(kServiceNow);
    EXPECT_EQ(postedKeys(), (QStringList {first, second, second}));
}

struct BadgeRow
{
    const char *name;
    QVariant badgeSwitch; // invalid: never set
    int overdue;
    const char *expected;
};

class NotificationServiceBadge
    : public NotificationServiceTest
    , public ::testing::WithParamInterface<BadgeRow>
{ };

TEST_P(NotificationServiceBadge, shows_the_overdue_count_while_switched_on)
{
    // An invalid variant leaves the key out of the settings. Other tests here see a count without
    // ever setting it, so a missing key means switched on.
    if (GetParam().badgeSwitch.isValid())
        settings.setValue(NotificationSettings::dockBadgeKey, GetParam().badgeSwitch);
    // Present in each row, so an invoice that is merely unpaid would show up as one too many in
    // the count.
    overdueInvoice(berlinNoon(3, 20)); // not due yet
    for (int i = 0; i < GetParam().overdue; ++i)
        overdueInvoice();

    service.updateBadge(kServiceNow);

    EXPECT_EQ(badge.text(), QString::fromLatin1(GetParam().expected));
}

const BadgeRow kBadgeRows[] = {
    {"switched_off", QVariant(false), 2, ""},
    {"none_overdue", QVariant(), 0, ""},
    {"twelve", QVariant(true), 12, "12"},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, NotificationServiceBadge, ::testing::ValuesIn(kBadgeRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NotificationServiceTest, the_badge_changes_only_when_its_count_does)
{
    QSignalSpy changes(&badge, &DockBadge::textChanged);
    overdueInvoice();

    service.updateBadge(kServiceNow);
    service.updateBadge(kServiceNow);

    EXPECT_EQ(changes.count(), 1);
}

TEST_F(NotificationServiceTest, an_edit_recounts_on_the_next_turn)
{
    QSignalSpy changes(&badge, &DockBadge::textChanged);
    overdueInvoice();
    // Makes the context report the insertion now. The service leaves its recount to a posted
    // event, which sendPostedEvents() below delivers without running an event loop.
    store.context()->processPendingChanges();
    EXPECT_EQ(badge.text(), u"") << "counted only once the change has settled";

    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(badge.text(), u"1");
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(NotificationServiceTest, the_hooks_reach_the_service_only_after_it_became_the_delegate)
{
    overdueInvoice();
    // The fixture's service exists but has not taken the hooks, so this call must not reach it.
    NotificationRefresh::refreshBadge();
    EXPECT_EQ(badge.text(), u"");

    QStringList calls;
    NotificationService::activate() = [&calls] { calls.append(u"activate"_qs); };
    service.open = [&calls](std::optional<QUuid> recordID, std::optional<Kind> kind) {
        calls.append(recordID ? recordID->toString() : u"none"_qs);
        calls.append(kind ? PlannedNotification::rawValue(*kind) : u"none"_qs);
    };
    service.becomeDelegate();
    // A second call must not hook up twice: each click below is expected to activate and open just
    // once.
    service.becomeDelegate();
    // Becoming the delegate counts at once, with no check or refresh asked for.
    EXPECT_EQ(badge.text(), u"1");
    overdueInvoice();
    NotificationRefresh::refreshBadge();
    EXPECT_EQ(badge.text(), u"2");
    const QUuid record = QUuid::createUuid();
    NotificationService::clicked()(record, Kind::quoteExpiring);
    NotificationService::clicked()(std::nullopt, std::nullopt);

    // For each click the window is activated first and open runs after it. A click without record
    // or kind is still passed on.
    EXPECT_EQ(calls,
        (QStringList {u"activate"_qs, record.toString(), u"quoteExpiring"_qs, u"activate"_qs,
            u"none"_qs, u"none"_qs}));
}

TEST_F(NotificationServiceTest, the_hooks_hold_the_service_weakly)
{
    {
        NotificationService gone(store.context(), &settings, &badge, [] { return kServiceNow; },
            DocumentTesting::berlinCalendar());
        // Fails the test if a click still reaches the service after the scope has ended.
        gone.open = [](std::optional<QUuid>, std::optional<Kind>) { FAIL(); };
        gone.becomeDelegate();
    }
    // Inserted after the service is gone, so a badge of "1" would mean that the refresh hook still
    // reached it. The fixture's own service never took the hooks, and no events are processed here
    // that would make it recount.
    overdueInvoice();

    NotificationRefresh::refreshBadge();
    NotificationService::clicked()(std::nullopt, Kind::overdue);

    EXPECT_EQ(badge.text(), u"");
}

TEST(NotificationServiceFailure, a_failing_store_reads_as_nothing_due)
{
    FailingStore store;
    store.breakTable("Document");
    QTemporaryDir directory;
    QSettings settings(directory.filePath(u"settings.ini"_qs), QSettings::IniFormat);
    DockBadge badge;
    badge.setText(u"3"_qs);
    NotificationService service(store.context(), &settings, &badge,
        [] { return kServiceNow; }, DocumentTesting::berlinCalendar());

    // A failed read ends as an empty plan rather than an error, and the list of shown keys is not
    // written.
    EXPECT_TRUE(service.check(kServiceNow).isEmpty());
    EXPECT_FALSE(settings.contains(NotificationSettings::shownKey));
}

// A library on disk, its check and count read through a reader of their own.
TEST_F(NotificationServiceTest, a_check_read_beside_the_window_posts_and_counts_what_a_check_here_would)
{
    QTemporaryDir folder;
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    Store disk(DataModel::model(), Store::Location::directory(folder.path()), options);
    Context *context = disk.viewContext();
    // Same invoice as the fixture's helper makes, but in the disk library's context; the helper
    // inserts into the in-memory store.
    const auto overdue = [&](int day) {
        auto *invoice = context->insertNew<Document>();
        invoice->setKind(DocumentKind::invoice);
        invoice->setStatus(DocumentStatus::sent);
        invoice->setNumber(u"INV-"_qs + QString::number(day));
        invoice->setCurrencyCode(u"EUR"_qs);
        invoice->setCachedTotalMinorUnits(10'000);
        invoice->setDueDate(berlinNoon(3, day));
        return invoice;
    };
    QStringList keys;
    for (int day : {3, 1, 2})
        keys.append(keyOf(overdue(day)));
    // The reader sees only what is saved, so the three invoices have to be written before it
    // starts.
    context->save();
    NotificationService beside {context, &settings, &badge, [] { return kServiceNow; },
        DocumentTesting::berlinCalendar()};
    beside.setReader(BackgroundRead::readerOf(disk));

    // The start's count, and a check asked for while it is read: both land later, in order.
    beside.becomeDelegate();
    beside.checkSoon(kServiceNow);
    // checkSoon() returns before its read is done; the results land while the wait below runs the
    // event loop.
    EXPECT_TRUE(posted.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !posted.isEmpty(); }, 20'000));
    EXPECT_EQ(postedKeys(), (QStringList {keys[1], keys[2], keys[0]}));
    EXPECT_EQ(badge.text(), u"3"_qs);

    // Changed here while the reader reads: one saved invoice paid, one new, neither saved yet.
    // The reader saw neither, so the check is read here once it lands.
    Document *paid = overdue(4);
    context->save();
    beside.checkSoon(kServiceNow);
    // Paid after the check was asked for, so the saved copy that the reader gets is still overdue.
    paid->setStatus(DocumentStatus::paid);
    const QString fresh = keyOf(overdue(5));
    context->processPendingChanges();
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted.size() == 4; }, 20'000));
    // The key tells which read was used. The reader's saved data would have led to the invoice of
    // day 4, while the read made here finds it paid and posts day 5. The badge alone could not
    // show this: days 1, 2, 3, 4 and days 1, 2, 3, 5 both count 4.
    EXPECT_EQ(posted.last().key(), fresh);
    EXPECT_EQ(badge.text(), u"4"_qs);
}

} // namespace
