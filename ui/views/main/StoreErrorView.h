#pragma once

#include <QWidget>

class ContentUnavailable;
class QLabel;

// Shown instead of a window's content when the app's data couldn't be opened: a warning, the
// title "Quillmoor couldn't open its data" and the reason.
class StoreErrorView : public QWidget
{
    Q_OBJECT

public:
    explicit StoreErrorView(const QString &message, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *titleLabel() const;
    [[nodiscard]] QLabel *messageLabel() const;

private:
    ContentUnavailable *const m_content;
};
