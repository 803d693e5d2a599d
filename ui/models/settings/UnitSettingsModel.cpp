/*
 * Keeps the Units pane's list of custom units, the pending deletion question and the visibility of
 * built-in units. A deletion enters through requestDelete, which either deletes at once or parks
 * the unit in m_unitToDelete; deleteConfirmation turns the parked unit into an alert that leads to
 * confirmDelete or clears it. Store errors caught while adding or deleting end in m_failure, which
 * failureAlert shows.
 */
#include "ui/models/settings/UnitSettingsModel.h"

#include "ui/models/settings/LiveRecords.h"
#include "ui/models/settings/PaneFailure.h"

#include "core/model/Business.h"
#include "core/model/CustomUnit.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/PlainText.h"
#include "core/values/UnitLibrary.h"

UnitSettingsModel::UnitSettingsModel(Business *business, QObject *parent)
    : QObject(parent)
    , m_business(business)
    , m_units(new LiveRecords(business->managedObjectContext(), customRequest(), this))
{
    connect(m_units, &LiveRecords::recordsChanged, this, [this] {
        // A unit deleted elsewhere (undo, sync) takes its question with it.
        if (m_unitToDelete && !m_units->records().contains(m_unitToDelete))
            setUnitToDelete(nullptr);
        // Emitted last, so that a slot reading unitToDelete no longer finds a unit that has left
        // the list.
        emit unitsChanged();
    });
    connect(m_units, &LiveRecords::failed, this, &UnitSettingsModel::setFailure);
}

UnitSettingsModel::~UnitSettingsModel() = default;

FetchRequest UnitSettingsModel::customRequest()
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(CustomUnit::entityName);
    request.sortDescriptors = {SortDescriptor {QStringLiteral("sortIndex"), true}};
    return request;
}

bool UnitSettingsModel::showsCodeWarning(QStringView code)
{
    // An empty code is let through first because a new unit starts without one; "C62" gives no
    // warning either, while "ABCD" does.
    return !code.isEmpty() && !UnitLibrary::isValidCode(code);
}

QList<CustomUnit *> UnitSettingsModel::units() const
{
    return m_units->recordsAs<CustomUnit>();
}

bool UnitSettingsModel::isVisible(const QString &builtInID) const
{
    return !m_business->hiddenUnitIDs().contains(builtInID);
}

void UnitSettingsModel::setVisible(const QString &builtInID, bool visible)
{
    // The business stores the hidden IDs, not the visible ones, so an ID missing from the set
    // counts as visible. This edits a copy, which takes effect only when the whole set is written
    // back.
    QSet<QString> hidden = m_business->hiddenUnitIDs();
    if (visible)
        hidden.remove(builtInID);
    else
        hidden.insert(builtInID);
    m_business->setHiddenUnitIDs(hidden);
}

void UnitSettingsModel::setUnitToDelete(CustomUnit *unit)
{
    if (m_unitToDelete == unit)
        return;
    m_unitToDelete = unit;
    emit unitToDeleteChanged();
}

QString UnitSettingsModel::deleteTitle() const
{
    QString name;
    // The plural is preferred and the singular stands in for it; a unit with neither word gets the
    // title without a name.
    if (m_unitToDelete)
        name = m_unitToDelete->plural().isEmpty() ? m_unitToDelete->singular()
                                                   : m_unitToDelete->plural();
    return name.isEmpty() ? tr("Delete this unit?") : tr("Delete “%1”?").arg(PlainText::isolated(name));
}

QString UnitSettingsModel::deleteMessage() const
{
    qsizetype count = 0;
    if (m_unitToDelete) {
        try {
            count = m_unitToDelete->catalogItems().size();
        } catch (const StoreError &error) {
            // When the items can't be read, the error's text takes the place of the count, so the
            // question still appears and tells why.
            return error.message();
        }
    }
    // Only 1 takes the singular sentence; 0 and 2 both go through the "%1" one.
    return count == 1 ? tr("1 catalog item uses it and will have no unit.")
                      : tr("%1 catalog items use it and will have no unit.").arg(count);
}

std::optional<PendingAlert> UnitSettingsModel::deleteConfirmation()
{
    if (!m_unitToDelete)
        return std::nullopt;
    const QPointer<UnitSettingsModel> model = this;
    PendingAlert alert;
    // The uuid in the id keeps the questions about two different units apart.
    alert.id = QStringLiteral("unitDelete:") + m_unitToDelete->uuid().toString(QUuid::WithoutBraces);
    // Title and message are fixed when the alert is built; an item that starts using the unit
    // later is counted only in a newly built alert.
    alert.title = deleteTitle();
    alert.message = deleteMessage();
    alert.buttons = {
        {tr("Delete Unit"), PendingAlert::Button::Role::destructive,
            [model] {
                if (model)
                    model->confirmDelete();
            }},
        {tr("Cancel"), PendingAlert::Button::Role::cancel, {}},
    };
    // Cancel has no action of its own, so clearing the question is left to this callback.
    alert.dismiss = [model] {
        if (model)
            model->setUnitToDelete(nullptr);
    };
    return alert;
}

std::optional<PendingAlert> UnitSettingsModel::failureAlert()
{
    return PaneFailure::alert(QStringLiteral("unitsFailure"), tr("The units couldn't be changed"),
        m_failure, [model = QPointer<UnitSettingsModel>(this)] {
            if (model)
                model->clearFailure();
        });
}

CustomUnit *UnitSettingsModel::addUnit()
{
    Context *const context = m_business->managedObjectContext();
    if (!context)
        return nullptr;
    try {
        CustomUnit *unit = CustomUnit::create(context);
        unit->setSingular(QString());
        return unit;
    } catch (const StoreError &error) {
        setFailure(error.message());
        return nullptr;
    }
}

void UnitSettingsModel::requestDelete(CustomUnit *unit)
{
    if (!unit || unit->isDeleted())
        return;
    // Reading the catalog items can throw as well as the deletion, so both are inside the try.
    try {
        if (unit->catalogItems().isEmpty())
            unit->deleteClearingItems();
        else
            setUnitToDelete(unit);
    } catch (const StoreError &error) {
        setFailure(error.message());
    }
}

void UnitSettingsModel::confirmDelete()
{
    CustomUnit *const unit = m_unitToDelete;
    // The question is cleared before the deletion, so a list change that follows finds no pending
    // unit, and a refused deletion leaves only the failure alert.
    setUnitToDelete(nullptr);
    if (!unit || unit->isDeleted())
        return;
    try {
        unit->deleteClearingItems();
    } catch (const StoreError &error) {
        setFailure(error.message());
    }
}

void UnitSettingsModel::clearFailure()
{
    setFailure(QString());
}

void UnitSettingsModel::setFailure(const QString &failure)
{
    if (m_failure == failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

#include "moc_UnitSettingsModel.cpp"
