#pragma once

#include "ui/models/assistant/AssistantsModel.h"

#include <QWidget>

class ElidingLabel;
class QComboBox;
class QLabel;
class QToolButton;

// One assistant that asked, in Settings › AI: its name and the program that started it, the
// stored answer to change, and Forget, after which it asks again at its next call.
class AssistantApprovalRow : public QWidget
{
    Q_OBJECT

public:
    // `model` must outlive the row; `name` is the assistant's name as the list shows it
    // (AssistantsModel::approvalNames()).
    AssistantApprovalRow(const AssistantsModel::Assistant &assistant, const QString &name,
        bool allowed, AssistantsModel *model, QWidget *parent = nullptr);

    [[nodiscard]] const AssistantsModel::Assistant &assistant() const { return m_assistant; }
    void setName(const QString &name);
    void setAllowed(bool allowed);

    [[nodiscard]] QLabel *nameLabel() const { return m_name; }
    [[nodiscard]] ElidingLabel *programLabel() const { return m_program; }
    // "Allowed" first, then "Not allowed".
    [[nodiscard]] QComboBox *answerChoice() const { return m_answer; }
    [[nodiscard]] QToolButton *forgetButton() const { return m_forget; }

private:
    AssistantsModel *const m_model;
    const AssistantsModel::Assistant m_assistant;
    QLabel *const m_name;
    ElidingLabel *const m_program;
    QComboBox *const m_answer;
    QToolButton *const m_forget;
};
