#include "app/start/ProgramOptions.h"

namespace {

bool looksLikeOption(const QString &argument)
{
    return argument.startsWith(QLatin1String("--"));
}

// The argument after the first `option`, when there is one that is not itself an option.
std::optional<QString> valueAfter(const QStringList &arguments, const QString &option)
{
    const qsizetype index = arguments.indexOf(option);
    if (index < 0 || index + 1 >= arguments.size() || looksLikeOption(arguments.at(index + 1)))
        return std::nullopt;
    return arguments.at(index + 1);
}

} // namespace

const QStringList &ProgramOptions::showModes()
{
    static const QStringList modes = {
        QStringLiteral("--show-previews"),
        QStringLiteral("--show-email"),
        QStringLiteral("--show-payments"),
        QStringLiteral("--show-recurring"),
        QStringLiteral("--show-time"),
        QStringLiteral("--show-reports"),
        QStringLiteral("--show-search"),
        QStringLiteral("--show-backups"),
        QStringLiteral("--show-sync"),
        QStringLiteral("--assistant-test-server"),
        QStringLiteral("--show-assistants"),
    };
    return modes;
}

ProgramOptions ProgramOptions::parse(const QStringList &arguments)
{
    ProgramOptions options;
    options.m_arguments = arguments;
    options.m_printAssistantTools = arguments.contains(QStringLiteral("--print-assistant-tools"));
    options.m_printBuildInfo = arguments.contains(QStringLiteral("--print-build-info"));

    // The report path is optional: without one the report goes to standard output.
    const QString selfCheck = QStringLiteral("--self-check");
    if (arguments.contains(selfCheck))
        options.m_selfCheckReportPath = valueAfter(arguments, selfCheck).value_or(QString());

    // A folder option whose value is missing would otherwise silently start an ordinary,
    // interactive run (or read the next option as a folder name).
    for (const QString &option :
        {QStringLiteral("--render-samples"), QStringLiteral("--screenshots")}) {
        if (!arguments.contains(option))
            continue;
        std::optional<QString> folder = valueAfter(arguments, option);
        if (!folder && options.m_usageError.isEmpty())
            options.m_usageError = QStringLiteral("%1 needs a folder.").arg(option);
        if (option == QLatin1String("--render-samples"))
            options.m_renderSamplesFolder = std::move(folder);
        else
            options.m_screenshotsFolder = std::move(folder);
    }
    return options;
}

bool ProgramOptions::isAutomatedRun() const
{
    if (m_selfCheckReportPath || m_renderSamplesFolder)
        return true;
    for (const QString &mode : showModes()) {
        if (m_arguments.contains(mode))
            return true;
    }
    return false;
}

std::optional<QString> ProgramOptions::firstWithPrefix(const QString &prefix) const
{
    for (const QString &argument : m_arguments) {
        if (argument.startsWith(prefix))
            return argument;
    }
    return std::nullopt;
}
