#pragma once

#include <QObject>
#include <QString>

// The text of the app's taskbar badge: empty for none, else the overdue count in digits. Tests
// and the self-check read it here; the taskbar and the tray only show it. Main thread only.
class DockBadge final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit DockBadge(QObject *parent = nullptr);

    [[nodiscard]] const QString &text() const { return m_text; }
    void setText(const QString &text);

signals:
    void textChanged();

private:
    QString m_text;
};
