#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>

class AppLock;
class Business;
class DialogPresenter;
class FormattedField;
class PaymentTermsPicker;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QSettings;
class RecordBindings;
class SampleDataSection;
class SettingsForm;
class UpdatesSection;
struct ObjectChanges;

// The General tab: the business's defaults for new documents and time tracking, the app-wide
// switches (notifications, taskbar badge, tray timer), the sample-data section while the
// welcome's sample set is there, and the app lock while there is one. Business controls write
// the record at once; switches write the run's settings, where a missing key reads as on. The
// lock switch moves only once the lock has stored the change, so a refused or cancelled
// password leaves it where it was.
class GeneralSettings : public QWidget
{
    Q_OBJECT

public:
    // The record's context, `settings` and the presenter's window must outlive the pane. The
    // lock is the shared one as it is now; the onboarding model is read when the pane shows.
    GeneralSettings(Business *business, QSettings *settings, DialogPresenter *presenter,
        QWidget *parent = nullptr);
    ~GeneralSettings() override;

    [[nodiscard]] QComboBox *currencyPicker() const { return m_currency; }
    [[nodiscard]] QComboBox *languagePicker() const { return m_language; }
    [[nodiscard]] PaymentTermsPicker *termsPicker() const { return m_terms; }
    [[nodiscard]] FormattedField *rateField() const { return m_rate; }
    [[nodiscard]] QComboBox *roundingPicker() const { return m_rounding; }
    // The switch stored under `key`; null for another key.
    [[nodiscard]] QCheckBox *switchBox(const QString &key) const;
    [[nodiscard]] QCheckBox *lockSwitch() const { return m_lockSwitch; }
    [[nodiscard]] QComboBox *lockAfterPicker() const { return m_lockAfter; }
    [[nodiscard]] QLabel *lockFailure() const { return m_lockFailure; }
    [[nodiscard]] SampleDataSection *sampleDataSection() const { return m_sample; }
    // Null while there is no updater.
    [[nodiscard]] UpdatesSection *updatesSection() const { return m_updates; }
    // Whether the section with this header is part of the pane now.
    [[nodiscard]] bool showsSection(const QString &header) const;
    [[nodiscard]] bool showsLockAfter() const;

    // Shows the record and the settings again and decides which sections the pane has.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addNewDocuments();
    void addTimeTracking();
    void addNotifications();
    void addUpdates();
    void addSampleData(DialogPresenter *presenter);
    void addPrivacy();
    QCheckBox *addSwitch(QWidget *section, const char *key, const char *title);
    void recordChanged(const ObjectChanges &changes);
    void showSections();
    void showLock();
    QCoro::Task<> switchLock(bool on);

    Business *const m_business;
    QSettings *const m_settings;
    const QPointer<AppLock> m_lock;
    SettingsForm *const m_form;
    RecordBindings *const m_bindings;
    QComboBox *m_currency = nullptr;
    QComboBox *m_language = nullptr;
    PaymentTermsPicker *m_terms = nullptr;
    FormattedField *m_rate = nullptr;
    QComboBox *m_rounding = nullptr;
    QList<QCheckBox *> m_switches;
    QFormLayout *m_updatesForm = nullptr;
    UpdatesSection *m_updates = nullptr;
    QWidget *m_sampleSection = nullptr;
    SampleDataSection *m_sample = nullptr;
    QWidget *m_privacySection = nullptr;
    QCheckBox *m_lockSwitch = nullptr;
    QComboBox *m_lockAfter = nullptr;
    QLabel *m_lockFailure = nullptr;
    // The currency the rate field formats in.
    QString m_rateCurrency;
    // What the lock switch shows: "lockEnabled" as it was after the last attempt.
    bool m_lockOn = false;
    int64_t m_lockAfterMinutes = 5;
    bool m_switchingLock = false;
};
