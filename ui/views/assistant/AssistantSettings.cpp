/*
 * Builds a pane of four sections and keeps it in step with the assistants model. The constructor
 * makes the widgets first, then connects the model's signals to the show methods and runs each of
 * those once, so they can rely on the widgets being there. Input goes the other way: controls call
 * the model, and its change signals bring the result back to the widgets. Approval and activity
 * rows are matched to the model's entries and reused, so an update moves and refills rows instead
 * of rebuilding the lists. Between being hidden and shown the pane lets its rows go stale, and
 * showEvent catches up.
 */
#include "ui/views/assistant/AssistantSettings.h"

#include "ui/views/assistant/AssistantApprovalRow.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/settings/SettingsForm.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/FormSection.h"
#include "ui/views/widgets/Hint.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/commands/PendingAlert.h"

#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/ObjectModel.h"
#include "core/store/Record.h"
#include "core/values/Identity.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// In device-independent pixels: the pixel ratio is passed separately, so at a ratio of 2 the image
// is 32 pixels wide.
constexpr int warningSymbolSize = 16;

// Composing first makes an é held as one code point equal to an e followed by a combining accent.
// UCS-4 matters for the order: in UTF-16 a character above U+FFFF starts with a surrogate from
// 0xD800 on and would sort before U+FF21, though its scalar value is higher.
QList<uint> scalarValues(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toUcs4();
}

// The level's title with its detail under it, the detail lined up with the title's text.
QWidget *accessLevel(AssistantAccess access, QButtonGroup *group)
{
    // Has no parent yet; the layout in addSwitchSection hands it to m_accessChoice.
    auto *level = new QWidget;
    auto *layout = new QVBoxLayout(level);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *button = new QRadioButton(title(access), level);
    button->setObjectName(QStringLiteral("access-%1").arg(rawValue(access)));
    button->setAccessibleName(title(access));
    button->setAccessibleDescription(detail(access));
    // The raw value doubles as the button's id: accessButton and showSwitch find the button by it,
    // and idClicked reports it back. It must not be -1, which makes QButtonGroup choose an id
    // itself.
    group->addButton(button, rawValue(access));
    auto *explanation = new Hint(detail(access), level);
    const QStyle *style = button->style();
    // Indents by the width of the radio indicator and its gap to the label: 16 and 6 give 22
    // pixels.
    explanation->setContentsMargins(style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth)
            + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing),
        0, 0, 0);
    layout->addWidget(button);
    layout->addWidget(explanation);
    return level;
}

// Gives back two things: the holder, for a form row, and through `layout` the box that rows are
// later inserted into by index. The holder owns the layout, so the pointer lasts as long as the
// holder.
QWidget *listHolder(const char *name, QVBoxLayout *&layout)
{
    auto *list = new QWidget;
    list->setObjectName(QString::fromLatin1(name));
    layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return list;
}

} // namespace

