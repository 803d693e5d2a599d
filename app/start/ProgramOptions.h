#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks of this run. Options are matched by exact equality with whole
// arguments; anything unknown is ignored, so that Qt's own options and those read by the
// automated modes themselves pass through.
class ProgramOptions
{
public:
    // The eleven demo and test options, in the order the composition root declares them.
    [[nodiscard]] static const QStringList &showModes();

    // `arguments` includes argument zero.
    [[nodiscard]] static ProgramOptions parse(const QStringList &arguments);

    [[nodiscard]] const QStringList &arguments() const { return m_arguments; }

    [[nodiscard]] bool printAssistantTools() const { return m_printAssistantTools; }
    [[nodiscard]] bool printBuildInfo() const { return m_printBuildInfo; }

    // The argument after "--self-check"; empty when the option stands last or is followed by
    // another option (the report then goes to standard output).
    [[nodiscard]] const std::optional<QString> &selfCheckReportPath() const
    {
        return m_selfCheckReportPath;
    }
    [[nodiscard]] const std::optional<QString> &renderSamplesFolder() const
    {
        return m_renderSamplesFolder;
    }
    [[nodiscard]] const std::optional<QString> &screenshotsFolder() const
    {
        return m_screenshotsFolder;
    }

    // A sentence for standard error when an option that needs a value has none: it stands
    // last, or the next argument is another option. Empty when the command line is usable.
    [[nodiscard]] const QString &usageError() const { return m_usageError; }

    // Self-check, sample rendering or one of the show modes anywhere among the arguments.
    [[nodiscard]] bool isAutomatedRun() const;
    [[nodiscard]] bool contains(const QString &option) const
    {
        return m_arguments.contains(option);
    }
    // The first argument that starts with `prefix`.
    [[nodiscard]] std::optional<QString> firstWithPrefix(const QString &prefix) const;

private:
    QStringList m_arguments;
    bool m_printAssistantTools = false;
    bool m_printBuildInfo = false;
    std::optional<QString> m_selfCheckReportPath;
    std::optional<QString> m_renderSamplesFolder;
    std::optional<QString> m_screenshotsFolder;
    QString m_usageError;
};
