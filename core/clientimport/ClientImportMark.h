#pragma once

#include <QString>
#include <QStringView>

#include <optional>

class Context;
class Store;

// What the library keeps in its Meta table while an import of clients in steps is under way:
// the file, how many of its clients the library holds and whether the import is being taken
// back. Each step's save writes it in its own transaction, and the save of the last step, or
// of the end of the take-back, removes it; one found as the library opens is an import that a
// crash, a kill or a power cut ended, whose saved clients stayed. Older libraries have none.
struct ClientImportMark
{
    static constexpr QStringView key = u"clientImportUnderWay";

    QString fileName;
    // The rows the file gives, and how many the steps went through.
    qint64 rows = 0;
    qint64 done = 0;
    // Clients of the import the library holds with the mark.
    qint64 kept = 0;
    bool takingBack = false;
    // A mark this version can't read (damage, or a later version's): only that an import was
    // under way is known.
    bool unreadable = false;

    bool operator==(const ClientImportMark &) const = default;

    // Pending in the root context for its next save, with what that save writes.
    static void note(Context &context, const ClientImportMark &mark);
    static void clear(Context &context);
    // The mark as saved, if there is one. Throws StoreError.
    [[nodiscard]] static std::optional<ClientImportMark> saved(const Store &store);
};
