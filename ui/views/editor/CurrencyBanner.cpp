/*
 * Offers to switch the document to the currency the session suggests, in a tinted strip with an
 * icon, a message and a button. refresh() pulls the suggestion from the session and shows or hides
 * the whole strip accordingly. The button only tells the session to accept; the strip itself
 * changes when refresh() runs again, as this code connects to no session signal.
 */
#include "ui/views/editor/CurrencyBanner.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/values/PlainText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

CurrencyBanner::CurrencyBanner(DocumentSession *session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_icon(new QLabel(this))
    , m_message(new QLabel(this))
    , m_use(new QPushButton(this))
{
    setObjectName(QStringLiteral("currencyBanner"));
    const QFont callout = Appearance::calloutFont(font());
    // The icon is as tall as one line of the message's font.
    const int iconSize = QFontMetrics(callout).height();
    m_icon->setPixmap(Icons::symbol(Icons::Symbol::info).pixmap(iconSize, iconSize));
    m_message->setObjectName(QStringLiteral("currencyMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(callout);
    m_use->setObjectName(QStringLiteral("useCurrency"));
    // Keeps Return in a surrounding dialog from pressing this button.
    m_use->setAutoDefault(false);
    connect(m_use, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->acceptSuggestedCurrency();
    });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addWidget(m_message, 1, Qt::AlignVCenter);
    layout->addWidget(m_use, 0, Qt::AlignVCenter);
    refresh();
}

// Name and code go into one arg() call, so a percent sign in a client's name can't be mistaken for
// a placeholder.
QString CurrencyBanner::message(const QString &clientName, const QString &code)
{
    // The banner's line starts with the name: left to right whatever its letters.
    return PlainText::leftToRightStart(clientName)
        + tr("%1 usually pays in %2. The prices stay as they are if you switch.")
              .arg(PlainText::isolated(clientName), code);
}

void CurrencyBanner::refresh()
{
    // A missing session counts as no suggestion, so the strip hides and the session isn't used
    // below.
    const QString code = m_session ? m_session->suggestedCurrencyText() : QString();
    if (code.isEmpty()) {
        hide();
        return;
    }
    const Client *client = m_session->document()->client();
    const QString text = message(client ? client->displayName() : tr("This client"), code);
    // Unchanged texts are left alone, which spares a new layout and a needless accessibility
    // change on repeated refreshes.
    if (m_message->text() != text) {
        m_message->setText(text);
        m_message->setAccessibleName(text);
    }
    const QString use = tr("Use %1").arg(code);
    if (m_use->text() != use) {
        m_use->setText(use);
        m_use->setAccessibleName(use);
    }
    show();
}

void CurrencyBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Appearance::tint(Appearance::Tint::blue, palette());
    // Mostly transparent, so the background shows through; the icon, text and button are child
    // widgets painted on top.
    fill.setAlphaF(0.08f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, fill);
}

#include "moc_CurrencyBanner.cpp"
