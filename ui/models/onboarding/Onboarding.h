#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class Business;
class Context;
class Navigator;
class OnboardingAssistants;
class QSettings;

// The first-run welcome: whether a store needs it, the page it shows, finishing it with or
// without the sample set, and removing that set again from the general settings. The sample
// set is remembered under "sampleDataAdded" in the settings the app passes in, so automated
// runs never touch the user's file. Main thread only; works in the business's context.
class Onboarding final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented WRITE setIsPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(Page page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString failure READ failureText NOTIFY failureChanged)
    Q_PROPERTY(
        bool hasSampleData READ hasSampleData WRITE setHasSampleData NOTIFY hasSampleDataChanged)

public:
    enum class Page : int { business = 0, assistant = 1, sample = 2 };
    Q_ENUM(Page)

    static inline const QString doneKey = QStringLiteral("onboardingDone");
    static inline const QString sampleKey = QStringLiteral("sampleDataAdded");

    // Where failures nobody is shown go (the system log in the app).
    using Log = std::function<void(const QString &line)>;

    // `business` lives in the store's main context; `assistants` may be null. Everything
    // passed in must outlive the model. Becomes shared().
    Onboarding(Business *business, OnboardingAssistants *assistants, Navigator *navigator,
        QSettings *settings, bool isPresented, Log log, QObject *parent = nullptr);
    ~Onboarding() override;

    // The instance made last; null before the first and after it is gone.
    [[nodiscard]] static Onboarding *shared();

    // A new store: not finished before, an unnamed business (blanks count as a name), and no
    // client or document of any kind. A count that fails counts as none.
    [[nodiscard]] static bool isNeeded(const Business &business, const QSettings &settings);
    // No page for a raw value outside 0 to 2.
    [[nodiscard]] static std::optional<Page> pageFromRawValue(int rawValue);

    [[nodiscard]] bool isPresented() const { return m_isPresented; }
    [[nodiscard]] Page page() const { return m_page; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] QString failureText() const { return m_failure.value_or(QString()); }
    [[nodiscard]] bool hasSampleData() const { return m_hasSampleData; }
    // The business of the context: the one left after a sync merged the first one away.
    [[nodiscard]] Business *business() const;
    [[nodiscard]] OnboardingAssistants *assistants() const { return m_assistants; }

    void setIsPresented(bool isPresented);
    void setPage(Page page);
    void setFailure(const std::optional<QString> &failure);
    void setHasSampleData(bool hasSampleData);

    // Sets the business's country and the tax name usual there (VAT, GST, Sales Tax …); a
    // custom name the user gave stays.
    void setCountry(const QString &code);

    // The following page; stays on the last.
    void next();
    // Saves what the business page wrote (a failure only goes to the log), adds the sample set
    // when asked and records it, then closes for good. When adding fails, the message goes to
    // failure() and the welcome stays open on its page.
    void finish(bool addingSamples);
    // Takes the recorded sample set out of the store and forgets it. A record that cannot be
    // read, or a failing removal, keeps the record and sets failure().
    void removeSampleData();

signals:
    void isPresentedChanged();
    void pageChanged();
    void failureChanged();
    void hasSampleDataChanged();
    // Before removeSampleData() deletes anything, with the uuids of the sample documents; once
    // it is over (removed or not), with none. What the removal deletes is announced between
    // the two.
    void removingSampleData(const QList<QUuid> &documents);

private:
    // Looked up again once the duplicate clean-up merged it into another computer's.
    mutable Business *m_business;
    // The business's context when made: the library's main context, which stays when the sync
    // clean-up merges the business into another computer's.
    const QPointer<Context> m_context;
    OnboardingAssistants *const m_assistants; // may be null
    Navigator *const m_navigator;
    QSettings *const m_settings;
    const Log m_log;
    bool m_isPresented;
    Page m_page = Page::business;
    std::optional<QString> m_failure;
    bool m_hasSampleData;
};
