/*
 * Builds a settings pane section by section, then keeps it equal to three sources: a business
 * record, a settings store and an optional app lock. User changes are written at once, except for
 * the lock switch, which waits for an asynchronous answer. In the other direction, refresh() runs
 * the refreshers registered while building, reads the switches from the settings, and lets
 * showSections() and showLock() decide what is visible. Changes to the record rerun only the
 * refreshers. All sections are created up front and hidden when they don't apply, so the later
 * code can rely on their pointers.
 */
#include "ui/views/settings/GeneralSettings.h"

#include "ui/views/settings/QuietSetters.h"
#include "ui/views/settings/RecordBindings.h"
#include "ui/views/settings/SampleDataSection.h"
#include "ui/views/settings/SettingsForm.h"
#include "ui/views/settings/UpdatesSection.h"
#include "ui/views/widgets/AccessibleToggle.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Choices.h"
#include "ui/views/widgets/FormSection.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/MoneyStyle.h"
#include "ui/views/widgets/PaymentTermsPicker.h"

#include "ui/models/lock/AppLock.h"
#include "ui/models/notify/NotificationRefresh.h"
#include "ui/models/onboarding/Onboarding.h"
#include "ui/models/settings/BusinessForm.h"
#include "ui/models/settings/GeneralForm.h"
#include "ui/models/update/AppUpdates.h"
#include "ui/models/update/AppUpdating.h"

#include "core/documents/TimeMath.h"
#include "core/model/Business.h"
#include "core/store/Context.h"
#include "core/values/DocumentLanguage.h"
#include "core/values/Identity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeySequence>
#include <QLabel>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

using QuietSetters::select;
using QuietSetters::setChecked;

// The name becomes the object name and the title only the accessible name. The picker has no
// parent until addRow() puts it into a form.
QComboBox *makePicker(const char *name, const QString &title)
{
    auto *picker = new QComboBox;
    picker->setObjectName(QLatin1String(name));
    picker->setAccessibleName(title);
    return picker;
}

} // namespace

