#pragma once

#include "ui/models/navigation/SettingsOpener.h"

#include <functional>
#include <memory>

class SettingsWindow;

// Opens the settings window: makes it on first use, then shows it or brings it forward.
// The window lives as long as the opener; closing it only hides it. One whose business was
// merged away is made again: at once, in its place, while it shows; else at the next opening.
class SettingsWindowOpener : public SettingsOpener
{
    Q_OBJECT

public:
    using Make = std::function<std::unique_ptr<SettingsWindow>()>;

    explicit SettingsWindowOpener(Make make, QObject *parent = nullptr);
    ~SettingsWindowOpener() override;

    void openSettings() override;

    // Null until first opened.
    [[nodiscard]] SettingsWindow *window() const { return m_window.get(); }

private:
    void make();
    void replaceLostWindow();

    const Make m_make;
    std::unique_ptr<SettingsWindow> m_window;
};