// `model` is used at once and must not be null. `now` is kept because activity rows are made
// throughout the pane's life, while `makeTimer` is only needed for the app rows made here.
AssistantSettings::AssistantSettings(AssistantsModel *model, DialogPresenter *presenter,
    AssistantAppRow::TimerFactory makeTimer, AssistantActivityRow::Clock now, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_presenter(presenter)
    , m_now(std::move(now))
    , m_clock(new QTimer(this))
{
    setObjectName(QStringLiteral("assistantSettings"));
    // "2 minutes ago" moves on while the tab stays open.
    m_clock->setObjectName(QStringLiteral("activityClock"));
    // Only the interval is set here; showEvent starts the timer, so a pane that is never shown
    // never ticks.
    m_clock->setInterval(60'000);
    connect(m_clock, &QTimer::timeout, this, [this] {
        for (AssistantActivityRow *row : std::as_const(m_activityRows))
            row->refresh();
    });
    auto *form = new SettingsForm(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);

    addSwitchSection(form);
    addAppsSection(form, std::move(makeTimer));
    addApprovalsSection(form);
    addActivitySection(form);
    form->alignLabels();

    // Both signals lead to showSwitch because the switch also decides whether the access choice
    // can be used.
    connect(m_model, &AssistantsModel::enabledChanged, this, &AssistantSettings::showSwitch);
    connect(m_model, &AssistantsModel::accessChanged, this, &AssistantSettings::showSwitch);
    connect(m_model, &AssistantsModel::approvalsChanged, this, &AssistantSettings::showApprovals);
    connect(m_model, &AssistantsModel::activityChanged, this, &AssistantSettings::showActivity);
    // Undo goes when its draft is sent or deleted elsewhere.
    if (Context *context = m_model->context())
        connect(context, &Context::objectsDidChange, this, &AssistantSettings::followRecords);
    // The signals tell only of later changes, so the state the model already has is fetched here.
    showMessages();
    showSwitch();
    showInstalled();
    showApprovals();
    showActivity();
}

// By this order “Zed” comes before “apple”, as Z is 90 and a is 97. Names that are equal once
// normalised fall through to the program. If both match, the answer is false either way round,
// which the sort in showApprovals requires.
bool AssistantSettings::listedBefore(
    const AssistantsModel::Assistant &a, const AssistantsModel::Assistant &b)
{
    const QList<uint> nameA = scalarValues(a.name);
    const QList<uint> nameB = scalarValues(b.name);
    if (nameA != nameB)
        return std::lexicographical_compare(nameA.begin(), nameA.end(), nameB.begin(), nameB.end());
    const QList<uint> programA = scalarValues(a.program);
    const QList<uint> programB = scalarValues(b.program);
    return std::lexicographical_compare(
        programA.begin(), programA.end(), programB.begin(), programB.end());
}

// Null when no button carries the level's raw value as its id.
QRadioButton *AssistantSettings::accessButton(AssistantAccess access) const
{
    return qobject_cast<QRadioButton *>(m_access->button(rawValue(access)));
}

AssistantAppRow *AssistantSettings::appRow(AssistantsModel::App app) const
{
    for (AssistantAppRow *row : m_appRows) {
        if (row->app() == app)
            return row;
    }
    return nullptr;
}

// Asks for the section's own hidden flag, which showApprovals sets. Unlike isVisible(), it gives
// the right answer while the pane itself is off screen.
bool AssistantSettings::showsApprovals() const
{
    return !SettingsForm::sectionOf(m_approvalsSection)->isHidden();
}

QList<AssistantApprovalRow *> AssistantSettings::approvalRows() const
{
    return m_approvalRows;
}

// Reads the layout because m_activityRows is a hash and has no order. Rows that showActivity
// dropped have left the layout already, even if they are not deleted yet.
QList<AssistantActivityRow *> AssistantSettings::activityRows() const
{
    QList<AssistantActivityRow *> rows;
    for (int i = 0; i < m_activityLayout->count(); ++i) {
        if (auto *row = qobject_cast<AssistantActivityRow *>(m_activityLayout->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

void AssistantSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Settings files, the relay and drafts may have changed while the tab was away.
    for (AssistantAppRow *row : std::as_const(m_appRows))
        row->refresh();
    // The pane connects no signal for the program's location, so the warning is worked out afresh
    // on each show.
    showInstalled();
    for (AssistantActivityRow *row : std::as_const(m_activityRows))
        row->refresh();
    // A message that came while the tab was away shows now.
    if (m_presenter)
        m_presenter->refresh();
    m_clock->start();
}

void AssistantSettings::hideEvent(QHideEvent *event)
{
    // The rows' ages may fall behind from here on, since showEvent refreshes them before it starts
    // the clock again.
    m_clock->stop();
    QWidget::hideEvent(event);
}

void AssistantSettings::addSwitchSection(SettingsForm *form)
{
    QFormLayout *section = form->addSection(tr("AI assistants"));
    const QString switchText = tr("Let AI assistants use %1").arg(Identity::productName());
    m_enabled = new QCheckBox(switchText);
    m_enabled->setObjectName(QStringLiteral("assistantsEnabled"));
    m_enabled->setAccessibleName(switchText);
    section->addRow(m_enabled);
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        // setChecked in showSwitch fires toggled as well; the comparison keeps it from writing the
        // model's own value back.
        if (on != m_model->enabled())
            m_model->setEnabled(on);
    });

    m_accessChoice = new QWidget;
    m_accessChoice->setObjectName(QStringLiteral("assistantAccess"));
    m_accessChoice->setAccessibleName(tr("They may"));
    // Radio buttons exclude each other by themselves only among siblings, and here each sits in
    // its own level widget. The group makes them exclusive across those parents.
    m_access = new QButtonGroup(m_accessChoice);
    m_access->setExclusive(true);
    auto *levels = new QVBoxLayout(m_accessChoice);
    levels->setContentsMargins(0, 0, 0, 0);
    levels->setSpacing(6);
    for (const AssistantAccess access : allAssistantAccess)
        levels->addWidget(accessLevel(access, m_access));
    section->addRow(tr("They may"), m_accessChoice);
    // idClicked comes from clicks and not from setChecked, so showSwitch can't set this off. An id
    // that matches no level is dropped.
    connect(m_access, &QButtonGroup::idClicked, this, [this](int raw) {
        const std::optional<AssistantAccess> access = assistantAccessFromRawValue(raw);
        if (access && *access != m_model->access())
            m_model->setAccess(*access);
    });
    form->addFooter(tr("Ask your assistant to “make an invoice for Harbour Labs for this month's "
                       "work”: it asks you only what's missing and shows you the invoice before "
                       "anything goes out. Nothing is ever sent without you. What an assistant "
                       "reads goes to that assistant, not to us."));
}

void AssistantSettings::addAppsSection(SettingsForm *form, AssistantAppRow::TimerFactory makeTimer)
{
    QFormLayout *section = form->addSection(tr("Connect an assistant"));
    for (const AssistantsModel::App app : AssistantsModel::allApps()) {
        // `makeTimer` is not moved, because the rows after this one need it too.
        auto *row = new AssistantAppRow(app, m_model, makeTimer);
        section->addRow(row);
        m_appRows.append(row);
    }

    // Symbol and text share one widget so that showInstalled can hide them together.
    m_installWarning = new QWidget;
    m_installWarning->setObjectName(QStringLiteral("installWarning"));
    auto *warningLayout = new QHBoxLayout(m_installWarning);
    warningLayout->setContentsMargins(4, 0, 4, 0);
    warningLayout->setSpacing(6);
    const QColor orange = Appearance::tint(Appearance::Tint::orange, palette());
    auto *symbol = new QLabel;
    symbol->setPixmap(Icons::tinted(Icons::themedOrBundled({QStringLiteral("dialog-warning-symbolic")},
                                        QStringLiteral("exclamationmark-triangle")),
        orange)
                          .pixmap(QSize(warningSymbolSize, warningSymbolSize), devicePixelRatioF()));
    symbol->setAccessibleName(tr("Warning"));
    auto *text = new QLabel(tr("Install %1 first: assistants find it where it is now, and lose "
                               "it if it moves.")
                                .arg(Identity::productName()));
    text->setObjectName(QStringLiteral("installWarningText"));
    // Keeps QLabel from guessing that the text, which has the product name filled in, is rich
    // text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(Appearance::calloutFont(text->font()));
    text->setAccessibleName(text->text());
    Appearance::setTextColor(*text, orange);
    warningLayout->addWidget(symbol, 0, Qt::AlignTop);
    warningLayout->addWidget(text, 1);
    SettingsForm::sectionOf(section)->addFooter(m_installWarning);
}

void AssistantSettings::addApprovalsSection(SettingsForm *form)
{
    m_approvalsSection = form->addSection(tr("Assistants that asked"));
    m_approvalList = listHolder("approvalList", m_approvalLayout);
    m_approvalsSection->addRow(m_approvalList);
}

void AssistantSettings::addActivitySection(SettingsForm *form)
{
    m_activitySection = form->addSection(tr("Activity"));
    m_clear = new QToolButton;
    m_clear->setObjectName(QStringLiteral("clearActivity"));
    m_clear->setText(tr("Clear"));
    m_clear->setAccessibleName(tr("Clear"));
    m_clear->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_clear->setAutoRaise(true);
    m_clear->setFont(Appearance::calloutFont(m_clear->font()));
    SettingsForm::sectionOf(m_activitySection)->setHeaderAccessory(m_clear);
    // The click only tells the model; the rows go when activityChanged runs showActivity.
    connect(m_clear, &QToolButton::clicked, m_model, &AssistantsModel::clearActivity);

    // This text and the list below are two rows of the form, and showActivity shows exactly one of
    // them.
    m_emptyActivity = new QLabel(tr("Nothing yet. What assistants make and change shows here, "
                                    "with Undo for their drafts."));
    m_emptyActivity->setObjectName(QStringLiteral("noActivity"));
    m_emptyActivity->setWordWrap(true);
    Appearance::setTextColor(*m_emptyActivity, Appearance::secondaryTextColor(*m_emptyActivity));
    m_activitySection->addRow(m_emptyActivity);
    m_activityList = listHolder("activityList", m_activityLayout);
    m_activitySection->addRow(m_activityList);
}

void AssistantSettings::showMessages()
{
    DialogPresenter *const presenter = m_presenter;
    // A message from before the pane was made is the welcome's, which showed it already.
    m_model->setMessage(std::nullopt);
    if (!presenter)
        return;
    // The presenter may keep the alert's function after the pane is destroyed. The guarded pointer
    // is null by then, and the function answers with no alert.
    const QPointer<AssistantSettings> pane(this);
    presenter->addAlert([pane]() -> std::optional<PendingAlert> {
        // Only over the tab on screen: a hidden window would hold it unseen.
        if (!pane || !pane->isVisible() || !pane->m_model->message())
            return std::nullopt;
        AssistantsModel *const model = pane->m_model;
        const AssistantsModel::Message message = *model->message();
        PendingAlert alert;
        // The id follows the content, so a different message counts as a different alert. The line
        // break keeps the parts apart: “ab” with “c” and “a” with “bc” get different ids.
        alert.id = QStringLiteral("assistantMessage-") + message.title + u'\n' + message.text;
        alert.title = message.title;
        alert.message = message.text;
        alert.buttons = {{tr("OK"), PendingAlert::Button::Role::normal, {}}};
        // Holds the model and not the pane: the message is the model's and has to be cleared even
        // if the pane has gone in the meantime.
        alert.dismiss = [model = QPointer<AssistantsModel>(model)] {
            if (model)
                model->setMessage(std::nullopt);
        };
        return alert;
    });
    connect(m_model, &AssistantsModel::messageChanged, presenter, &DialogPresenter::refresh);
}

void AssistantSettings::showSwitch()
{
    const bool enabled = m_model->enabled();
    if (m_enabled->isChecked() != enabled)
        m_enabled->setChecked(enabled);
    // The levels are greyed out, not hidden, and the chosen one is still updated below, so it is
    // right when the switch goes on again.
    m_accessChoice->setEnabled(enabled);
    QAbstractButton *chosen = m_access->button(rawValue(m_model->access()));
    if (chosen && !chosen->isChecked())
        chosen->setChecked(true);
}

void AssistantSettings::showInstalled()
{
    m_installWarning->setHidden(m_model->isInApplications());
}

// Fits the rows to the model's list, reusing a row whose assistant is equal. With rows A and B and
// a new list of B and C, B moves to index 0, C is made at index 1, and A is left in `old` and
// deleted.
void AssistantSettings::showApprovals()
{
    struct Listed
    {
        AssistantsModel::Assistant assistant;
        bool allowed;
        QString name;
    };
    QList<Listed> approvals;
    const QStringList names = m_model->approvalNames();
    // Names are matched to approvals by index, so they must be paired before the sort changes the
    // order. value() gives an empty name if the list of names is shorter.
    for (qsizetype index = 0; index < m_model->approvals().size(); ++index) {
        const auto &[assistant, allowed] = m_model->approvals()[index];
        approvals.append({assistant, allowed, names.value(index)});
    }
    std::stable_sort(approvals.begin(), approvals.end(),
        [](const Listed &a, const Listed &b) { return listedBefore(a.assistant, b.assistant); });
    QList<AssistantApprovalRow *> kept;
    QList<AssistantApprovalRow *> old = m_approvalRows;
    for (qsizetype index = 0; index < approvals.size(); ++index) {
        const auto &[assistant, allowed, name] = approvals[index];
        const auto found = std::find_if(old.begin(), old.end(),
            [&assistant](const AssistantApprovalRow *row) { return row->assistant() == assistant; });
        AssistantApprovalRow *row = nullptr;
        if (found != old.end()) {
            row = *found;
            // Leaves in `old` only rows not yet claimed, so two equal assistants never share one
            // and the rest can be dropped below.
            old.erase(found);
            row->setName(name);
            row->setAllowed(allowed);
        } else {
            row = new AssistantApprovalRow(assistant, name, allowed, m_model, m_approvalList);
        }
        // Adds a new row or moves a kept one, as Qt first takes a widget out of the layout it is
        // in. Rows before `index` are already in place, so a kept row can only come from `index`
        // or later.
        m_approvalLayout->insertWidget(int(index), row);
        kept.append(row);
    }
    for (AssistantApprovalRow *gone : std::as_const(old)) {
        m_approvalLayout->removeWidget(gone);
        gone->hide();
        // Deletion waits for the event loop, because this may be running inside a signal from one
        // of that row's own controls.
        gone->deleteLater();
    }
    m_approvalRows = kept;
    SettingsForm::sectionOf(m_approvalsSection)->setHidden(approvals.isEmpty());
}

void AssistantSettings::showActivity()
{
    const QList<AssistantsModel::Activity> &activity = m_model->activity();
    // Of 25 entries the first 20 get rows; of 3, all three do.
    const qsizetype shown = std::min(activity.size(), shownActivity);
    QHash<QUuid, AssistantActivityRow *> kept;
    for (qsizetype index = 0; index < shown; ++index) {
        const AssistantsModel::Activity &entry = activity[index];
        // Taking the row out leaves m_activityRows with just those whose entries are no longer
        // shown, which the loop below removes. An id without a row gives null. When a new entry
        // comes in at the front of a full list, the last row is the one left over.
        AssistantActivityRow *row = m_activityRows.take(entry.id);
        if (row)
            row->setEntry(entry);
        else
            row = new AssistantActivityRow(entry, m_model, m_now, m_activityList);
        m_activityLayout->insertWidget(int(index), row);
        kept.insert(entry.id, row);
    }
    for (AssistantActivityRow *gone : std::as_const(m_activityRows)) {
        m_activityLayout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_activityRows = std::move(kept);
    const bool empty = activity.isEmpty();
    m_clear->setHidden(empty);
    m_activitySection->setRowVisible(m_emptyActivity, empty);
    m_activitySection->setRowVisible(m_activityList, !empty);
}

void AssistantSettings::followRecords(const ObjectChanges &changes)
{
    // Nothing is lost by skipping a hidden pane, since showEvent refreshes the rows.
    if (!isVisible() || m_activityRows.isEmpty())
        return;
    // Any change to a document or to a record it owns (its lines, discounts, fees) may make
    // it one the user changed since an assistant left it.
    const auto isDocumentContent = [](const Record *record) {
        return dynamic_cast<const Document *>(record) != nullptr
            || record->entity().relationship(u"document") != nullptr;
    };
    const auto any = [&](const QList<Record *> &records) {
        return std::any_of(records.begin(), records.end(), isDocumentContent);
    };
    const bool touched = any(changes.deleted) || any(changes.refreshed) || any(changes.updated)
        || any(changes.inserted);
    if (!touched)
        return;
    // The change isn't traced to a particular entry, so every row checks its own again.
    for (AssistantActivityRow *row : std::as_const(m_activityRows))
        row->refresh();
}

#include "moc_AssistantSettings.cpp"
