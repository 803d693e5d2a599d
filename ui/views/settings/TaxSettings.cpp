/*
 * Lets the user choose what tax is called, declare an exemption and keep the list of rates. Fields
 * write to the business through two sets of bindings, while adding, deleting and choosing the
 * default go through TaxSettingsModel. Changes come back by two ways: the model's ratesChanged
 * rebuilds the list in showRates(), and the context's objectsDidChange refreshes the fields and
 * the rows concerned in contextChanged(). refresh() also decides which rows show and whether the
 * rates can be edited.
 */
#include "ui/views/settings/TaxSettings.h"

#include "core/values/PlainText.h"

#include "ui/views/settings/QuietSetters.h"
#include "ui/views/settings/RecordBindings.h"
#include "ui/views/settings/RecordRows.h"
#include "ui/views/settings/SettingsForm.h"
#include "ui/views/settings/TaxRateRow.h"
#include "ui/views/editor/Bindings.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/widgets/AccessibleToggle.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/FormSection.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/settings/BusinessForm.h"
#include "ui/models/settings/TaxSettingsModel.h"

#include "core/model/Business.h"
#include "core/model/TaxRate.h"
#include "core/store/Context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using QuietSetters::setText;

} // namespace

TaxSettings::TaxSettings(Business *business, DialogPresenter *presenter, QWidget *parent)
    : QWidget(parent)
    , m_business(business)
    , m_model(new TaxSettingsModel(business, QLocale(), this))
    , m_presenter(presenter)
    , m_recordBindings(new RecordBindings([this] { refresh(); }, this))
    , m_bindings(new Bindings(this))
{
    setObjectName(QStringLiteral("taxSettings"));
    auto *form = new SettingsForm(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);

    m_general = form->addSection(QString());
    m_label = new QComboBox;
    m_label->setObjectName(QStringLiteral("taxLabel"));
    m_label->setAccessibleName(tr("Tax is called"));
    // Items carry the label's raw value as their data, and the binding below works on the
    // business's raw value too, so the order of the items and their translated titles don't matter
    // to what is stored.
    for (const TaxLabel label : allTaxLabels)
        m_label->addItem(title(label), int(rawValue(label)));
    m_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_general->addRow(tr("Tax is called"), m_label);
    m_bindings->bind(m_label, changes(business, &Business::taxLabelRaw, &Business::setTaxLabelRaw));
    // activated comes from a choice by the user and not from setting the index in code, so
    // refresh() can update the box without calling itself again. The same holds for clicked on the
    // check box below.
    connect(m_label, &QComboBox::activated, this, &TaxSettings::refresh);

    m_customName = m_recordBindings->addText(m_general, tr("Name"), tr("e.g. IVA"),
        [business] { return business->customTaxLabel(); },
        [business](const QString &text) { business->setCustomTaxLabel(text); });
    m_customName->setObjectName(QStringLiteral("customTaxLabel"));

    m_exempt = new QCheckBox;
    m_exempt->setObjectName(QStringLiteral("taxExempt"));
    m_general->addRow(QString(), m_exempt);
    m_bindings->bind(m_exempt, changes(business, &Business::taxExempt, &Business::setTaxExempt));
    connect(m_exempt, &QCheckBox::clicked, this, &TaxSettings::refresh);
    AccessibleToggle::follow(m_exempt);

    m_note = new GrowingTextEdit(2, 4);
    m_note->setObjectName(QStringLiteral("taxExemptNote"));
    m_note->setAccessibleName(tr("Note on documents"));
    m_note->setPlaceholderText(tr("e.g. the rule that exempts you"));
    m_general->addRow(tr("Note on documents"), m_note);
    m_bindings->bind(
        m_note, changes(business, &Business::taxExemptNote, &Business::setTaxExemptNote));
    // Left empty here; refresh() fills in the text and hides the hint while the business isn't
    // exempt.
    m_exemptionHint = form->addFooter(QString());
    m_exemptionHint->setObjectName(QStringLiteral("exemptionHint"));

    QFormLayout *rates = form->addSection(QString());
    m_ratesSection = SettingsForm::sectionOf(rates);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("taxRates"));
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(6);
    m_empty = new QLabel(tr("No rates yet."));
    m_empty->setObjectName(QStringLiteral("noRates"));
    Appearance::setTextColor(*m_empty, Appearance::secondaryTextColor(*m_empty));
    // The label takes index 0 of this layout and the buttons are added after it, so index 1, which
    // is handed to RecordRows below, lies between the two. Another widget put in front would shift
    // that index.
    listLayout->addWidget(m_empty);

    m_addRate = new QPushButton(Icons::symbol(Icons::Symbol::plus), tr("Add Rate"));
    m_addRate->setObjectName(QStringLiteral("addRate"));
    m_addRate->setAccessibleName(tr("Add Rate"));
    connect(m_addRate, &QPushButton::clicked, m_model, &TaxSettingsModel::addRate);
    m_commonRates = new QPushButton(tr("Add Common Rates"));
    m_commonRates->setObjectName(QStringLiteral("addCommonRates"));
    m_commonRates->setAccessibleName(tr("Add Common Rates"));
    m_commonRates->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_menu = new QMenu(m_commonRates);
    m_menu->setObjectName(QStringLiteral("commonRatesMenu"));
    m_commonRates->setMenu(m_menu);
    // The menu is filled anew at each opening, so it follows the countries that the model lists at
    // that moment.
    connect(m_menu, &QMenu::aboutToShow, this, &TaxSettings::fillMenu);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_addRate);
    buttons->addWidget(m_commonRates);
    buttons->addStretch(1);
    listLayout->addLayout(buttons);
    rates->addRow(list);
    form->addFooter(tr("The default rate is used for new items. Check the rates with your "
                       "accountant: they change from time to time."));
    form->alignLabels();

    // The casts from Record to TaxRate and from QWidget to TaxRateRow are unchecked. They hold
    // because showRates() is what fills m_rows, with nothing but rates, and this function makes
    // nothing but TaxRateRows.
    m_rows = std::make_unique<RecordRows>(
        listLayout, 1,
        [this](Record *record) -> QWidget * {
            auto *rate = static_cast<TaxRate *>(record);
            // The buttons' functions hold the model weakly, so a click that arrives after the
            // model is gone does nothing.
            const QPointer<TaxSettingsModel> model = m_model;
            return new TaxRateRow(
                rate,
                [model, rate] {
                    if (model)
                        model->makeDefault(rate);
                },
                [model, rate] {
                    if (model)
                        model->deleteRate(rate);
                });
        },
        [](QWidget *row, qsizetype number) { static_cast<TaxRateRow *>(row)->setNumber(number); });
    connect(m_model, &TaxSettingsModel::ratesChanged, this, &TaxSettings::showRates);
    if (Context *context = business->managedObjectContext())
        connect(context, &Context::objectsDidChange, this, &TaxSettings::contextChanged);

    if (m_presenter) {
        // The presenter isn't owned by this pane and may outlast it, so the function doesn't
        // capture the pane and reports no alert once the model is gone.
        m_presenter->addAlert(
            [model = QPointer<TaxSettingsModel>(m_model)]() -> std::optional<PendingAlert> {
                if (!model)
                    return std::nullopt;
                return model->failureAlert();
            });
        connect(m_model, &TaxSettingsModel::failureChanged, m_presenter, &DialogPresenter::refresh);
    }
    showRates();
    refresh();
}

