/*
 * Puts a dialog over one EmailComposition, which holds the state that the widgets show. Edits go
 * from the widgets to the composition's setters; its change signals lead back to the show methods,
 * which bring the widgets in line. Some widgets exist only if the composition called for them at
 * construction, so the show methods test them for null. Create goes through send() to the model; a
 * press made while attachments are being made again is remembered in m_sendWhenPrepared and
 * carried out by sendIfPressed(). The shared pointer keeps the composition alive as long as the
 * sheet, even after the model has let go of it.
 */
#include "ui/views/email/EmailSheet.h"

#include "ui/views/email/AttachmentList.h"
#include "ui/views/email/MessageEditor.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/email/EmailComposition.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SettingsOpener.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/DialogPlacement.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/MoneyStyle.h"
#include "core/documents/Payments.h"
#include "core/email/EmailDraft.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/Reminder.h"
#include "core/model/ReminderLevel.h"
#include "core/values/DateText.h"
#include "core/values/Money.h"
#include "core/values/PlainText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <utility>

namespace {

// Used both as the minimum of the grid's first column and as the fixed width of each label, so the
// fields start at the same place in every row.
constexpr int labelWidth = 80;

// Button and menu texts treat "&" as a mnemonic marker.
QString escapedMnemonic(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Client names, addresses and failures end up in such labels, and QLabel would otherwise guess
// whether a text is markup.
QLabel *plainLabel(const QString &text = QString())
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *secondaryLabel(const QString &text = QString())
{
    QLabel *label = plainLabel(text);
    label->setFont(Appearance::calloutFont(label->font()));
    Appearance::setTextColor(*label, Appearance::secondaryTextColor(*label));
    label->setWordWrap(true);
    return label;
}

// Typing comes back here through the composition's change signal. Setting the same text again
// would throw the cursor to the end of the field, so equal text is left alone.
void setText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

void setChecked(QCheckBox *box, bool on)
{
    if (box->isChecked() != on)
        box->setChecked(on);
}

// The last level leaves the switch and shares the return below it, which also gives the function a
// result for a value outside the enum.
QString reminderWord(ReminderLevel level)
{
    switch (level) {
    case ReminderLevel::first:
        return EmailSheet::tr("1st reminder");
    case ReminderLevel::second:
        return EmailSheet::tr("2nd reminder");
    case ReminderLevel::final:
        break;
    }
    return EmailSheet::tr("Final notice");
}

} // namespace

// The app's name and the reason why no e-mail can be made are asked for once, here; a change while
// the sheet is open isn't noticed. Both service functions may be empty, which counts as no answer.
EmailSheet::EmailSheet(std::shared_ptr<EmailComposition> composition, DocumentsModel *model,
    Services services, QWidget *parent)
    : QDialog(parent)
    , m_composition(std::move(composition))
    , m_model(model)
    , m_services(std::move(services))
    , m_appName(m_services.emailAppName ? m_services.emailAppName() : std::nullopt)
    , m_noEmailApp(m_services.noEmailApp ? m_services.noEmailApp() : std::nullopt)
{
    Q_ASSERT(m_composition);
    DialogPlacement::centreOverParent(this);
    setObjectName(QStringLiteral("emailSheet"));
    setWindowTitle(m_composition->title());
    setAccessibleName(m_composition->title());
    // The height follows the content; the width is fixed by the parts, each as wide as the
    // space inside the margins, so that long texts wrap instead of widening the sheet.
    constexpr int margin = 20;
    // The margins take 20 on each side, so the parts are 40 narrower than the sheet.
    constexpr int inner = width - 2 * margin;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(16);
    // Ties the dialog to its size hint: it grows and shrinks as the warning line and the failure
    // row come and go, and the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_title = plainLabel(m_composition->title());
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(Appearance::headingFont(m_title->font()));
    m_title->setWordWrap(true);
    m_title->setFixedWidth(inner);
    layout->addWidget(m_title);

    auto *fields = new QWidget;
    fields->setFixedWidth(inner);
    auto *grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->setColumnMinimumWidth(0, labelWidth);
    grid->setColumnStretch(1, 1);
    layout->addWidget(fields);

    // Called before the other rows are added, because addRow() appends and these rows belong at
    // the top.
    if (m_composition->reminder()) {
        makeReminderRows(grid);
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        divider->setContentsMargins(0, 2, 0, 2);
        // rowCount() is the next free row, and the line spans both the label and the field column.
        grid->addWidget(divider, grid->rowCount(), 0, 1, 2);
    }

    // "To": the field, the recipients menu, and the warning line under them.
    auto *toBox = new QWidget;
    auto *toLines = new QVBoxLayout(toBox);
    toLines->setContentsMargins(0, 0, 0, 0);
    toLines->setSpacing(4);
    auto *toLine = new QHBoxLayout;
    toLine->setSpacing(6);
    m_to = new QLineEdit;
    m_to->setObjectName(QStringLiteral("to"));
    m_to->setAccessibleName(tr("To"));
    m_to->setPlaceholderText(tr("name@example.com"));
    toLine->addWidget(m_to, 1);
    // Without known recipients there is no menu, and m_recipients isn't set.
    if (!m_composition->recipients().isEmpty()) {
        m_recipients = new QToolButton;
        m_recipients->setObjectName(QStringLiteral("recipients"));
        m_recipients->setAccessibleName(tr("Recipients"));
        m_recipients->setToolTip(tr("Send to someone else at this client"));
        m_recipients->setIcon(
            Icons::themedOrBundled({QStringLiteral("avatar-default")}, QStringLiteral("person")));
        m_recipients->setAutoRaise(true);
        m_recipients->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(m_recipients);
        for (const EmailRecipient &recipient : m_composition->recipients()) {
            // The label goes into a menu, so an "&" in a recipient's name has to be doubled to be
            // seen.
            QAction *item = menu->addAction(escapedMnemonic(recipient.label()));
            // The recipient is captured by value and outlives the loop. The field is not set here;
            // the new address reaches it through toChanged and showTo().
            connect(item, &QAction::triggered, this,
                [this, recipient] { m_composition->choose(recipient); });
        }
        m_recipients->setMenu(menu);
        toLine->addWidget(m_recipients);
    }
    toLines->addLayout(toLine);
    m_warning = plainLabel();
    m_warning->setObjectName(QStringLiteral("warning"));
    m_warning->setFont(Appearance::calloutFont(m_warning->font()));
    m_warning->setWordWrap(true);
    toLines->addWidget(m_warning);
    addRow(grid, tr("To"), toBox);
    // textEdited leaves out changes made by setText(), so what showTo() writes isn't sent back to
    // the composition.
    connect(m_to, &QLineEdit::textEdited, m_composition.get(), &EmailComposition::setTo);

    m_subject = new QLineEdit;
    m_subject->setObjectName(QStringLiteral("subject"));
    m_subject->setAccessibleName(tr("Subject"));
    addRow(grid, tr("Subject"), m_subject);
    connect(m_subject, &QLineEdit::textEdited, m_composition.get(),
        &EmailComposition::setSubject);

    m_message = new MessageEditor;
    m_message->setFixedHeight(220);
    addRow(grid, tr("Message"), m_message);
    connect(m_message, &MessageEditor::textEdited, m_composition.get(),
        &EmailComposition::setBody);

    m_attachments = new AttachmentList(m_services.preview);
    // The label is kept because showAttachments() switches it between singular and plural.
    m_attachmentLabel = addRow(grid, tr("Attachment"), m_attachments);

    if (m_composition->reminder()) {
        m_attachInvoice = new QCheckBox(tr("Attach the invoice too"));
        m_attachInvoice->setObjectName(QStringLiteral("attachInvoice"));
        addRow(grid, QString(), m_attachInvoice);
        // toggled also fires when showSwitches() sets the box, but the value then comes from the
        // composition itself, so the setter is given what it already holds.
        connect(m_attachInvoice, &QCheckBox::toggled, m_composition.get(),
            &EmailComposition::setAttachesInvoice);
    }
    // Asked once: the box doesn't appear or go away while the sheet is open.
    if (m_composition->canMarkAsSent()) {
        m_markAsSent = new QCheckBox(tr("Mark as sent"));
        m_markAsSent->setObjectName(QStringLiteral("markAsSent"));
        addRow(grid, QString(), m_markAsSent);
        connect(m_markAsSent, &QCheckBox::toggled, m_composition.get(),
            &EmailComposition::setMarkAsSent);
    }

    // The failure, between the fields and the buttons, while there is one.
    m_failureRow = new QWidget;
    m_failureRow->setFixedWidth(inner);
    auto *failureLine = new QHBoxLayout(m_failureRow);
    failureLine->setContentsMargins(0, 0, 0, 0);
    failureLine->setSpacing(6);
    auto *failureIcon = new QLabel;
    failureIcon->setPixmap(Icons::warning(*this).pixmap(16, 16));
    failureLine->addWidget(failureIcon, 0, Qt::AlignTop);
    m_failure = plainLabel();
    m_failure->setObjectName(QStringLiteral("failure"));
    m_failure->setWordWrap(true);
    Appearance::setTextColor(*m_failure, Appearance::errorColor());
    failureLine->addWidget(m_failure, 1);
    layout->addWidget(m_failureRow);

    auto *buttons = new QHBoxLayout;
    auto *templates = new QPushButton(tr("Edit Templates…"));
    templates->setObjectName(QStringLiteral("editTemplates"));
    // Of the three buttons only Create may react to Return, so the other two give up auto-default.
    templates->setAutoDefault(false);
    templates->setEnabled(m_services.settings != nullptr);
    connect(templates, &QPushButton::clicked, this, &EmailSheet::editTemplates);
    buttons->addWidget(templates);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &EmailSheet::reject);
    buttons->addWidget(cancel);
    const QString appName = m_appName.value_or(tr("your email app"));
    // The visible text is escaped and the accessible name isn't: an app called "A & B" needs "A &&
    // B" on the button, but a screen reader would read the doubled sign.
    m_create = new QPushButton(escapedMnemonic(tr("Create Email in %1").arg(appName)));
    m_create->setObjectName(QStringLiteral("create"));
    m_create->setAccessibleName(tr("Create Email in %1").arg(appName));
    m_create->setDefault(true);
    // Enabled once the first attachments are ready (showCanSend()).
    m_create->setEnabled(false);
    connect(m_create, &QPushButton::clicked, this, &EmailSheet::send);
    buttons->addWidget(m_create);
    layout->addLayout(buttons);

