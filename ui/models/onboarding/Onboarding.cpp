/*
 * Leads a new library through its first pages and adds or removes the sample data. Two marks in
 * the settings outlast the run: one says that onboarding is done, the other records what the
 * samples added, written once they are in and removed only after they have been deleted. finish()
 * sets the done mark last, so a failed sample step leaves onboarding open with its message. The
 * state others follow changes through setters that signal real changes only.
 */
#include "ui/models/onboarding/Onboarding.h"

#include "ui/models/onboarding/OnboardingAssistants.h"
#include "ui/models/navigation/Navigator.h"
#include "core/documents/DocumentSessionError.h"
#include "core/documents/NumberingError.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/sample/SampleData.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/TaxPresets.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSettings>

namespace {

// Follows the latest instance made and reads as null once that one is destroyed.
QPointer<Onboarding> sharedInstance;

// A failing count counts as none.
qint64 countOf(const char *entityName, Context *context)
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(entityName);
    // Callers only ask whether there are none, so one match is enough.
    request.fetchLimit = 1;
    try {
        return context->count(request);
    } catch (const StoreError &) {
        return 0;
    }
}

} // namespace

Onboarding::Onboarding(Business *business, OnboardingAssistants *assistants, Navigator *navigator,
    QSettings *settings, bool isPresented, Log log, QObject *parent)
    : QObject(parent)
    , m_business(business)
    , m_context(business->managedObjectContext())
    , m_assistants(assistants)
    , m_navigator(navigator)
    , m_settings(settings)
    , m_log(std::move(log))
    , m_isPresented(isPresented)
    , m_hasSampleData(settings->contains(sampleKey))
{
    Q_ASSERT(business && business->managedObjectContext());
    sharedInstance = this;
}

Business *Onboarding::business() const
{
    // Looked up anew on each call and stored, which is why setCountry() asks here instead of
    // reading m_business.
    m_business = Business::following(m_business, m_context);
    return m_business;
}

Onboarding::~Onboarding() = default;

Onboarding *Onboarding::shared()
{
    return sharedInstance.data();
}

bool Onboarding::isNeeded(const Business &business, const QSettings &settings)
{
    // One sign of earlier use is enough to skip onboarding: the done mark, a business name, a
    // client or a document. The store is counted last, and only if the settings and the name leave
    // the question open.
    if (settings.value(doneKey).toBool())
        return false;
    if (!business.name().isEmpty())
        return false;
    Context *context = business.managedObjectContext();
    if (!context)
        return false;
    return countOf(Client::entityName, context) == 0 && countOf(Document::entityName, context) == 0;
}

std::optional<Onboarding::Page> Onboarding::pageFromRawValue(int rawValue)
{
    // Checked against the pages first, since a cast alone would also take a number that names
    // none.
    switch (rawValue) {
    case int(Page::business):
    case int(Page::assistant):
    case int(Page::sample):
        return Page(rawValue);
    default:
        return std::nullopt;
    }
}

void Onboarding::setIsPresented(bool isPresented)
{
    if (m_isPresented == isPresented)
        return;
    // Stored before the signal, so that a slot reading the value back gets the new one.
    m_isPresented = isPresented;
    emit isPresentedChanged();
}

void Onboarding::setPage(Page page)
{
    if (m_page == page)
        return;
    m_page = page;
    emit pageChanged();
}

void Onboarding::setFailure(const std::optional<QString> &failure)
{
    if (m_failure == failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

void Onboarding::setHasSampleData(bool hasSampleData)
{
    if (m_hasSampleData == hasSampleData)
        return;
    m_hasSampleData = hasSampleData;
    emit hasSampleDataChanged();
}

void Onboarding::setCountry(const QString &code)
{
    Business *const business = this->business();
    business->setCountryCode(code);
    // A custom label stays as it is; any other gives way to the default of the new country.
    if (business->taxLabel() != TaxLabel::custom)
        business->setTaxLabel(TaxPresets::defaultLabel(code));
}

void Onboarding::next()
{
    // The sample page is the last, so nothing happens there; finish() is what ends onboarding.
    if (m_page == Page::business)
        setPage(Page::assistant);
    else if (m_page == Page::assistant)
        setPage(Page::sample);
}

void Onboarding::finish(bool addingSamples)
{
    Context *const context = m_context;
    if (!context)
        return;
    try {
        context->save();
    } catch (const StoreError &error) {
        // The autosaver writes the business page's changes later.
        if (m_log)
            m_log(QStringLiteral("Quillmoor: saving failed: %1").arg(error.message()));
    }

    if (addingSamples) {
        try {
            const SampleData::Added added = SampleData::add(context);
            // removeSampleData() works from this record alone, so it is stored as soon as the
            // samples are in.
            m_settings->setValue(sampleKey, added.encoded());
        } catch (const StoreError &error) {
            setFailure(error.message());
            return;
        } catch (const NumberingError &error) {
            setFailure(error.message());
            return;
        } catch (const DocumentSessionError &error) {
            setFailure(error.message());
            return;
        }
        setHasSampleData(true);
        if (m_navigator)
            m_navigator->setSection(SidebarSection::invoices);
    }
    // Reached only when the samples were added or not asked for.
    m_settings->setValue(doneKey, true);
    setIsPresented(false);
}

void Onboarding::removeSampleData()
{
    if (!m_settings->contains(sampleKey))
        return;
    const std::optional<SampleData::Added> added
        = SampleData::Added::decoding(m_settings->value(sampleKey).toByteArray());
    if (!added) {
        // The record stays in the settings, and the samples still count as present.
        setFailure(tr("The sample data record can't be read, so nothing was removed."));
        return;
    }
    Context *const context = m_context;
    if (!context)
        return;
    // Followers get the documents about to go, then an empty list once it is over. The guard sends
    // the second signal when the removal fails as well, so that they aren't left waiting for its
    // end.
    emit removingSampleData(added->documents);
    const auto over = qScopeGuard([this, context] {
        // Told now, while those who follow deletions can still tell why they happened.
        try {
            context->processPendingChanges();
        } catch (const StoreError &) {
        }
        emit removingSampleData({});
    });
    try {
        SampleData::remove(*added, context);
    } catch (const StoreError &error) {
        // The record is kept, so the removal can be tried again.
        setFailure(error.message());
        return;
    }
    m_settings->remove(sampleKey);
    setHasSampleData(false);
    setFailure(std::nullopt);
}

#include "moc_Onboarding.cpp"
