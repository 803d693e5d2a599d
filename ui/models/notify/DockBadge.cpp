/*
 * Holds the badge text and signals only when it really changes.
 */
#include "ui/models/notify/DockBadge.h"

DockBadge::DockBadge(QObject *parent)
    : QObject(parent)
{ }

void DockBadge::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

#include "moc_DockBadge.cpp"
