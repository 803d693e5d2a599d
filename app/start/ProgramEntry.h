#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

class ProgramOptions;

// The options that answer and end the process before anything else of the app exists: no
// window, no settings, no data directory.
class ProgramEntry
{
public:
    // One assistant tool as the tool list prints it.
    struct Tool
    {
        QString name;
        QString description;
    };

    ProgramEntry() = delete;

    // The tools the assistant link offers, in their order.
    [[nodiscard]] static QList<Tool> assistantTools();

    // One line of JSON: an array with an object of "description" and "name" per tool.
    [[nodiscard]] static QByteArray toolListText(const QList<Tool> &tools);

    // Answers "--print-assistant-tools" (first) or "--print-build-info" on `out` and gives
    // the exit code (build information: 1 when the update checker is not built in); nothing
    // when neither is given.
    [[nodiscard]] static std::optional<int> answerPrintOptions(
        const ProgramOptions &options, std::FILE *out);

    // The automated modes this build does not have yet: none.
    [[nodiscard]] static QStringList unbuiltModes();
    // Answers the first unbuilt mode among the arguments on `err` ("quillmoor: --show-time is
    // not available yet.") and gives exit code 2; nothing when none is given. Without this,
    // such a run would start an ordinary window that never ends.
    [[nodiscard]] static std::optional<int> refuseUnbuiltModes(
        const ProgramOptions &options, std::FILE *err);
};
