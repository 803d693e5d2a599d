#pragma once

#include "ui/models/assistant/AssistantsModel.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// One entry of the assistants' activity in Settings › AI: what happened, who did it and when,
// and Undo while the draft an assistant made can still be thrown away. The pane keeps one row
// per entry and updates it in place.
class AssistantActivityRow : public QWidget
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // The symbol an entry shows.
    enum class Symbol { failed, undone, assistant };

    // `model` must outlive the row; `now` tells the time the dates are relative to.
    AssistantActivityRow(const AssistantsModel::Activity &entry, AssistantsModel *model,
        Clock now, QWidget *parent = nullptr);

    [[nodiscard]] static Symbol symbol(const AssistantsModel::Activity &entry);
    // The bundled drawing of the symbol, where the icon theme has none.
    [[nodiscard]] static QString symbolName(Symbol symbol);

    [[nodiscard]] const AssistantsModel::Activity &entry() const { return m_entry; }
    // Shows the entry; also reads again whether it can be undone and the relative date.
    void setEntry(const AssistantsModel::Activity &entry);
    void refresh();

    [[nodiscard]] QLabel *symbolLabel() const { return m_symbol; }
    [[nodiscard]] QLabel *summaryLabel() const { return m_summary; }
    [[nodiscard]] QLabel *detailLabel() const { return m_detail; }
    [[nodiscard]] QPushButton *undoButton() const { return m_undo; }

private:
    AssistantsModel *const m_model;
    const Clock m_now;
    AssistantsModel::Activity m_entry;
    QLabel *const m_symbol;
    QLabel *const m_summary;
    QLabel *const m_detail;
    QPushButton *const m_undo;
};
