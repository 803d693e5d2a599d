#pragma once

#include "ui/views/widgets/SearchResults.h"

#include <QFrame>
#include <QList>
#include <QLocale>
#include <QString>

#include <functional>

class Client;
class Context;
class QLabel;
class QLineEdit;
class QListView;
class QStandardItemModel;
class QStackedWidget;

// The popup under the document header's client button: a search field over every client of
// a context, narrowed as the user types, in which one click (or Return on the current row)
// picks a client. It hands the client to its caller and closes; it changes nothing itself.
// Clicking outside closes it without a choice. Made afresh for each opening, so the search
// starts empty; it deletes itself when closed. Main thread only.
class ClientChooser : public QFrame
{
    Q_OBJECT

public:
    static constexpr int chooserWidth = 320;
    static constexpr int chooserHeight = 340;

    // One listed client: its name as lists show it and "number · city" (either alone, or
    // empty).
    struct Entry
    {
        Client *client = nullptr;
        QString name;
        QString detail;
    };

    // The clients of `context` that `search` matches, ascending by name with the localized
    // standard comparison, equal names in the fetch's order. A failing fetch lists none.
    [[nodiscard]] static QList<Entry> entries(
        Context *context, const QString &search, const QLocale &locale = QLocale());
    // What the chooser says when `search` lists nothing: decided on the text as typed, so a
    // search of spaces over no clients reads as a search.
    [[nodiscard]] static QString emptyText(const QString &search);

    // `context` must outlive the chooser; `choose` is called at most once.
    ClientChooser(
        Context *context, std::function<void(Client *)> choose, QWidget *parent = nullptr);

    // Shows the chooser below `anchor`, its left edge on the anchor's, with the search focused.
    void popUp(QWidget *anchor);

    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QListView *list() const { return m_list; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    [[nodiscard]] const QList<Entry> &shown() const { return m_entries; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    // Chooses the row the search field's Return picks.
    void choose(int row);
    void pick(int row);

    Context *const m_context;
    const std::function<void(Client *)> m_choose;
    QLineEdit *const m_search;
    QStackedWidget *const m_pages;
    QListView *const m_list;
    QStandardItemModel *const m_model;
    QLabel *const m_empty;
    SearchResults m_chosen;
    QList<Entry> m_entries;
};
