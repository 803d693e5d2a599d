#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QThread;

// Loads a module and finds one function in it on a thread of its own: mapping the web engine's
// libraries and running their initialisers takes about 100 ms, which the window's thread must
// not spend. A load that succeeded is kept for the life of the process; one that failed is tried
// again by the next start(). Started, queried and finished on the thread that made it.
class ModuleLoad : public QObject
{
    Q_OBJECT

public:
    // The function found, or why there is none.
    struct Outcome
    {
        QFunctionPointer function = nullptr;
        QString failure;
    };
    // Runs on the loading thread.
    using Load = std::function<Outcome()>;

    explicit ModuleLoad(QObject *parent = nullptr);
    // Waits for a load under way: its thread must not outlive it.
    ~ModuleLoad() override;

    // `symbol` of the library at `path` (QLibrary), the library left loaded.
    [[nodiscard]] static Load library(const QString &path, const char *symbol);

    [[nodiscard]] bool isLoading() const { return m_thread != nullptr; }
    // The outcome of the last load that finished; none before.
    [[nodiscard]] const std::optional<Outcome> &outcome() const { return m_outcome; }
    // The function, once a load found it.
    [[nodiscard]] QFunctionPointer function() const
    {
        return m_outcome ? m_outcome->function : nullptr;
    }

    // Runs `load` on a thread of its own, unless a load runs or one found the function.
    void start(Load load);

signals:
    // A load ended; outcome() has it.
    void finished();

private:
    QPointer<QThread> m_thread;
    std::optional<Outcome> m_outcome;
};