// The model is a child object and is deleted after this body has run, so it can still be called
// here.
TaxSettings::~TaxSettings()
{
    // The alert's trigger goes quiet with the model; let an open alert close.
    m_model->clearFailure();
}

QList<TaxRateRow *> TaxSettings::rows() const
{
    QList<TaxRateRow *> result;
    for (QWidget *row : m_rows->rows())
        result.append(static_cast<TaxRateRow *>(row));
    return result;
}

// indexOf() gives -1 for a widget that isn't in the first section, such as a control of the rates
// list, and the answer is then false without asking for the visibility of a row that doesn't
// exist.
bool TaxSettings::showsRow(QWidget *field) const
{
    return m_general->indexOf(field) >= 0 && m_general->isRowVisible(field);
}

// Reads the business anew and changes only what differs for row visibility and the enabled state.
// With the exemption on, the note and its hint show and the rates section is disabled, its rates
// staying in the list; with it off, the reverse. The row for a name of one's own depends on the
// tax label alone.
void TaxSettings::refresh()
{
    m_recordBindings->refresh();
    m_bindings->refresh();
    const auto showRow = [this](QWidget *field, bool shown) {
        if (m_general->isRowVisible(field) != shown)
            m_general->setRowVisible(field, shown);
    };
    const bool exempt = m_business->taxExempt();
    showRow(m_customName, m_business->taxLabel() == TaxLabel::custom);
    showRow(m_note, exempt);
    const QString exemption = TaxSettingsModel::exemptionLabel(*m_business);
    // text() gives back the converted string, so the comparison converts as well. Compared with
    // the plain label, one that the conversion alters would look changed at every refresh. The
    // accessible name takes the label unconverted, since it has no mnemonics.
    if (m_exempt->text() != PlainText::withoutMnemonics(exemption)) {
        m_exempt->setText(PlainText::withoutMnemonics(exemption));
        m_exempt->setAccessibleName(exemption);
    }
    setText(m_exemptionHint, TaxSettingsModel::exemptionHint(*m_business));
    m_exemptionHint->setHidden(!exempt);
    m_ratesSection->setHeaderText(TaxSettingsModel::ratesHeader(*m_business));
    // Read from the header after its text was set, so that both say the same; the other way round
    // the name would lag one change behind.
    m_ratesSection->setAccessibleName(m_ratesSection->header()->text());
    if (m_ratesSection->isEnabled() == exempt)
        m_ratesSection->setEnabled(!exempt);
}

// Looks at updated and refreshed records only, because rates that come or go reach the list
// through ratesChanged. The changes can hold records of other kinds: they are looked up by
// pointer, and one without a row here is passed over.
void TaxSettings::contextChanged(const ObjectChanges &changes)
{
    if (BusinessForm::touches(changes, m_business))
        refresh();
    for (const QList<Record *> *records : {&changes.updated, &changes.refreshed}) {
        for (Record *record : *records) {
            if (auto *row = static_cast<TaxRateRow *>(m_rows->row(record)))
                row->refresh();
        }
    }
}

// The list is copied because a QList of TaxRate pointers doesn't convert to one of Record
// pointers, though the pointers themselves do.
void TaxSettings::showRates()
{
    const QList<TaxRate *> rates = m_model->rates();
    QList<Record *> records(rates.begin(), rates.end());
    m_rows->show(records);
    m_empty->setHidden(!rates.isEmpty());
}

void TaxSettings::fillMenu()
{
    // Deletes the actions of the last opening together with their connections; without it the
    // countries would be listed once more each time.
    m_menu->clear();
    for (const QString &code : m_model->presetCountries()) {
        QAction *action = m_menu->addAction(TaxSettingsModel::presetTitle(code, m_model->locale()));
        action->setData(code);
        // The code is captured by value since the list it comes from is gone when the action is
        // triggered. The model as the receiver ends the connection if it is deleted first.
        connect(action, &QAction::triggered, m_model, [model = m_model, code] {
            model->addCommonRates(code);
        });
    }
}

#include "moc_TaxSettings.cpp"
