#pragma once

#include "ui/views/editor/CatalogChoice.h"

#include <QFrame>
#include <QList>
#include <QPointer>

#include <functional>

class CatalogItem;
class DocumentSession;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The searchable list of catalog items that pops up under the line section's catalog button.
// A click on an item, or Return on the highlighted one (Down and Up move the highlight), hands
// it to `choose`; the chooser itself adds nothing. It lists anew on every keystroke. Escape or
// a click outside closes it without a choice. A reader hears each item the keys highlight, and
// the message once nothing is listed, as the focus's place while the search field keeps the
// keyboard (SearchResults does the same for a list view).
class CatalogChooser : public QFrame
{
    Q_OBJECT

public:
    static constexpr QSize fixedSize {380, 360};

    using Choose = std::function<void(CatalogItem &)>;

    CatalogChooser(DocumentSession *session, Choose choose, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    // What is listed now, in order.
    [[nodiscard]] const QList<CatalogChoice> &choices() const { return m_choices; }
    // The message shown instead of the list; empty while items are listed.
    [[nodiscard]] QString message() const;
    // The clickable row of the listed item at `index`.
    [[nodiscard]] QWidget *row(qsizetype index) const;
    // The index of the highlighted item; -1 while nothing is listed.
    [[nodiscard]] qsizetype current() const { return m_current; }

    // Opens under `anchor`, leading edges aligned, the search empty and focused.
    void popUp(const QWidget &anchor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void list();
    void highlight(qsizetype index);
    // After a key that may have changed the highlight: the highlighted item, unless it is the
    // one heard last, or the message once the list has gone empty.
    void announce();

    DocumentSession *const m_session;
    const Choose m_choose;
    QLineEdit *const m_search;
    QStackedWidget *const m_stack;
    QLabel *const m_message;
    QScrollArea *const m_scroll;
    QVBoxLayout *m_rows = nullptr;
    QList<CatalogChoice> m_choices;
    QList<QAbstractButton *> m_rowWidgets;
    qsizetype m_current = -1;
    // The item heard last (gone once the list is made anew), and whether the message was heard
    // since an item was.
    QPointer<QWidget> m_heard;
    bool m_messageHeard = false;
};
