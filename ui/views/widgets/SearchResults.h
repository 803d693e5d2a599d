#pragma once

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QString>

class QAccessibleEvent;
class QLabel;
class QListView;
class QWidget;

// A search field whose arrow keys choose among the results in a list beside it: the focus stays
// in the field. A list's current row reports itself focused to assistive technology whether the
// list has the focus or not, so the chosen row is only selected, never current, and the field
// says which row is chosen in its description. A reader speaks neither a selection nor a
// description, though: as the user's own keys change the choice, announce() hands the reader
// the chosen row as the focus's new place, as a combo box's popup does, and the field keeps the
// keyboard (the next caret move takes the reader back to it). A list that the keys leave empty
// is heard the same way, as the note that stands in its place ("No matches …"). Main thread
// only.
class SearchResults
{
public:
    // What hands an announcement to assistive technology.
    using Reader = void (*)(QAccessibleEvent *event);

    // `list`, `field` and `note` (what shows in the list's place while it is empty) outlive this.
    SearchResults(QListView *list, QWidget *field, QLabel *note);

    // Puts `reader` in place of QAccessible::updateAccessibility, which passes an event on only
    // while assistive technology is active (never under the offscreen platform, where tests
    // read the announcements instead); null restores it. Answers the reader it replaced.
    static Reader installReader(Reader reader);
    // Hands `event` to the reader: the installed one, else Qt's bridge.
    static void tell(QAccessibleEvent &event);

    // The chosen row, or an invalid index.
    [[nodiscard]] QModelIndex chosen() const;

    // Chooses `index` of the list (an invalid index: none, after which the next chosen row is
    // heard whatever was heard before) and lets the field describe it as `spoken`.
    void choose(const QModelIndex &index, const QString &spoken);
    // After a key that may have changed the choice: a reader hears the chosen row (its
    // accessible text) unless it was the last one heard, with the same words, and still shows:
    // a list made anew (each letter typed) shows a row of its own even where its words are the
    // last ones, and the row heard before is gone before a reader may have read it. With no
    // row chosen and the note showing: the note, once the list has gone empty (not again at
    // each further letter that finds nothing). Nothing while the field hasn't the focus.
    void announce();
    // Hears the next chosen row even when it is the last one heard (the list shows anew), and
    // the note.
    void forget();

private:
    QListView *const m_list;
    QWidget *const m_field;
    QLabel *const m_note;
    // The last row heard, invalid once its list was made anew, and the words it was heard with.
    QPersistentModelIndex m_heardRow;
    QString m_heard;
    // The note was heard since a row was.
    bool m_noteHeard = false;

    static inline Reader s_reader = nullptr;
};
