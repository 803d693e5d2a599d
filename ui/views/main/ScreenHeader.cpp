/*
 * Lays out one row: leading controls, the title above the subtitle, then a stretch that pushes the
 * toolbar to the trailing end. Both texts go through one helper, which skips unchanged text and
 * keeps each label's accessible name equal to what it shows. The labels themselves hold the state,
 * so title() and subtitle() read it back from them. Only a change of title is signalled.
 */
#include "ui/views/main/ScreenHeader.h"

#include "ui/views/widgets/Appearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

void setPlainText(QLabel &label, const QString &text)
{
    if (label.text() == text)
        return;
    label.setText(text);
    label.setAccessibleName(text);
}

} // namespace

ScreenHeader::ScreenHeader(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_subtitle(new QLabel(this))
    , m_toolbar(new QWidget(this))
    , m_toolbarLayout(new QHBoxLayout(m_toolbar))
    , m_leadingLayout(new QHBoxLayout)
{
    setObjectName(QStringLiteral("screenHeader"));
    m_title->setObjectName(QStringLiteral("screenTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Appearance::headingFont(m_title->font()));
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    // The font is set before the minimum height below, which is measured from it.
    m_subtitle->setFont(Appearance::calloutFont(m_subtitle->font()));
    Appearance::setTextColor(*m_subtitle, Appearance::secondaryTextColor(*this));
    // An empty subtitle still takes its line.
    m_subtitle->setMinimumHeight(m_subtitle->fontMetrics().height());
    m_toolbar->setObjectName(QStringLiteral("screenToolbar"));
    m_toolbarLayout->setContentsMargins(0, 0, 0, 0);
    m_toolbarLayout->setSpacing(8);

    auto *titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(0);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    auto *layout = new QHBoxLayout(this);
    // The main window's plain title row has the same margins.
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    m_leadingLayout->setContentsMargins(0, 0, 0, 0);
    m_leadingLayout->setSpacing(8);
    // The leading layout is made without a parent; adding it here ties it to the row, so widgets
    // put in it later become children of the header.
    layout->addLayout(m_leadingLayout);
    layout->addLayout(titles);
    layout->addStretch(1);
    layout->addWidget(m_toolbar, 0, Qt::AlignVCenter);

    // The label starts empty, so a non-empty title emits titleChanged() here, before anyone can
    // have connected to it.
    setTitle(title);
}

QString ScreenHeader::title() const
{
    return m_title->text();
}

QString ScreenHeader::subtitle() const
{
    return m_subtitle->text();
}

void ScreenHeader::setTitle(const QString &title)
{
    // Checked here as well as in setPlainText(), because the signal must go out only when the text
    // differs.
    if (m_title->text() == title)
        return;
    setPlainText(*m_title, title);
    emit titleChanged();
}

void ScreenHeader::setSubtitle(const QString &subtitle)
{
    setPlainText(*m_subtitle, subtitle);
}

void ScreenHeader::addToolbarWidget(QWidget *widget)
{
    m_toolbarLayout->addWidget(widget);
}

void ScreenHeader::addLeadingWidget(QWidget *widget)
{
    m_leadingLayout->addWidget(widget, 0, Qt::AlignVCenter);
}

#include "moc_ScreenHeader.cpp"
