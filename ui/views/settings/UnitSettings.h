#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class Business;
class DialogPresenter;
class QCheckBox;
class QPushButton;
class RecordRows;
class CustomUnitRow;
class UnitSettingsModel;
struct ObjectChanges;

// The Units tab: the user's own units, one row per unit with "Add Unit" under them, and a
// switch per built-in unit for whether unit menus offer it. Deleting a unit that catalog items
// use asks first, through the window's presenter.
class UnitSettings : public QWidget
{
    Q_OBJECT

public:
    // The business's context must outlive the pane; the presenter may be null.
    UnitSettings(Business *business, DialogPresenter *presenter, QWidget *parent = nullptr);
    ~UnitSettings() override;

    [[nodiscard]] UnitSettingsModel *model() const { return m_model; }
    [[nodiscard]] QList<CustomUnitRow *> rows() const;
    [[nodiscard]] QPushButton *addUnitButton() const { return m_addUnit; }
    // The switch of a built-in unit, by its id; null for other ids.
    [[nodiscard]] QCheckBox *visibilitySwitch(const QString &builtInID) const;

    void refresh();

private:
    void contextChanged(const ObjectChanges &changes);
    void showUnits();

    Business *const m_business;
    UnitSettingsModel *const m_model;
    const QPointer<DialogPresenter> m_presenter;
    QPushButton *m_addUnit = nullptr;
    QList<QCheckBox *> m_switches;
    std::unique_ptr<RecordRows> m_rows;
};
