#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

class ContentUnavailable;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class Record;
class RecordListModel;
struct ObjectChanges;

// The inspector column of a record screen (clients, catalog and screens of that shape): the
// record's editor for the one selected record, a "nothing selected" page when nothing (or a
// record that no longer exists) is selected, and for several records their count with bulk
// actions. The editor is made anew whenever another record is shown, so its focus and lookups
// start fresh. The column follows the model's selection and changes made elsewhere (a selected
// record deleted or added on another computer).
//
// An inspector of its own makes the editor and words the count; it adds its bulk buttons in
// order, the delete button among them, and calls showSelection() once they exist.
class RecordInspector : public QWidget
{
    Q_OBJECT

public:
    // What the two pages without an editor show.
    struct Pages
    {
        QIcon noneIcon;
        QString noneTitle;
        QString noneDescription;
        QIcon severalIcon;
    };

    [[nodiscard]] ContentUnavailable *noSelectionView() const { return m_none; }
    [[nodiscard]] ContentUnavailable *severalView() const { return m_several; }
    [[nodiscard]] QPushButton *deleteButton() const { return m_delete; }
    // The page on show: the editor itself while one shows.
    [[nodiscard]] QWidget *currentView() const;

protected:
    // `model` is not owned and must outlive the inspector.
    RecordInspector(RecordListModel *model, const Pages &pages, QWidget *parent);

    // A new editor of the record, which exists and isn't deleted.
    [[nodiscard]] virtual QWidget *makeEditor(Record *record) = 0;
    // Words the several page for `count` selected records: its title and button texts.
    virtual void showCount(qsizetype count) = 0;

    // Null unless one existing record is selected.
    [[nodiscard]] QWidget *shownEditor() const { return m_editor; }
    // A bulk button on the several page, after those added before.
    [[nodiscard]] QPushButton *addBulkButton();
    // The bulk button that asks to delete the selection, drawn as destructive.
    [[nodiscard]] QPushButton *addDeleteButton();
    // Sets a bulk button's text and accessible name when they change.
    static void setButtonText(QPushButton *button, const QString &text);
    void showSelection();

private:
    void dropEditor();
    void follow(const ObjectChanges &changes);

    RecordListModel *const m_model;
    QStackedWidget *const m_pages;
    ContentUnavailable *const m_none;
    ContentUnavailable *const m_several;
    QScrollArea *const m_editorPage;
    QPushButton *m_delete = nullptr; // a child of the several page
    QPointer<QWidget> m_editor;
    Record *m_editorRecord = nullptr; // the record m_editor shows
};
