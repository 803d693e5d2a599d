/*
 * Edits a business's default intro and closing texts for invoices and quotes, and its list of text
 * presets. The four default texts are bound straight to the business, while presets are added and
 * deleted through the model. The list follows the model's presetsChanged signal, which runs
 * showPresets(), and RecordRows keeps one TextPresetRow per preset. Changes to existing records
 * arrive through the context's objectsDidChange signal, and contextChanged() passes them to the
 * default texts or to the row concerned. Failures are offered to the presenter as alerts.
 */
#include "ui/views/settings/TextSettings.h"

#include "ui/views/settings/RecordRows.h"
#include "ui/views/settings/SettingsForm.h"
#include "ui/views/settings/TextPresetRow.h"
#include "ui/views/editor/Bindings.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/settings/BusinessForm.h"
#include "ui/models/settings/TextSettingsModel.h"

#include "core/model/Business.h"
#include "core/model/TextPreset.h"
#include "core/store/Context.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *addButton(const QString &text, const QString &name)
{
    auto *button = new QPushButton(Icons::symbol(Icons::Symbol::plus), text);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setFlat(true);
    return button;
}

} // namespace

TextSettings::TextSettings(Business *business, DialogPresenter *presenter, QWidget *parent)
    : QWidget(parent)
    , m_business(business)
    , m_model(new TextSettingsModel(business, this))
    , m_presenter(presenter)
    , m_bindings(new Bindings(this))
{
    setObjectName(QStringLiteral("textSettings"));
    auto *form = new SettingsForm(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);

    // `spoken` names the document kind too: both sections have an "Intro" and a "Closing".
    const auto textField = [this](QFormLayout *section, const QString &title, const QString &spoken,
                               const QString &name, Binding<QString> binding) {
        auto *field = new GrowingTextEdit(2, 6);
        field->setObjectName(name);
        field->setAccessibleName(spoken);
        field->setPlaceholderText(tr("None"));
        section->addRow(title, field);
        m_bindings->bind(field, std::move(binding));
        return field;
    };
    QFormLayout *invoices = form->addSection(tr("New invoices"));
    m_invoiceIntro = textField(invoices, tr("Intro"), tr("Invoice intro"), QStringLiteral("invoiceIntro"),
        changes(business, &Business::invoiceIntroText, &Business::setInvoiceIntroText));
    m_invoiceOutro = textField(invoices, tr("Closing"), tr("Invoice closing"), QStringLiteral("invoiceOutro"),
        changes(business, &Business::invoiceOutroText, &Business::setInvoiceOutroText));
    QFormLayout *quotes = form->addSection(tr("New quotes"));
    m_quoteIntro = textField(quotes, tr("Intro"), tr("Quote intro"), QStringLiteral("quoteIntro"),
        changes(business, &Business::quoteIntroText, &Business::setQuoteIntroText));
    m_quoteOutro = textField(quotes, tr("Closing"), tr("Quote closing"), QStringLiteral("quoteOutro"),
        changes(business, &Business::quoteOutroText, &Business::setQuoteOutroText));
    form->addFooter(tr("Start a line with “- ” for a bullet point; **text** is bold."));

    QFormLayout *presets = form->addSection(tr("Presets"));
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("textPresets"));
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(12);
    // Comes first in the list's layout, at index 0; the preset rows go in from index 1, between
    // this text and the buttons.
    m_empty = new QLabel(
        tr("No presets yet. Use Presets › Save as Preset in a document, or add one here."));
    m_empty->setObjectName(QStringLiteral("noPresets"));
    m_empty->setWordWrap(true);
    Appearance::setTextColor(*m_empty, Appearance::secondaryTextColor(*m_empty));
    listLayout->addWidget(m_empty);
    m_addIntro = addButton(tr("Add Intro Preset"), QStringLiteral("addIntroPreset"));
    m_addOutro = addButton(tr("Add Closing Preset"), QStringLiteral("addClosingPreset"));
    // The buttons only ask the model for a preset; the row is made later, when presetsChanged
    // leads to showPresets().
    connect(m_addIntro, &QPushButton::clicked, this, [this] { m_model->add(TextPresetKind::intro); });
    connect(m_addOutro, &QPushButton::clicked, this, [this] { m_model->add(TextPresetKind::outro); });
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_addIntro);
    buttons->addWidget(m_addOutro);
    buttons->addStretch(1);
    listLayout->addLayout(buttons);
    presets->addRow(list);
    form->addFooter(
        tr("Presets appear in the Presets menu above a document's intro and closing text."));
    form->alignLabels();

    m_rows = std::make_unique<RecordRows>(
        listLayout, 1,
        [this](Record *record) -> QWidget * {
            // The cast holds because showPresets() hands RecordRows nothing but TextPreset
            // records. The same goes for the casts from QWidget to TextPresetRow, as this function
            // makes all the rows.
            auto *preset = static_cast<TextPreset *>(record);
            // The row keeps this function for as long as it lives, and the model could be gone by
            // then; the QPointer turns null in that case and a click does nothing.
            return new TextPresetRow(
                preset, [model = QPointer<TextSettingsModel>(m_model), preset] {
                    if (model)
                        model->deletePreset(preset);
                });
        },
        [](QWidget *row, qsizetype number) {
            static_cast<TextPresetRow *>(row)->setNumber(number);
        });
    connect(m_model, &TextSettingsModel::presetsChanged, this, &TextSettings::showPresets);
    // A business without a context still gets a working pane, but one that does not follow changes
    // made elsewhere.
    if (Context *context = business->managedObjectContext())
        connect(context, &Context::objectsDidChange, this, &TextSettings::contextChanged);
    if (m_presenter) {
        // The presenter holds on to this function and can outlive the pane, so it captures a
        // QPointer to the model, not the pane itself. Once the model is gone it reports no alert.
        m_presenter->addAlert(
            [model = QPointer<TextSettingsModel>(m_model)]() -> std::optional<PendingAlert> {
                if (!model)
                    return std::nullopt;
                return model->failureAlert();
            });
        // With the presenter as the receiver, the connection ends when either the model or the
        // presenter is destroyed.
        connect(
            m_model, &TextSettingsModel::failureChanged, m_presenter, &DialogPresenter::refresh);
    }
    // Fills the list for the first time, which needs m_rows and m_empty to exist already.
    showPresets();
}

