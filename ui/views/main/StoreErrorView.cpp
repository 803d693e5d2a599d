#include "ui/views/main/StoreErrorView.h"

#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"

#include "core/values/Identity.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

StoreErrorView::StoreErrorView(const QString &message, QWidget *parent)
    : QWidget(parent)
    , m_content(new ContentUnavailable(Icons::warning(*this),
          tr("%1 couldn't open its data").arg(Identity::productName()), message, this,
          ContentUnavailable::Scale::window))
{
    setObjectName(QStringLiteral("storeError"));
    m_content->iconLabel()->setAccessibleName(tr("Warning"));
    // The reason comes from the file system or the database: plain text, and selectable so
    // that it can be copied into a question for help.
    m_content->descriptionLabel()->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
}

QLabel *StoreErrorView::titleLabel() const
{
    return m_content->titleLabel();
}

void StoreErrorView::setWayOut(QWidget *wayOut)
{
    if (m_wayOut)
        delete m_wayOut->parentWidget();
    m_wayOut = wayOut;
    if (!wayOut)
        return;
    // Centred under the reason, at the width its own maximum gives.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(wayOut, 100);
    layout->addStretch(1);
    m_content->addWidget(row);
}

QLabel *StoreErrorView::messageLabel() const
{
    return m_content->descriptionLabel();
}

#include "moc_StoreErrorView.cpp"