    m_note = secondaryLabel(tr("The email opens in %1 for you to check and send.").arg(appName));
    m_note->setObjectName(QStringLiteral("note"));
    if (m_noEmailApp) {
        // Said before anything is typed, not only once Create is pressed.
        m_note->setText(*m_noEmailApp);
        Appearance::setTextColor(*m_note, Appearance::errorColor());
    }
    m_note->setFixedWidth(inner);
    layout->addWidget(m_note);

    // Signals report changes only, so the show methods are also called once by hand after the
    // connections are made.
    EmailComposition *observed = m_composition.get();
    connect(observed, &EmailComposition::toChanged, this, &EmailSheet::showTo);
    connect(observed, &EmailComposition::subjectChanged, this, &EmailSheet::showTexts);
    connect(observed, &EmailComposition::bodyChanged, this, &EmailSheet::showTexts);
    connect(observed, &EmailComposition::reminderChanged, this, &EmailSheet::showReminder);
    connect(observed, &EmailComposition::attachesInvoiceChanged, this, &EmailSheet::showSwitches);
    connect(observed, &EmailComposition::markAsSentChanged, this, &EmailSheet::showSwitches);
    // These signals share one signature, so a loop can connect them. The failure is among them
    // because it decides between "No PDF" and the spinner.
    for (const auto signal : {&EmailComposition::attachmentsChanged,
             &EmailComposition::isPreparingChanged, &EmailComposition::failureChanged}) {
        connect(observed, signal, this, &EmailSheet::showAttachments);
    }
    // Qt calls slots in the order of connection, so when preparing ends the new files are shown
    // first, then a waiting press is sent, and the button is updated last.
    connect(observed, &EmailComposition::isPreparingChanged, this, &EmailSheet::sendIfPressed);
    connect(observed, &EmailComposition::failureChanged, this, &EmailSheet::showFailure);
    for (const auto signal : {&EmailComposition::canSendChanged, &EmailComposition::toChanged,
             &EmailComposition::isPreparingChanged}) {
        connect(observed, signal, this, &EmailSheet::showCanSend);
    }
    showTo();
    showTexts();
    showReminder();
    showAttachments();
    showSwitches();
    showFailure();
    showCanSend();
    // The recipients field first, as in a mail app's new message.
    m_to->setFocus(Qt::OtherFocusReason);
}