// The sections appear in the order of the add calls. refresh() comes last because it touches
// controls from nearly all of them, and the label alignment needs the rows to exist.
GeneralSettings::GeneralSettings(
    Business *business, QSettings *settings, DialogPresenter *presenter, QWidget *parent)
    : QWidget(parent)
    , m_business(business)
    , m_settings(settings)
    , m_lock(AppLock::shared())
    , m_form(new SettingsForm(this))
    , m_bindings(new RecordBindings([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("generalSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form);
    // Without a lock the members keep their defaults, off and 5 minutes, and showSections() hides
    // the privacy section.
    if (m_lock) {
        m_lockOn = m_lock->enabled();
        m_lockAfterMinutes = m_lock->lockAfter();
    }

    addNewDocuments();
    addTimeTracking();
    addNotifications();
    addUpdates();
    addSampleData(presenter);
    addPrivacy();
    m_form->alignLabels();

    if (Context *context = business->managedObjectContext())
        connect(context, &Context::objectsDidChange, this, &GeneralSettings::recordChanged);
    // The sample set can come or go while the pane is open, so its section follows the signal as
    // well as each refresh.
    if (Onboarding *onboarding = Onboarding::shared()) {
        connect(onboarding, &Onboarding::hasSampleDataChanged, this,
            &GeneralSettings::showSections);
    }
    refresh();
}

GeneralSettings::~GeneralSettings() = default;

void GeneralSettings::addNewDocuments()
{
    QFormLayout *section = m_form->addSection(tr("New documents"));
    m_currency = makePicker("currency", tr("Currency"));
    // The code is kept as item data, and both the handler and the refresher work with it, so the
    // visible text can change freely. A currency named Euro with code EUR reads "Euro (EUR)".
    for (const Currency &currency : Choices::currencies())
        m_currency->addItem(QStringLiteral("%1 (%2)").arg(currency.name, currency.code), currency.code);
    // Long currency names must not widen the pane.
    m_currency->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_currency->setMinimumContentsLength(24);
    section->addRow(tr("Currency"), m_currency);
    // QComboBox::activated fires only for a choice the user makes, so selecting an item from code
    // doesn't write the record. The refresh brings the rate field to the new currency.
    connect(m_currency, &QComboBox::activated, this, [this](int index) {
        m_business->setCurrencyCode(m_currency->itemData(index).toString());
        refresh();
    });
    m_bindings->addRefresher([this] { select(m_currency, m_business->currencyCode()); });

    // Each language by its own name: the document is written in it, whatever the interface's.
    m_language = makePicker("documentLanguage", tr("Document language"));
    for (const DocumentLanguage language : allDocumentLanguages)
        m_language->addItem(nativeName(language), rawValue(language));
    section->addRow(tr("Document language"), m_language);
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        m_business->setLanguageCode(m_language->itemData(index).toString());
        refresh();
    });
    m_bindings->addRefresher([this] { select(m_language, m_business->languageCode()); });

    m_terms = new PaymentTermsPicker(tr("Payment terms"), m_business->paymentTermsDays(), std::nullopt);
    m_terms->setObjectName(QStringLiteral("paymentTerms"));
    section->addRow(tr("Payment terms"), m_terms);
    connect(m_terms, &PaymentTermsPicker::daysChanged, this, [this](int days) {
        m_business->setPaymentTermsDays(qint16(days));
    });
    // setDays() from code would otherwise reach the handler above and write the record again, so
    // the signal is blocked, and equal values are skipped.
    m_bindings->addRefresher([this] {
        if (m_terms->days() != m_business->paymentTermsDays()) {
            const QSignalBlocker blocker(m_terms);
            m_terms->setDays(m_business->paymentTermsDays());
        }
    });
    m_form->addFooter(tr("Each client can have their own currency, language and payment terms."));
}

void GeneralSettings::addTimeTracking()
{
    // The rate's currency is remembered beside the field, so that the refresher can tell when the
    // format has to be replaced.
    QFormLayout *section = m_form->addSection(tr("Time tracking"));
    m_rateCurrency = m_business->currencyCode();
    m_rate = new FormattedField(FormattedField::money(MoneyStyle(m_rateCurrency)));
    m_rate->setObjectName(QStringLiteral("hourlyRate"));
    m_rate->setAccessibleName(tr("Hourly rate"));
    section->addRow(tr("Hourly rate"), m_rate);
    // The value is in minor units: 75.00 in a currency with two decimals is stored as 7500.
    connect(m_rate, &FormattedField::valueChanged, this,
        [this](qint64 value) { m_business->setHourlyRateMinorUnits(value); });
    m_bindings->addRefresher([this] {
        // The rate is read and written in the business's currency of the moment.
        if (m_rateCurrency != m_business->currencyCode()) {
            // The format is replaced before the value is set, so the amount is shown in the new
            // currency's style. The stored number isn't converted.
            m_rateCurrency = m_business->currencyCode();
            m_rate->setFormat(FormattedField::money(MoneyStyle(m_rateCurrency)));
        }
        // Showing the stored rate must not count as an edit, which would write the record from
        // within its own refresh.
        const QSignalBlocker blocker(m_rate);
        m_rate->setValue(m_business->hourlyRateMinorUnits());
    });

    m_rounding = makePicker("timeRounding", tr("Round each entry up to"));
    // The minutes are stored as int, the type the refresher passes to select(), and are narrowed
    // to 16 bits again when written to the record.
    for (const int16_t minutes : TimeMath::roundingChoices)
        m_rounding->addItem(GeneralForm::roundingTitle(minutes), int(minutes));
    section->addRow(tr("Round each entry up to"), m_rounding);
    connect(m_rounding, &QComboBox::activated, this, [this](int index) {
        m_business->setTimeRoundingMinutes(qint16(m_rounding->itemData(index).toInt()));
    });
    m_bindings->addRefresher(
        [this] { select(m_rounding, int(m_business->timeRoundingMinutes())); });

    for (const GeneralForm::Switch &entry : GeneralForm::timerSwitches) {
        section->addRow(addSwitch(SettingsForm::sectionOf(section), entry.key, entry.title));
        // The note goes directly under the switch it explains. The tray is looked for once, while
        // the pane is built, so the note doesn't come or go later.
        if (QLatin1String(entry.key) == QLatin1String(TimerSettings::showsMenuBarTimerKey)
            && !TimerSettings::hasTray()) {
            auto *note = new QLabel(tr("Your desktop has no system tray, so the running timer "
                                       "shows in the sidebar until a tray starts."),
                SettingsForm::sectionOf(section));
            note->setObjectName(QStringLiteral("noTrayNote"));
            note->setTextFormat(Qt::PlainText);
            note->setWordWrap(true);
            note->setFont(Appearance::calloutFont(note->font()));
            Appearance::setTextColor(*note, Appearance::secondaryTextColor(*note));
            section->addRow(note);
        }
    }
    m_form->addFooter(tr("Clients can have their own hourly rate. Rounding applies when time goes "
                         "on an invoice."));
}

void GeneralSettings::addNotifications()
{
    QFormLayout *section = m_form->addSection(tr("Notify me when"));
    // These switches behave like the timer ones: the table supplies key and title, and addSwitch()
    // does the storing.
    for (const GeneralForm::Switch &entry : GeneralForm::notificationSwitches)
        section->addRow(addSwitch(SettingsForm::sectionOf(section), entry.key, entry.title));
    m_form->addFooter(tr("Each notification comes once. You can change how they are shown in your "
                         "system settings."));
}

// One key serves as settings key and object name. refresh() and switchBox() find the setting of a
// box through that name, so giving a box another one would cut it off from its stored value.
QCheckBox *GeneralSettings::addSwitch(QWidget *section, const char *key, const char *title)
{
    // The title is a variable, so tr() only looks it up here; the text has to be marked for
    // translation where it is defined.
    auto *box = new QCheckBox(tr(title), section);
    const QString name = QLatin1String(key);
    box->setObjectName(name);
    box->setAccessibleName(box->text());
    // QCheckBox::toggled also fires for a plain setChecked() from code. Such a call would run this
    // handler and write the setting, which is why refresh() uses the quiet setter instead.
    connect(box, &QCheckBox::toggled, this, [this, name](bool on) {
        m_settings->setValue(name, on);
        // Only a change the user made refreshes the badge, never the pane's first showing.
        if (name == QLatin1String(GeneralForm::badgeKey))
            NotificationRefresh::refreshBadge();
        if (name == QLatin1String(TimerSettings::showsMenuBarTimerKey))
            TimerSettings::notifyChanged();
    });
    m_switches.append(box);
    return box;
}

void GeneralSettings::addUpdates()
{
    // The section starts without a row. showSections() adds one when there is an updater and hides
    // the whole section otherwise.
    m_updatesForm = m_form->addSection(tr("Updates"));
}

void GeneralSettings::addSampleData(DialogPresenter *presenter)
{
    // The section is built whether or not there is sample data; its widget is kept so that
    // showSections() can hide it.
    QFormLayout *section = m_form->addSection(tr("Sample data"));
    m_sampleSection = SettingsForm::sectionOf(section);
    m_sample = new SampleDataSection(Onboarding::shared(), presenter);
    section->addRow(m_sample);
}

void GeneralSettings::addPrivacy()
{
    QFormLayout *section = m_form->addSection(tr("Privacy"));
    m_privacySection = SettingsForm::sectionOf(section);
    m_lockSwitch = new QCheckBox(tr("Lock with your login password"));
    m_lockSwitch->setObjectName(QStringLiteral("lockEnabled"));
    m_lockSwitch->setAccessibleName(m_lockSwitch->text());
    section->addRow(m_lockSwitch);
    // The box must not move by itself: it shows what the lock stored once it has answered.
    connect(m_lockSwitch, &QCheckBox::clicked, this, [this](bool wanted) {
        // By now the click has flipped the box. With the lock off, a click gives wanted = true,
        // the box goes back to off, and it turns on only after switchLock() has read the stored
        // state. Setting it back doesn't emit clicked, so the handler isn't entered twice.
        setChecked(m_lockSwitch, m_lockOn);
        switchLock(wanted);
    });
    AccessibleToggle::follow(m_lockSwitch);

    m_lockAfter = makePicker("lockAfter", tr("Lock after"));
    for (const int minutes : AppLock::afterChoices())
        m_lockAfter->addItem(GeneralForm::lockAfterTitle(minutes), minutes);
    section->addRow(tr("Lock after"), m_lockAfter);
    // The member is updated along with the lock because showLock() selects from the member, not
    // from the lock.
    connect(m_lockAfter, &QComboBox::activated, this, [this](int index) {
        m_lockAfterMinutes = m_lockAfter->itemData(index).toInt();
        if (m_lock)
            m_lock->setLockAfter(m_lockAfterMinutes);
    });

    m_lockFailure = new QLabel;
    m_lockFailure->setObjectName(QStringLiteral("lockFailure"));
    m_lockFailure->setTextFormat(Qt::PlainText);
    m_lockFailure->setWordWrap(true);
    Appearance::setTextColor(*m_lockFailure, Appearance::errorColor());
    section->addRow(m_lockFailure);
    // A failure can be set or cleared outside switchLock(), so its row follows the lock's own
    // signal too.
    if (m_lock)
        connect(m_lock, &AppLock::failureChanged, this, &GeneralSettings::showLock);

    // The shortcut is written out in the platform's own notation for the footer, which is made
    // once and not refreshed.
    const QString shortcut
        = QKeySequence(Qt::CTRL | Qt::META | Qt::Key_L).toString(QKeySequence::NativeText);
    m_form->addFooter(tr("Also locks when your computer sleeps or its screen locks, and with "
                         "Go › Lock %1 (%2).")
                          .arg(Identity::productName(), shortcut));
}

QCheckBox *GeneralSettings::switchBox(const QString &key) const
{
    for (QCheckBox *box : m_switches) {
        if (box->objectName() == key)
            return box;
    }
    return nullptr;
}

// The header is compared with the translated text on screen. isHidden() reports the section's own
// state, so the answer holds even before the pane has been shown, when isVisible() would be false
// throughout.
bool GeneralSettings::showsSection(const QString &header) const
{
    for (const FormSection *section : m_form->findChildren<FormSection *>()) {
        if (section->header()->text() == header)
            return !section->isHidden();
    }
    return false;
}

// The picker's parent is the section widget, and the row's visibility belongs to that widget's
// form layout.
bool GeneralSettings::showsLockAfter() const
{
    auto *form = qobject_cast<QFormLayout *>(m_lockAfter->parentWidget()->layout());
    return form && form->isRowVisible(m_lockAfter);
}

// The full pass, for the record and everything outside it. The switches aren't among the bindings,
// so they are read here, each by its object name.
void GeneralSettings::refresh()
{
    m_bindings->refresh();
    for (QCheckBox *box : m_switches)
        setChecked(box, GeneralForm::isOn(*m_settings, box->objectName()));
    showSections();
    showLock();
}

void GeneralSettings::showEvent(QShowEvent *event)
{
    // Settings written elsewhere and the process-wide objects are read again on every showing.
    refresh();
    QWidget::showEvent(event);
}

// Only the record's controls are refreshed: the context reports nothing about settings or the
// lock. Changes that don't touch this business are ignored.
void GeneralSettings::recordChanged(const ObjectChanges &changes)
{
    if (BusinessForm::touches(changes, m_business))
        m_bindings->refresh();
}

void GeneralSettings::showSections()
{
    // The section is made for the updater in the slot, and again when the slot changes.
    AppUpdating *const updates = AppUpdates::shared();
    // Compares the updater on show with the current one; with neither, null equals null and
    // nothing happens. removeRow() deletes the old section, so m_updates must be assigned right
    // after it, before anything reads the pointer.
    if ((m_updates ? m_updates->updates() : nullptr) != updates) {
        if (m_updates)
            m_updatesForm->removeRow(m_updates);
        m_updates = updates ? new UpdatesSection(updates) : nullptr;
        if (m_updates)
            m_updatesForm->addRow(m_updates);
    }
    // Hidden equal to "has updates" means the state is wrong: a hidden section with an updater
    // gives true == true and is shown. The two checks below work the same way, and a section
    // already in the right state isn't touched.
    if (QWidget *section = SettingsForm::sectionOf(m_updatesForm);
        section->isHidden() == bool(m_updates))
        section->setHidden(!m_updates);

    const Onboarding *onboarding = Onboarding::shared();
    const bool showsSample = onboarding && onboarding->hasSampleData();
    if (m_sampleSection->isHidden() == showsSample)
        m_sampleSection->setHidden(!showsSample);
    // The pane keeps the lock it found when it was built. If another one has become the shared
    // lock, the controls would act on the old one, so the section is hidden.
    const bool showsPrivacy = m_lock && AppLock::shared() == m_lock;
    if (m_privacySection->isHidden() == showsPrivacy)
        m_privacySection->setHidden(!showsPrivacy);
}

// Shows the members, not a fresh reading of the lock, so during a switch the box keeps its former
// state and is disabled. The delay row exists for the user only while the lock is on, and the
// failure row only while there is a text.
void GeneralSettings::showLock()
{
    setChecked(m_lockSwitch, m_lockOn);
    m_lockSwitch->setEnabled(!m_switchingLock);
    auto *form = qobject_cast<QFormLayout *>(m_lockAfter->parentWidget()->layout());
    if (form && form->isRowVisible(m_lockAfter) != m_lockOn)
        form->setRowVisible(m_lockAfter, m_lockOn);
    select(m_lockAfter, int(m_lockAfterMinutes));
    const QString failure = m_lock ? m_lock->failure() : QString();
    if (m_lockFailure->text() != failure)
        m_lockFailure->setText(failure);
    if (form && form->isRowVisible(m_lockFailure) == failure.isEmpty())
        form->setRowVisible(m_lockFailure, !failure.isEmpty());
}

// A second call during a switch returns at once, so one request runs at a time. The callers don't
// wait for the task; the result reaches the user through showLock().
QCoro::Task<> GeneralSettings::switchLock(bool on)
{
    if (!m_lock || m_switchingLock)
        co_return;
    // The pane or the lock may be destroyed while the password is awaited. Both pointers are
    // locals of the coroutine, so they can still be checked after it resumes, when a member of a
    // destroyed pane could not be read.
    const QPointer<GeneralSettings> self(this);
    const QPointer<AppLock> lock = m_lock;
    // Set before showLock(), which disables the switch because of it.
    m_switchingLock = true;
    showLock();
    (void)co_await lock->setEnabled(on);
    if (!self)
        co_return;
    // Members may be used again from here, since the pane is known to exist. If the lock is gone,
    // m_lockOn keeps its last value.
    m_switchingLock = false;
    // Whatever the outcome, the switch shows what is stored now.
    if (lock)
        m_lockOn = lock->enabled();
    showLock();
}

#include "moc_GeneralSettings.cpp"
