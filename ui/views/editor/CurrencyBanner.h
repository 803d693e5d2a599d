#pragma once

#include <QPointer>
#include <QWidget>

class DocumentSession;
class QLabel;
class QPushButton;

// The offer to switch the document to the currency its client usually pays in, shown while
// the session suggests one. "Use …" accepts it: the currency changes, every amount keeps its
// number, and the suggestion (with the banner) goes away. Choosing another client is the only
// other way it changes.
class CurrencyBanner : public QWidget
{
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr int spacing = 10;
    static constexpr qreal radius = 8;

    // `session` must outlive the banner.
    explicit CurrencyBanner(DocumentSession *session, QWidget *parent = nullptr);

    // "Acme usually pays in USD. The prices stay as they are if you switch."
    [[nodiscard]] static QString message(const QString &clientName, const QString &code);

    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] QPushButton *useButton() const { return m_use; }

    // Shows the session's suggestion; hidden without one.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QPointer<DocumentSession> m_session;
    QLabel *const m_icon;
    QLabel *const m_message;
    QPushButton *const m_use;
};
