/*
 * Lays out a titled text field with its presets menu and keeps the field, the stored text and the
 * menu in step. Typed text travels through the Bindings object, a chosen preset goes into the
 * field and the binding directly, and the session's changed signal brings stored changes back
 * through refresh. The menu is rebuilt from the session's context whenever it is about to show, so
 * a newly saved preset needs no extra update here. Session, model and opener may each be null or
 * be destroyed first; the entries that need them are then missing, disabled or without effect.
 */
#include "ui/views/editor/DocumentTextBlock.h"

#include "ui/views/editor/Bindings.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/EditorHeading.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/LinkButton.h"

#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SettingsOpener.h"
#include "ui/models/navigation/SettingsTab.h"

#include "core/documents/DocumentSession.h"
#include "core/model/TextPreset.h"
#include "core/values/Graphemes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString placeholder(TextPresetKind kind)
{
    // The intro leaves the switch and shares the final return, which also keeps a value outside
    // both cases from falling off the end.
    switch (kind) {
    case TextPresetKind::outro:
        return DocumentTextBlock::tr("e.g. Please pay within the payment terms. Thank you!");
    case TextPresetKind::intro:
        break;
    }
    return DocumentTextBlock::tr("e.g. Thank you for your order. As agreed, I'm billing:");
}

} // namespace

DocumentTextBlock::DocumentTextBlock(const QString &title, TextPresetKind kind,
    Binding<QString> text, DocumentSession *session, DocumentsModel *model,
    SettingsOpener *opener, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_text(std::move(text))
    , m_session(session)
    , m_model(model)
    , m_opener(opener)
    , m_bindings(new Bindings(this))
    , m_field(new GrowingTextEdit(minimumLines, maximumLines, this))
    , m_presets(new QToolButton(this))
    , m_menu(new QMenu(this))
{
    // As tall as its contents: the field grows, the block follows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_presets->setObjectName(QStringLiteral("presets"));
    m_presets->setText(tr("Presets"));
    // Each text block has one: read out, it names its text.
    m_presets->setAccessibleName(tr("%1 presets").arg(title));
    m_presets->setPopupMode(QToolButton::InstantPopup);
    m_presets->setAutoRaise(true);
    m_presets->setFocusPolicy(Qt::TabFocus);
    m_presets->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &DocumentTextBlock::rebuildMenu);

    m_field->setObjectName(QStringLiteral("text"));
    m_field->setAccessibleName(title);
    m_field->setPlaceholderText(placeholder(kind));

    // Shown as written: the printed document gives these marks their meaning.
    auto *hint = new QLabel(tr("Start a line with “- ” for a bullet point; **text** is bold."), this);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setFont(Appearance::captionFont(hint->font()));
    QColor tertiary = Appearance::secondaryTextColor(*this);
    tertiary.setAlphaF(tertiary.alphaF() * 0.75f);
    Appearance::setTextColor(*hint, tertiary);

    auto *header = new QHBoxLayout;
    header->addWidget(new EditorHeading(title, this));
    header->addStretch();
    header->addWidget(m_presets);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(header);
    layout->addWidget(m_field);
    layout->addWidget(hint);

    m_bindings->bind(m_field, m_text);
    if (session)
        connect(session, &DocumentSession::changed, this, &DocumentTextBlock::refresh);
    // Fills the menu once up front, so that presetsMenu() has its entries even before the first
    // opening.
    rebuildMenu();
}

QString DocumentTextBlock::presetLabel(const QString &title, const QString &text)
{
    if (!title.isEmpty())
        return title;
    // An untitled text of 60 characters, for example, is listed under its first 40, with a line
    // break among them turned into a space.
    QString label = Graphemes::left(text, menuLabelLength);
    // A menu item has one line.
    label.replace(u'\n', u' ');
    return label;
}

void DocumentTextBlock::savePreset()
{
    // Takes the text from the field and not from the binding, so typing that has not reached the
    // document yet is part of the preset.
    if (m_model)
        m_model->savePreset(m_kind, m_field->text());
}

void DocumentTextBlock::choose(const QString &text)
{
    // An edit, so that Undo in the field brings the earlier text back.
    m_field->replaceText(text);
    // The next line stores this same text, so the field is left with no edit of its own to write.
    m_field->document()->setModified(false);
    m_text.set(text);
}

void DocumentTextBlock::refresh()
{
    m_bindings->refresh();
}

void DocumentTextBlock::rebuildMenu()
{
    // Clearing also deletes the old actions, which the menu owns, and their connections go with
    // them.
    m_menu->clear();
    const QList<TextPreset *> presets
        = m_session ? TextPreset::all(m_kind, m_session->context()) : QList<TextPreset *>();
    for (const TextPreset *preset : presets) {
        QAction *action
            = m_menu->addAction(LinkButton::literal(presetLabel(preset->title(), preset->text())));
        // The text is copied into the handler, so a click does not depend on the preset object
        // still existing.
        connect(action, &QAction::triggered, this,
            [this, text = preset->text()] { choose(text); });
    }
    if (!presets.isEmpty())
        m_menu->addSeparator();
    QAction *save = m_menu->addAction(tr("Save as Preset"));
    save->setObjectName(QStringLiteral("savePreset"));
    // Decided as the menu is built: a text of nothing but spaces or line breaks counts as empty
    // and cannot become a preset.
    save->setEnabled(m_model && !m_field->text().trimmed().isEmpty());
    connect(save, &QAction::triggered, this, &DocumentTextBlock::savePreset);
    QAction *edit = m_menu->addAction(tr("Edit Presets…"));
    edit->setObjectName(QStringLiteral("editPresets"));
    edit->setEnabled(!m_opener.isNull());
    connect(edit, &QAction::triggered, this, &DocumentTextBlock::editPresets);
}

void DocumentTextBlock::editPresets()
{
    if (!m_opener)
        return;
    // The tab is set before the settings open, so that they come up on the texts; without a model
    // or navigator they still open.
    if (Navigator *navigator = m_model ? m_model->navigator() : nullptr)
        navigator->setSettingsTab(SettingsTab::texts);
    m_opener->openSettings();
}

#include "moc_DocumentTextBlock.cpp"
