#pragma once

#include "ui/views/main/RecordScreen.h"

#include <QPointer>

class CatalogInspector;
class CatalogModel;
class CatalogTableModel;
class DialogPresenter;
class Navigator;
class QLabel;
class QPushButton;
class SettingsOpener;

// The catalog section's screen: a header with the count, the search field, "New Item" and
// the inspector toggle; the searchable, sortable table of items (or the empty state, the
// no-results view, or the store's error); and the inspector column with the item editor. It
// keeps no state of its own: selection, search, sort, inspector and pending deletions live in
// the catalog model. The delete confirmation goes through the window's presenter.
class CatalogView : public RecordScreen
{
    Q_OBJECT

public:
    // None is owned; `model` and `presenter` must outlive the screen (a window that takes the
    // header keeps it beside the screen). `navigator` and `opener` serve the editor's settings
    // links and may be null.
    CatalogView(CatalogModel *model, DialogPresenter *presenter, Navigator *navigator,
        SettingsOpener *opener, QWidget *parent = nullptr);

    [[nodiscard]] CatalogTableModel *tableModel() const { return m_rows; }
    // The count under the title.
    [[nodiscard]] QLabel *subtitle() const;
    [[nodiscard]] QPushButton *newItemButton() const { return m_newItem; }
    [[nodiscard]] ContentUnavailable *failure() const { return m_failure; }
    [[nodiscard]] CatalogInspector *inspector() const { return m_inspector; }

protected:
    void addMenuActions(QMenu *menu, const QSet<QUuid> &rows) override;
    [[nodiscard]] QString deleteCommand(qsizetype count) const override;

private:
    CatalogModel *const m_model;
    const QPointer<DialogPresenter> m_presenter;
    CatalogTableModel *const m_rows;
    QPushButton *const m_newItem;
    ContentUnavailable *const m_failure;
    CatalogInspector *const m_inspector;
};