TextSettings::~TextSettings()
{
    // The model is a child of the pane, so it still exists here: children are deleted by the base
    // class's destructor, after this body. A failure not yet dealt with is dropped with the pane.
    m_model->clearFailure();
}

QList<TextPresetRow *> TextSettings::rows() const
{
    QList<TextPresetRow *> result;
    for (QWidget *row : m_rows->rows())
        result.append(static_cast<TextPresetRow *>(row));
    return result;
}

// Covers the four default texts only; preset rows are refreshed one by one in contextChanged().
void TextSettings::refresh()
{
    m_bindings->refresh();
}

void TextSettings::contextChanged(const ObjectChanges &changes)
{
    // The signal reports changes in the whole context, so the default texts are refreshed only if
    // this business is concerned.
    if (BusinessForm::touches(changes, m_business))
        refresh();
    for (const QList<Record *> *records : {&changes.updated, &changes.refreshed}) {
        for (Record *record : *records) {
            // Records without a row, such as those of other types, give null and are skipped. For
            // a renamed preset the row's refresh() also renews the accessible names built from the
            // title. Added and deleted presets are not handled here but in showPresets().
            if (auto *row = static_cast<TextPresetRow *>(m_rows->row(record)))
                row->refresh();
        }
    }
}

void TextSettings::showPresets()
{
    const QList<TextPreset *> presets = m_model->presets();
    // Passes the full list each time, in the model's order, copied into a list of the base type
    // that RecordRows works with.
    m_rows->show(QList<Record *>(presets.begin(), presets.end()));
    m_empty->setHidden(!presets.isEmpty());
}

#include "moc_TextSettings.cpp"