EmailSheet::~EmailSheet() = default;

// Returns null for a composition of another type, so the caller must check the result. The sheet
// belongs to the parent, if there is one.
EmailSheet *EmailSheet::make(QWidget *parent, const std::shared_ptr<EmailComposing> &composition,
    DocumentsModel *model, Services services)
{
    auto email = std::dynamic_pointer_cast<EmailComposition>(composition);
    if (!email)
        return nullptr;
    return new EmailSheet(std::move(email), model, std::move(services), parent);
}

// The order of the tests decides. An invalid address is an error and comes first, and only the
// first one is named. After that, a known recipient or a typed address means there is nothing to
// say, so an empty field with a filled menu gives no warning. What remains is a hint that the
// client, or its address, is missing.
std::optional<EmailSheet::Warning> EmailSheet::warning(const EmailComposition &composition)
{
    const QStringList invalid = composition.invalidAddresses();
    if (!invalid.isEmpty())
        return Warning {tr("“%1” isn't an email address.").arg(PlainText::isolated(invalid.constFirst())), true};
    if (!composition.recipients().isEmpty() || !composition.addresses().isEmpty())
        return std::nullopt;
    const Client *client = composition.document().client();
    if (!client)
        return Warning {tr("This document has no client."), false};
    const QString name = client->displayName();
    return Warning {PlainText::leftToRightStart(name)
            + tr("%1 has no email address yet.").arg(PlainText::isolated(name)),
        false};
}

