#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

class CatalogItemEditor;
class CatalogModel;
class ContentUnavailable;
class Navigator;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class SettingsOpener;
struct ObjectChanges;

// The catalog screen's inspector column: the item editor for the one selected item, "No Item
// Selected" when nothing (or an item that no longer exists) is selected, and for several
// items their count with two bulk actions. The editor is made anew whenever another item is
// shown, so its focus and lookups start fresh.
class CatalogInspector : public QWidget
{
    Q_OBJECT

public:
    // None is owned; `model` must outlive the inspector. `navigator` and `opener` go to the
    // editor's settings links and may be null.
    CatalogInspector(CatalogModel *model, Navigator *navigator, SettingsOpener *opener,
        QWidget *parent = nullptr);

    // Null unless one existing item is selected.
    [[nodiscard]] CatalogItemEditor *editor() const;
    [[nodiscard]] ContentUnavailable *noSelectionView() const { return m_none; }
    [[nodiscard]] ContentUnavailable *severalView() const { return m_several; }
    [[nodiscard]] QPushButton *duplicateButton() const { return m_duplicate; }
    [[nodiscard]] QPushButton *deleteButton() const { return m_delete; }
    // The page on show.
    [[nodiscard]] QWidget *currentView() const;

private:
    void showSelection();
    void dropEditor();
    void follow(const ObjectChanges &changes);

    CatalogModel *const m_model;
    const QPointer<Navigator> m_navigator;
    const QPointer<SettingsOpener> m_opener;
    QStackedWidget *const m_pages;
    ContentUnavailable *const m_none;
    ContentUnavailable *const m_several;
    QPushButton *const m_duplicate;
    QPushButton *const m_delete;
    QScrollArea *const m_editorPage;
    QPointer<CatalogItemEditor> m_editor;
};
