#include "ui/views/main/StoreErrorView.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"

#include "core/values/Identity.h"

#include <QLabel>
#include <QVBoxLayout>

StoreErrorView::StoreErrorView(const QString &message, QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(tr("%1 couldn't open its data").arg(Identity::productName()), this))
    , m_message(new QLabel(message, this))
{
    setObjectName(QStringLiteral("storeError"));

    m_icon->setPixmap(Icons::warning(*this).pixmap(QSize(48, 48), devicePixelRatioF()));
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setAccessibleName(tr("Warning"));

    m_title->setObjectName(QStringLiteral("storeErrorTitle"));
    m_title->setAccessibleName(m_title->text());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(Appearance::titleFont(m_title->font()));

    m_message->setObjectName(QStringLiteral("storeErrorMessage"));
    // The reason comes from the file system or the database; never read it as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAccessibleName(message);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Appearance::setTextColor(*m_message, Appearance::secondaryTextColor(*this));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    // Without an alignment the label takes the full width, so its wrapped lines get their height.
    layout->addWidget(m_message);
    layout->addStretch(1);
}