// Builds sentences out of parts: three days late after a first reminder gives "… due, 3 days
// overdue. Last reminder: 1st reminder on …." The calendar supplies both the day count and the
// time zone of the reminder's date, so the two agree on where a day begins.
QString EmailSheet::reminderSummary(const EmailComposition &composition, const QDateTime &today,
    const DayCalendar &calendar, const QLocale &locale)
{
    const Document &document = composition.document();
    QString first = tr("%1 due").arg(
        document.money(composition.reminderAmountDue()).formatted(locale));
    const int64_t days = Payments::daysOverdue(document, today, calendar);
    // Zero or negative days mean that the document isn't overdue, and the addition is left out.
    // One day has its own text because of the singular.
    if (days >= 1) {
        first += days == 1 ? tr(", %1 day overdue").arg(days)
                           : tr(", %1 days overdue").arg(days);
    }
    QStringList parts {first};
    const QList<Reminder *> reminders = document.sortedReminders();
    // Without an earlier reminder the summary ends after its first sentence.
    if (!reminders.isEmpty()) {
        const Reminder *last = reminders.constLast();
        parts.append(tr("Last reminder: %1 on %2")
                         .arg(reminderWord(last->reminderLevel()),
                             DateText::abbreviatedDate(last->date(), locale, calendar.timeZone())));
    }
    return parts.join(QStringLiteral(". ")) + QLatin1Char('.');
}

// Cancel, Escape and closing the window all arrive here. The base class goes first, as the
// dismissal may already clear the composition. The model is then told only if it still holds this
// one, so a composition that has taken its place isn't cancelled.
void EmailSheet::reject()
{
    QDialog::reject();
    // Shown by the window's presenter, the dismissal already cleared it.
    if (m_model && m_model->composition() == m_composition.get())
        m_model->cancelEmail();
}

