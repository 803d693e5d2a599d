#pragma once

#include <QWidget>

class ContentUnavailable;
class QLabel;

// Shown instead of a window's content when the app's data couldn't be opened: a warning, the
// title "Quillmoor couldn't open its data", the reason and, once given, the way out (restoring
// a backup).
class StoreErrorView : public QWidget
{
    Q_OBJECT

public:
    explicit StoreErrorView(const QString &message, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *titleLabel() const;
    [[nodiscard]] QLabel *messageLabel() const;
    // Puts `wayOut` under the reason; the view owns it.
    void setWayOut(QWidget *wayOut);
    [[nodiscard]] QWidget *wayOut() const { return m_wayOut; }

private:
    ContentUnavailable *const m_content;
    QWidget *m_wayOut = nullptr;
};
