#pragma once

#include "ui/models/assistant/AssistantsModel.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class DelayTimer;
class QLabel;
class QPushButton;

// One assistant app in Settings › AI: its title, "Connected" or what it is, and one button.
// Claude and Cursor are added through their settings files; for Claude Code and the others the
// button copies a command or a setup snippet and reads "Copied" for two seconds after a press.
class AssistantAppRow : public QWidget
{
    Q_OBJECT

public:
    // Makes the wait of one "Copied"; each press gets its own.
    using TimerFactory = std::function<std::unique_ptr<DelayTimer>()>;

    static constexpr std::chrono::milliseconds copiedTime {2000};

    // `model` must outlive the row.
    AssistantAppRow(AssistantsModel::App app, AssistantsModel *model, TimerFactory makeTimer,
        QWidget *parent = nullptr);
    ~AssistantAppRow() override;

    [[nodiscard]] AssistantsModel::App app() const { return m_app; }
    // The text the button copies; empty for apps added through their settings file.
    [[nodiscard]] QString copiedText() const;
    [[nodiscard]] bool isCopied() const { return m_copied; }

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *detailLabel() const { return m_detail; }
    [[nodiscard]] QPushButton *button() const { return m_button; }

    // Reads the connection state again: the settings files may have changed meanwhile.
    void refresh();

private:
    void press();
    void copyOnce(const QString &text);
    void waitEnded(const DelayTimer *timer);

    const AssistantsModel::App m_app;
    AssistantsModel *const m_model;
    const TimerFactory m_makeTimer;
    QLabel *const m_title;
    QLabel *const m_detail;
    QPushButton *const m_button;
    bool m_copied = false;
    // The waits of the presses not yet over; none cancels another.
    std::vector<std::unique_ptr<DelayTimer>> m_waits;
};