// Creates m_levels, m_fee, m_payBy and m_summary together, so showReminder() can test m_levels
// alone for all four. It reads the document's currency once for the fee field.
QWidget *EmailSheet::makeReminderRows(QGridLayout *grid)
{
    auto *segments = new QWidget;
    segments->setObjectName(QStringLiteral("reminderLevel"));
    segments->setAccessibleName(tr("Reminder"));
    auto *segmentLine = new QHBoxLayout(segments);
    segmentLine->setContentsMargins(0, 0, 0, 0);
    segmentLine->setSpacing(0);
    m_levels = new QButtonGroup(this);
    m_levels->setExclusive(true);
    for (const ReminderLevel level : allReminderLevels) {
        auto *segment = new QPushButton(escapedMnemonic(title(level)));
        segment->setAccessibleName(title(level));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        // The raw value serves as the button's id, which lets the click handler and showReminder()
        // map between level and button without a table.
        m_levels->addButton(segment, rawValue(level));
        segmentLine->addWidget(segment);
    }
    segmentLine->addStretch(1);
    // idClicked comes from clicks and not from setChecked(), so showReminder() can select a
    // segment without setting the level again.
    connect(m_levels, &QButtonGroup::idClicked, this, [this](int raw) {
        if (const std::optional<ReminderLevel> level = reminderLevelFromRawValue(raw))
            m_composition->setReminderLevel(*level);
    });
    addRow(grid, tr("Reminder"), segments);

    auto *feeLine = new QWidget;
    auto *fee = new QHBoxLayout(feeLine);
    fee->setContentsMargins(0, 0, 0, 0);
    fee->setSpacing(8);
    m_fee = new FormattedField(
        FormattedField::money(MoneyStyle(m_composition->document().currencyCode())));
    m_fee->setObjectName(QStringLiteral("lateFee"));
    m_fee->setAccessibleName(tr("Late fee"));
    m_fee->setFixedWidth(110);
    fee->addWidget(m_fee);
    // The field's value is passed on unchanged and comes back in showReminder(), where the
    // comparison stops the round trip.
    connect(m_fee, &FormattedField::valueChanged, m_composition.get(),
        [this](qint64 value) { m_composition->setReminderFee(value); });
    QLabel *payByLabel = plainLabel(tr("Pay by"));
    Appearance::setTextColor(*payByLabel, Appearance::secondaryTextColor(*payByLabel));
    fee->addWidget(payByLabel);
    m_payBy = new QDateEdit;
    m_payBy->setObjectName(QStringLiteral("payBy"));
    m_payBy->setAccessibleName(tr("Pay by"));
    m_payBy->setCalendarPopup(true);
    m_payBy->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    fee->addWidget(m_payBy);
    fee->addStretch(1);
    // A QDate has no time, so the start of the day in the model's calendar is stored.
    // showReminder() turns it back into a day with a calendar chosen the same way; with two
    // different ones the date could shift by a day.
    connect(m_payBy, &QDateEdit::dateChanged, this, [this](QDate day) {
        const DayCalendar calendar = m_model ? m_model->calendar() : DayCalendar::system();
        m_composition->setReminderPayBy(calendar.startOfDay(day));
    });
    addRow(grid, tr("Late fee"), feeLine);

    m_summary = secondaryLabel();
    m_summary->setObjectName(QStringLiteral("summary"));
    addRow(grid, QString(), m_summary);
    return segments;
}

// Rows appear in the order of the calls. An empty label still fills the first column, which keeps
// checkboxes and the summary in line with the fields, but it gets no buddy.
QLabel *EmailSheet::addRow(QGridLayout *grid, const QString &label, QWidget *content)
{
    const int row = grid->rowCount();
    QLabel *title = plainLabel(label);
    title->setAlignment(Qt::AlignRight | Qt::AlignTop);
    title->setFixedWidth(labelWidth);
    // Level with the first line of text inside the field next to it.
    title->setContentsMargins(0, 4, 0, 0);
    if (!label.isEmpty())
        title->setBuddy(content);
    grid->addWidget(title, row, 0);
    grid->addWidget(content, row, 1);
    return title;
}

void EmailSheet::editTemplates()
{
    // The button is disabled without this service; the test covers other callers.
    if (!m_services.settings)
        return;
    // The tab is chosen before the window is opened, so that it can come up on the e-mail pane.
    // Without a navigator it opens on whichever tab is set.
    if (m_services.navigator)
        m_services.navigator->setSettingsTab(SettingsTab::email);
    m_services.settings->openSettings();
}

// Called by the Create button and by sendIfPressed(). It does nothing once the model is gone or
// holds another composition, so a late call can't send the wrong e-mail.
void EmailSheet::send()
{
    if (!m_model || m_noEmailApp || m_model->composition() != m_composition.get())
        return;
    // A press during preparation can't be sent yet. It is noted and carried out when isPreparing
    // turns false; several presses still lead to a single send.
    if (m_composition->isPreparing() && m_create->isEnabled()) {
        m_sendWhenPrepared = true;
        return;
    }
    // Asked again here, because the state may have changed between a waiting press and the end of
    // the preparation.
    if (!m_composition->canSend())
        return;
    // Runs on by itself; success clears the composition, which closes the sheet.
    QCoro::Task<bool> sending = m_model->sendEmail();
    Q_UNUSED(sending);
}

// Runs on each change of the address, so the warning follows the typing. Without a warning the
// label is hidden and the sheet gets shorter.
void EmailSheet::showTo()
{
    setText(m_to, m_composition->to());
    const std::optional<Warning> line = warning(*m_composition);
    m_warning->setVisible(line.has_value());
    if (!line)
        return;
    m_warning->setText(line->text);
    // Red is for an address that is wrong; a missing one is shown in the quiet secondary colour.
    Appearance::setTextColor(*m_warning,
        line->isError ? Appearance::errorColor() : Appearance::secondaryTextColor(*m_warning));
}

