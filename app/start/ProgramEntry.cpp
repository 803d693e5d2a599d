/*
 * Answers command-line options with text on a stream and an exit code. Both answering functions
 * share one convention: a number means the process should end with it, and nullopt means start-up
 * goes on. The text is built in full first and then written in one go.
 */
#include "app/start/ProgramEntry.h"

#include "app/start/ProgramOptions.h"
#include "app/update/AppUpdater.h"
#include "core/assistant/AssistantActions.h"
#include "core/values/JSON.h"
#include "ui/models/update/AppUpdates.h"

namespace {

// Flushed at once, so the text is out before the caller acts on the exit code.
void writeAll(std::FILE *out, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    std::fflush(out);
}

} // namespace

QList<ProgramEntry::Tool> ProgramEntry::assistantTools()
{
    QList<Tool> result;
    for (const AssistantTool &tool : AssistantActions::tools())
        result.append({tool.name, tool.description});
    return result;
}

QByteArray ProgramEntry::toolListText(const QList<Tool> &tools)
{
    JSON::Array array;
    array.reserve(tools.size());
    for (const Tool &tool : tools) {
        array.append(JSON::fromPairs({{QStringLiteral("name"), JSON(tool.name)},
            {QStringLiteral("description"), JSON(tool.description)}}));
    }
    return JSON(std::move(array)).encoded() + '\n';
}

std::optional<int> ProgramEntry::answerPrintOptions(const ProgramOptions &options, std::FILE *out)
{
    if (options.printAssistantTools()) {
        writeAll(out, toolListText(assistantTools()));
        return 0;
    }
    if (options.printBuildInfo()) {
        writeAll(out, AppUpdater::buildInfo(AppUpdates::version()).toUtf8());
        // The text is printed in both cases; only the exit code differs.
        return AppUpdater::isBuiltIn() ? 0 : 1;
    }
    return std::nullopt;
}

// While this list is empty, refuseUnbuiltModes() lets every argument through. An option added here
// is refused from then on.
QStringList ProgramEntry::unbuiltModes()
{
    return {};
}

std::optional<int> ProgramEntry::refuseUnbuiltModes(const ProgramOptions &options, std::FILE *err)
{
    const QStringList unbuilt = unbuiltModes();
    // Argument zero is the program itself.
    for (const QString &argument : options.arguments().mid(1)) {
        // Compares whole arguments: a listed "--mode" would not match "--mode=x".
        if (!unbuilt.contains(argument))
            continue;
        writeAll(err,
            QStringLiteral("quillmoor: %1 is not available yet.\n").arg(argument).toLocal8Bit());
        return 2;
    }
    return std::nullopt;
}
