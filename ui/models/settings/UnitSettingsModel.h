#pragma once

#include "ui/models/commands/PendingAlert.h"

#include "core/model/CustomUnit.h"
#include "core/store/FetchRequest.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <optional>

class Business;
class LiveRecords;

// The Units pane's rules over the business record and the live list of custom units of its
// context (the store's main context): adding units, deleting them (after a question when
// catalog items use them) and which built-in units the pickers offer. Nothing here saves;
// the autosaver does.
//
// Main thread only.
class UnitSettingsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(CustomUnit *unitToDelete READ unitToDelete WRITE setUnitToDelete NOTIFY
            unitToDeleteChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)

public:
    // The business and its context are not owned and must outlive the model.
    explicit UnitSettingsModel(Business *business, QObject *parent = nullptr);
    ~UnitSettingsModel() override;

    // Every custom unit by sortIndex.
    [[nodiscard]] static FetchRequest customRequest();
    // Whether a code gets the warning: not empty, and not two or three ASCII letters or
    // digits. Such codes are stored all the same.
    [[nodiscard]] static bool showsCodeWarning(QStringView code);

    [[nodiscard]] Business *business() const { return m_business; }
    [[nodiscard]] QList<CustomUnit *> units() const;

    // Whether the built-in unit shows in unit menus.
    [[nodiscard]] bool isVisible(const QString &builtInID) const;
    void setVisible(const QString &builtInID, bool visible);

    // The unit whose deletion waits for the user's answer; the question shows while set.
    [[nodiscard]] CustomUnit *unitToDelete() const { return m_unitToDelete; }
    void setUnitToDelete(CustomUnit *unit);
    [[nodiscard]] QString deleteTitle() const;
    // Counts the catalog items afresh.
    [[nodiscard]] QString deleteMessage() const;
    [[nodiscard]] std::optional<PendingAlert> deleteConfirmation();

    // The store's message after a refused change, until the alert is dismissed.
    [[nodiscard]] const QString &failure() const { return m_failure; }
    [[nodiscard]] std::optional<PendingAlert> failureAlert();

    // A unit with empty words and code at the end of the list; null when the store failed.
    CustomUnit *addUnit();
    // Deletes a unit no catalog item uses at once; otherwise asks first.
    void requestDelete(CustomUnit *unit);
    // Deletes the unit waiting for the answer, clearing the unit of the items that use it.
    void confirmDelete();
    void clearFailure();

signals:
    void unitsChanged();
    void unitToDeleteChanged();
    void failureChanged();

private:
    void setFailure(const QString &failure);

    Business *const m_business;
    LiveRecords *const m_units;
    CustomUnit *m_unitToDelete = nullptr;
    QString m_failure;
};
