#pragma once

#include <QPointer>
#include <QWidget>

class ClientEditor;
class ClientsModel;
class ContentUnavailable;
class QPushButton;
class QScrollArea;
class QStackedWidget;
struct ObjectChanges;

// The clients screen's inspector column: the client editor for the one selected client, "No
// Client Selected" when nothing (or a client that no longer exists) is selected, and for
// several clients their count with a delete action. The editor is made anew whenever another
// client is shown, so its focus starts fresh.
class ClientInspector : public QWidget
{
    Q_OBJECT

public:
    // `model` is not owned and must outlive the inspector.
    explicit ClientInspector(ClientsModel *model, QWidget *parent = nullptr);

    // Null unless one existing client is selected.
    [[nodiscard]] ClientEditor *editor() const;
    [[nodiscard]] ContentUnavailable *noSelectionView() const { return m_none; }
    [[nodiscard]] ContentUnavailable *severalView() const { return m_several; }
    [[nodiscard]] QPushButton *deleteButton() const { return m_delete; }
    // The page on show.
    [[nodiscard]] QWidget *currentView() const;

private:
    void showSelection();
    void dropEditor();
    void follow(const ObjectChanges &changes);

    ClientsModel *const m_model;
    QStackedWidget *const m_pages;
    ContentUnavailable *const m_none;
    ContentUnavailable *const m_several;
    QPushButton *const m_delete;
    QScrollArea *const m_editorPage;
    QPointer<ClientEditor> m_editor;
};
