#pragma once

#include "ui/views/editor/CatalogChoice.h"

#include <QFrame>
#include <QList>

#include <functional>

class CatalogItem;
class DocumentSession;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

// The searchable list of catalog items that pops up under the line section's catalog button.
// A click on an item hands it to `choose`; the chooser itself adds nothing. It lists anew on
// every keystroke. Clicking outside closes it without a choice.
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

    // Opens under `anchor`, leading edges aligned, the search empty and focused.
    void popUp(const QWidget &anchor);

private:
    void list();

    DocumentSession *const m_session;
    const Choose m_choose;
    QLineEdit *const m_search;
    QStackedWidget *const m_stack;
    QLabel *const m_message;
    QVBoxLayout *m_rows = nullptr;
    QList<CatalogChoice> m_choices;
    QList<QWidget *> m_rowWidgets;
};
