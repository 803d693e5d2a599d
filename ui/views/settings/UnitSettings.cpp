/*
 * Builds the pane from two form sections: rows for the user's own units and a checkbox for each
 * built-in unit. What the user does goes straight to the model, and the screen is filled back from
 * it: showUnits rebuilds the list when the model reports a change, while contextChanged updates
 * the checkboxes and single rows when records change in the store. Failures and delete
 * confirmations travel as alerts that the presenter asks the model for. The row list has to exist
 * before the signals that use it are connected and before the first showUnits.
 */
#include "ui/views/settings/UnitSettings.h"

#include "ui/views/settings/CustomUnitRow.h"
#include "ui/views/settings/RecordRows.h"
#include "ui/views/settings/SettingsForm.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/widgets/AccessibleToggle.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/settings/BusinessForm.h"
#include "ui/models/settings/UnitSettingsModel.h"

#include "core/model/Business.h"
#include "core/model/CustomUnit.h"
#include "core/store/Context.h"
#include "core/values/Units.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The model is a child of the pane and lives as long as it does. The presenter is held weakly, so
// it may go first.
UnitSettings::UnitSettings(Business *business, DialogPresenter *presenter, QWidget *parent)
    : QWidget(parent)
    , m_business(business)
    , m_model(new UnitSettingsModel(business, this))
    , m_presenter(presenter)
{
    setObjectName(QStringLiteral("unitSettings"));
    auto *form = new SettingsForm(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);

    QFormLayout *custom = form->addSection(tr("Your units"));
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("customUnits"));
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(8);
    m_addUnit = new QPushButton(Icons::symbol(Icons::Symbol::plus), tr("Add Unit"));
    m_addUnit->setObjectName(QStringLiteral("addUnit"));
    m_addUnit->setAccessibleName(tr("Add Unit"));
    m_addUnit->setFlat(true);
    connect(m_addUnit, &QPushButton::clicked, m_model, &UnitSettingsModel::addUnit);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_addUnit);
    buttons->addStretch(1);
    listLayout->addLayout(buttons);
    custom->addRow(list);
    form->addFooter(tr("Your units use the same words in every document language. The code is "
                       "for e-invoices (UN/ECE); leave it empty if you're not sure."));

    QFormLayout *builtIn = form->addSection(tr("Built-in units"));
    // The codes are set in the fixed-width font at nine tenths of its size: a 10 point system font
    // gives 9 points.
    const QFont codeFont = [] {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(font.pointSizeF() * 0.9);
        return font;
    }();
    for (const BuiltInUnit &unit : Units::builtIn()) {
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *toggle = new QCheckBox(unit.title, row);
        toggle->setObjectName(QStringLiteral("unitVisible-%1").arg(unit.id));
        toggle->setAccessibleName(unit.title);
        toggle->setAccessibleDescription(tr("Shows %1 in unit menus").arg(unit.title));
        toggle->setToolTip(toggle->accessibleDescription());
        // The id travels with the checkbox, so refresh and visibilitySwitch can match it to its
        // unit without a second table.
        toggle->setProperty("unitID", unit.id);
        auto *code = new QLabel(unit.code, row);
        code->setTextFormat(Qt::PlainText);
        code->setFont(codeFont);
        QColor tertiary = Appearance::secondaryTextColor(*code);
        // Scales the colour's own alpha rather than setting a fixed one: an alpha of 0.5 becomes
        // 0.35, an opaque colour 0.7.
        tertiary.setAlphaF(tertiary.alphaF() * 0.7);
        Appearance::setTextColor(*code, tertiary);
        rowLayout->addWidget(toggle);
        rowLayout->addStretch(1);
        rowLayout->addWidget(code);
        builtIn->addRow(row);
        m_switches.append(toggle);
        // Listens to clicked, which setChecked doesn't emit, so refresh can move the box without
        // writing the value back to the model. The id is copied into the lambda because the loop
        // variable is gone by the time of a click.
        connect(toggle, &QCheckBox::clicked, this, [this, id = unit.id](bool checked) {
            m_model->setVisible(id, checked);
        });
        AccessibleToggle::follow(toggle);
    }
    form->addFooter(tr("Built-in units are translated into each document language. Turn off the "
                       "ones you never use to keep menus short."));

    // The first function makes the row of a record, the second tells a row its number. Both cast
    // without a check, which holds because showUnits passes in nothing but custom units and each
    // row made here is a CustomUnitRow.
    m_rows = std::make_unique<RecordRows>(
        listLayout, 0,
        [this](Record *record) -> QWidget * {
            auto *unit = static_cast<CustomUnit *>(record);
            // The row only asks for the deletion; the model decides whether to confirm first. The
            // weak pointer turns a late call into a no-op once the model is gone.
            return new CustomUnitRow(unit, [model = QPointer<UnitSettingsModel>(m_model), unit] {
                if (model)
                    model->requestDelete(unit);
            });
        },
        [](QWidget *row, qsizetype number) {
            static_cast<CustomUnitRow *>(row)->setNumber(number);
        });
    connect(m_model, &UnitSettingsModel::unitsChanged, this, &UnitSettings::showUnits);
    // Without a context the pane still shows its units, but no record changes reach it.
    if (Context *context = business->managedObjectContext())
        connect(context, &Context::objectsDidChange, this, &UnitSettings::contextChanged);
    if (m_presenter) {
        // The presenter belongs to the window and can keep these functions after the pane is
        // closed. They then find the model gone and report no alert.
        const QPointer<UnitSettingsModel> model = m_model;
        m_presenter->addAlert([model]() -> std::optional<PendingAlert> {
            return model ? model->failureAlert() : std::nullopt;
        });
        m_presenter->addAlert([model]() -> std::optional<PendingAlert> {
            return model ? model->deleteConfirmation() : std::nullopt;
        });
        // The presenter reads the alerts only when it refreshes, so each model change that can
        // raise or end one has to trigger that.
        connect(m_model, &UnitSettingsModel::failureChanged, m_presenter, &DialogPresenter::refresh);
        connect(
            m_model, &UnitSettingsModel::unitToDeleteChanged, m_presenter, &DialogPresenter::refresh);
    }
    // The signals report later changes only, so the first state is filled in by hand.
    showUnits();
    refresh();
}

