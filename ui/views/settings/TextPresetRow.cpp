/*
 * Shows one text preset as a small editor and gives its controls names that a screen reader can
 * tell apart. Bindings carry the title and text between the fields and the preset, while the kind
 * is a plain label that refresh() updates. The accessible names depend on the preset's kind and
 * title and on the row's number, so refresh(), setNumber() and the RowNames callback all end in
 * showNames(). Deleting is left to the function passed in.
 */
#include "ui/views/settings/TextPresetRow.h"

#include "ui/views/editor/Bindings.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/RowNames.h"

#include "core/model/TextPreset.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The preset as a reader names it: every row has a name field, a text and a delete button,
// which read out alike unless each names its preset, an untitled one by its place.
// The preset as its row's names read it: by kind and title, else by kind and place; where two
// presets read the same, with the place too.
QString readAloud(QWidget &row, const TextPreset &preset, qsizetype number)
{
    const bool intro = preset.kind() == TextPresetKind::intro;
    // Trimmed, so a title made of spaces counts as no title.
    const QString title = preset.title().trimmed();
    const QString titled = title.isEmpty()
        ? QString()
        : (intro ? TextPresetRow::tr("intro preset %1") : TextPresetRow::tr("closing preset %1"))
              .arg(title);
    QString place;
    if (title.isEmpty()) {
        const QString untitled = intro ? TextPresetRow::tr("untitled intro preset")
                                       : TextPresetRow::tr("untitled closing preset");
        place = number > 0 ? TextPresetRow::tr("%1 %2").arg(untitled).arg(number) : untitled;
    } else {
        // For an intro preset called "Thanks" at place 2, titled is "intro preset Thanks" and
        // place is "preset 2". Without a title, titled is empty and place is "untitled intro
        // preset 2". A number of 0 means the place is not known yet and is left out.
        place = number > 0 ? TextPresetRow::tr("preset %1").arg(number) : TextPresetRow::tr("preset");
    }
    return RowNames::row(row, titled, place);
}

} // namespace

TextPresetRow::TextPresetRow(TextPreset *preset, std::function<void()> remove, QWidget *parent)
    : QWidget(parent)
    , m_preset(preset)
    , m_bindings(new Bindings(this))
    , m_kind(new QLabel(this))
    , m_title(new QLineEdit(this))
    , m_delete(new QToolButton(this))
    , m_text(new GrowingTextEdit(2, 6, this))
{
    // A row's names can depend on the other rows too, when two presets read the same, so RowNames
    // is given a way to have them set again. The callback uses the members, which the initialiser
    // list has already created.
    RowNames::watch(*this, [this] { showNames(); });
    setObjectName(QStringLiteral("textPresetRow"));
    m_kind->setObjectName(QStringLiteral("presetKind"));
    m_kind->setTextFormat(Qt::PlainText);
    QFont kindFont = Appearance::captionFont(m_kind->font());
    kindFont.setWeight(QFont::DemiBold);
    m_kind->setFont(kindFont);
    Appearance::setTextColor(*m_kind, Appearance::secondaryTextColor(*m_kind));
    // One width for both kinds lines up the name fields from row to row.
    m_kind->setFixedWidth(kindWidth);
    m_kind->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);

    m_title->setObjectName(QStringLiteral("presetTitle"));
    m_title->setPlaceholderText(tr("Name"));

    m_delete->setObjectName(QStringLiteral("presetDelete"));
    m_delete->setAutoRaise(true);
    m_delete->setIcon(Icons::symbol(Icons::Symbol::minusCircle));
    m_delete->setIconSize(QSize(18, 18));
    m_delete->setToolTip(tr("Delete preset"));
    connect(m_delete, &QToolButton::clicked, this, [remove = std::move(remove)] {
        // Calling an empty std::function would throw, so a row made without a remove function has
        // a button that does nothing.
        if (remove)
            remove();
    });

    m_text->setObjectName(QStringLiteral("presetText"));
    m_text->setPlaceholderText(tr("Text"));

    auto *firstLine = new QHBoxLayout;
    firstLine->setSpacing(8);
    firstLine->addWidget(m_kind);
    firstLine->addWidget(m_title, 1);
    firstLine->addWidget(m_delete);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(firstLine);
    layout->addWidget(m_text);

    m_bindings->bind(m_title, changes(preset, &TextPreset::title, &TextPreset::setTitle));
    m_bindings->bind(m_text, changes(preset, &TextPreset::text, &TextPreset::setText));
    // Sets what the bindings do not cover: the kind label and the accessible names. The number is
    // still 0 here, so an untitled preset is named without a place until setNumber() is called.
    refresh();
}

void TextPresetRow::refresh()
{
    m_bindings->refresh();
    const QString kind = title(m_preset->kind());
    if (m_kind->text() != kind) {
        m_kind->setText(kind);
        m_kind->setAccessibleName(kind);
    }
    // Done even when the kind is the same, since the title may have changed and the names are
    // built from the preset, not from the field.
    showNames();
}

void TextPresetRow::setNumber(qsizetype number)
{
    if (m_number == number)
        return;
    m_number = number;
    showNames();
}

void TextPresetRow::showNames()
{
    const QString preset = readAloud(*this, *m_preset, m_number);
    RowNames::setName(*m_title, tr("Name of %1").arg(preset));
    RowNames::setName(*m_text, tr("Text of %1").arg(preset));
    RowNames::setName(*m_delete, tr("Delete %1").arg(preset));
}

#include "moc_TextPresetRow.cpp"
