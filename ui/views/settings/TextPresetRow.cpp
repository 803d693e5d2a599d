#include "ui/views/settings/TextPresetRow.h"

#include "ui/views/editor/Bindings.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/Icons.h"

#include "core/model/TextPreset.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

TextPresetRow::TextPresetRow(TextPreset *preset, std::function<void()> remove, QWidget *parent)
    : QWidget(parent)
    , m_preset(preset)
    , m_bindings(new Bindings(this))
    , m_kind(new QLabel(this))
    , m_title(new QLineEdit(this))
    , m_delete(new QToolButton(this))
    , m_text(new GrowingTextEdit(2, 6, this))
{
    setObjectName(QStringLiteral("textPresetRow"));
    m_kind->setObjectName(QStringLiteral("presetKind"));
    m_kind->setTextFormat(Qt::PlainText);
    QFont kindFont = Appearance::captionFont(m_kind->font());
    kindFont.setWeight(QFont::DemiBold);
    m_kind->setFont(kindFont);
    Appearance::setTextColor(*m_kind, Appearance::secondaryTextColor(*m_kind));
    m_kind->setFixedWidth(kindWidth);
    m_kind->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);

    m_title->setObjectName(QStringLiteral("presetTitle"));
    m_title->setAccessibleName(tr("Name"));
    m_title->setPlaceholderText(tr("Name"));

    m_delete->setObjectName(QStringLiteral("presetDelete"));
    m_delete->setAutoRaise(true);
    m_delete->setIcon(Icons::symbol(Icons::Symbol::minusCircle));
    m_delete->setIconSize(QSize(18, 18));
    m_delete->setAccessibleName(tr("Delete preset"));
    m_delete->setToolTip(tr("Delete preset"));
    connect(m_delete, &QToolButton::clicked, this, [remove = std::move(remove)] {
        if (remove)
            remove();
    });

    m_text->setObjectName(QStringLiteral("presetText"));
    m_text->setAccessibleName(tr("Text"));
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
}

#include "moc_TextPresetRow.cpp"