UnitSettings::~UnitSettings()
{
    // Withdraws any alert still open for this pane. The model is a child object, so it is still
    // there in this body and is deleted later by the base class.
    m_model->clearFailure();
    m_model->setUnitToDelete(nullptr);
}

QList<CustomUnitRow *> UnitSettings::rows() const
{
    QList<CustomUnitRow *> result;
    for (QWidget *row : m_rows->rows())
        result.append(static_cast<CustomUnitRow *>(row));
    return result;
}

// Compares the id stored on each checkbox and returns the first match.
QCheckBox *UnitSettings::visibilitySwitch(const QString &builtInID) const
{
    for (QCheckBox *toggle : m_switches) {
        if (toggle->property("unitID").toString() == builtInID)
            return toggle;
    }
    return nullptr;
}

void UnitSettings::refresh()
{
    for (QCheckBox *toggle : std::as_const(m_switches)) {
        const bool visible = m_model->isVisible(toggle->property("unitID").toString());
        if (toggle->isChecked() != visible)
            toggle->setChecked(visible);
    }
}

void UnitSettings::contextChanged(const ObjectChanges &changes)
{
    // The built-in units' visibility is re-read only when the change concerns this pane's
    // business.
    if (BusinessForm::touches(changes, m_business))
        refresh();
    for (const QList<Record *> *records : {&changes.updated, &changes.refreshed}) {
        for (Record *record : *records) {
            // Changes cover records of many kinds; one without a row here gives null and is
            // skipped. Units that come or go are handled by showUnits instead.
            if (auto *row = static_cast<CustomUnitRow *>(m_rows->row(record)))
                row->refresh();
        }
    }
}

void UnitSettings::showUnits()
{
    // The row list works on the base record type, so the typed list is copied into one of Record
    // pointers.
    const QList<CustomUnit *> units = m_model->units();
    m_rows->show(QList<Record *>(units.begin(), units.end()));
}

#include "moc_UnitSettings.cpp"