// Serves both subjectChanged and bodyChanged, so a change to one of the texts passes over the
// other as well.
void EmailSheet::showTexts()
{
    setText(m_subject, m_composition->subject());
    m_message->setText(m_composition->body());
}

void EmailSheet::showReminder()
{
    const QString title = m_composition->title();
    // The title can change along with the reminder, and the heading, window title and accessible
    // name have to change together.
    if (m_title->text() != title) {
        m_title->setText(title);
        setWindowTitle(title);
        setAccessibleName(title);
    }
    const std::optional<ReminderDetails> reminder = m_composition->reminder();
    // No reminder means no rows were made, and the widgets used below are null.
    if (!reminder || !m_levels)
        return;
    if (QAbstractButton *segment = m_levels->button(rawValue(reminder->level)))
        segment->setChecked(true);
    // Skipped for an equal fee, so a value just entered in the field isn't set a second time.
    if (m_fee->value() != reminder->fee)
        m_fee->setValue(reminder->fee);
    const DayCalendar calendar = m_model ? m_model->calendar() : DayCalendar::system();
    const QDate payBy = calendar.day(reminder->payBy);
    if (m_payBy->date() != payBy) {
        // Unlike a click on a level, setDate() emits dateChanged. Unblocked, it would write the
        // start of the day back to the composition: a pay-by time of 15:00 would become 00:00 just
        // by being shown.
        const QSignalBlocker blocker(m_payBy);
        m_payBy->setDate(payBy);
    }
    // The clock can be supplied by the services, which makes the overdue days independent of the
    // system time.
    const QDateTime now = m_services.now ? m_services.now() : QDateTime::currentDateTimeUtc();
    m_summary->setText(reminderSummary(*m_composition, now, calendar));
}

// The label counts the files, while the spinner's text goes by the reminder, since the files
// aren't known while they are being made. A failure is passed on whatever its cause, but present()
// prefers finished files, so they stay visible if a later step fails.
void EmailSheet::showAttachments()
{
    const QStringList files = m_composition->attachments();
    m_attachmentLabel->setText(files.size() > 1 ? tr("Attachments") : tr("Attachment"));
    m_attachments->present(files, m_composition->isPreparing(),
        !m_composition->failure().isEmpty(), m_composition->reminder().has_value());
}

// Either box may be missing, depending on what the composition offered when the sheet was made.
void EmailSheet::showSwitches()
{
    if (m_attachInvoice)
        setChecked(m_attachInvoice, m_composition->attachesInvoice());
    if (m_markAsSent)
        setChecked(m_markAsSent, m_composition->markAsSent());
}

// An empty text stands for no failure and hides the whole row, icon included.
void EmailSheet::showFailure()
{
    const QString failure = m_composition->failure();
    m_failureRow->setVisible(!failure.isEmpty());
    if (m_failure->text() != failure)
        m_failure->setText(failure);
}

// While preparing goes on, the first test ends the method and the flag stays set. Afterwards
// std::exchange() clears it before send() runs, so one press sends at most once and isn't repeated
// after a later preparation.
void EmailSheet::sendIfPressed()
{
    if (m_composition->isPreparing() || !std::exchange(m_sendWhenPrepared, false))
        return;
    // Failed attachments leave nothing to send; send() asks canSend() again.
    send();
}

// Takes the button's own state into account. During the first preparation it is disabled, so it
// stays so until canSend() holds. If it was enabled and a new fee starts another preparation, it
// stays enabled unless warning() finds something, and here a mere hint counts as much as an error.
void EmailSheet::showCanSend()
{
    // Attachments made again after an edit (a new fee, the invoice attached) leave the button
    // as it was: the press that ended the edit (a click takes the focus first, Return ends it
    // in the field) would otherwise meet a disabled button and be lost. Such a press waits for
    // the attachments (send()). A recipient made invalid meanwhile still disables it.
    const bool preparingAgain
        = m_composition->isPreparing() && m_create->isEnabled() && !warning(*m_composition);
    // Without an e-mail app the button stays disabled whatever the composition says.
    m_create->setEnabled(!m_noEmailApp && (m_composition->canSend() || preparingAgain));
}

#include "moc_EmailSheet.cpp"
