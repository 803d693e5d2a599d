#pragma once

#include "core/documents/NumberedKind.h"

#include <QDateTime>
#include <QWidget>

#include <array>
#include <functional>

class Business;
class FileNameFormatEditing;
class FileNameFormatEditor;
class NumberFormatEditing;
class NumberFormatEditor;
class QToolButton;
class PlaceholderList;
struct ObjectChanges;

// The Numbering tab: the pattern and next counter of invoices, quotes, credit notes and
// clients, the pattern of PDF file names, and the placeholders both understand. Edits are
// written at once; every time the tab shows, the fields start from what is stored, and a
// refused pattern gives way to the stored one when the tab goes.
class NumberingSettings : public QWidget
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // The record's context must outlive the pane; `now` defaults to the system clock.
    explicit NumberingSettings(Business *business, Clock now = {}, QWidget *parent = nullptr);
    ~NumberingSettings() override;

    [[nodiscard]] NumberFormatEditor *editor(NumberedKind kind) const;
    [[nodiscard]] FileNameFormatEditor *fileNameEditor() const { return m_fileNameEditor; }
    [[nodiscard]] QToolButton *placeholdersToggle() const { return m_placeholdersToggle; }
    [[nodiscard]] PlaceholderList *placeholderList() const { return m_placeholders; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void recordChanged(const ObjectChanges &changes);

    Business *const m_business;
    std::array<NumberFormatEditing *, allNumberedKinds.size()> m_editings {};
    std::array<NumberFormatEditor *, allNumberedKinds.size()> m_editors {};
    FileNameFormatEditing *m_fileNameEditing = nullptr;
    FileNameFormatEditor *m_fileNameEditor = nullptr;
    QToolButton *m_placeholdersToggle = nullptr;
    PlaceholderList *m_placeholders = nullptr;
};
