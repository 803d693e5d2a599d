/*
 * Times one HTML invoice turned into PDF along two paths and prints the medians side by side. main
 * renders once to pay for engine start, opens the browser driver, then for each case stores the
 * in-process page count and registers its benchmarks, which run only when RunSpecifiedBenchmarks
 * is called. The page count has to be stored before that, because headlessBrowser compares each
 * print against it. Both benchmark bodies push milliseconds into timings under "kind/case" keys,
 * and main reads the same keys back for its closing table.
 */
#include "ui/pdf/PDFRenderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <unistd.h>
#include <vector>

// Warm renders of an invoice-like page in process, and, where Debian's chromium
// is installed, its print of the same page to PDF with the same page size and
// margins in one headless browser and one page kept warm between prints
// (browser/print.mjs over puppeteer-core), each print checked for the same
// page count.
namespace {

const char *const browser = "/usr/bin/chromium";
// Repetitions of each benchmark. Since each repetition is a single iteration, this is also how
// many values a median is taken from.
constexpr int runs = 20;

struct Case
{
    const char *name;
    int lines;
};

// A page holds about 34 lines of the table.
constexpr Case cases[] = {{"one_page", 12}, {"ten_pages", 340}};

std::map<std::string, std::vector<double>> timings; // milliseconds, by benchmark name

// Builds the page as one string. Only the table rows depend on `lines`; the header and the totals
// are fixed text, so two pages of different length differ in nothing but their rows.
QString invoice(int lines)
{
    QString html = QStringLiteral(
        "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
        "body { font-family: 'Liberation Sans', sans-serif; font-size: 10pt; color: #222; }"
        "header { display: flex; justify-content: space-between; margin-bottom: 24pt; }"
        "h1 { color: #2F6FED; font-size: 20pt; margin: 0; }"
        "table { width: 100%; border-collapse: collapse; }"
        "th { text-align: left; border-bottom: 1.5pt solid #2F6FED; padding: 4pt; }"
        "td { border-bottom: 0.5pt solid #ddd; padding: 4pt; }"
        "td.amount, th.amount { text-align: right; }"
        ".totals { margin-top: 12pt; margin-left: auto; width: 40%; }"
        "</style></head><body><header><div><h1>Invoice</h1><p>No. 2026-0042<br>"
        "Issued 13 December 2026<br>Due 27 December 2026</p></div>"
        "<div><strong>Harbour Light Studio</strong><br>Kaiserstraße 12<br>60311 Frankfurt am Main"
        "</div></header><p>Bill to: Nordwind Logistik GmbH, Am Hafen 3, 20457 Hamburg</p>"
        "<table><tr><th>Description</th><th class=amount>Qty</th><th class=amount>Price</th>"
        "<th class=amount>Amount</th></tr>");
    for (int line = 1; line <= lines; ++line) {
        html += QStringLiteral("<tr><td>Design work, iteration %1</td><td class=amount>%2</td>"
                               "<td class=amount>85,00 €</td><td class=amount>%3,00 €</td></tr>")
                    .arg(line)
                    .arg(line % 7 + 1)
                    .arg((line % 7 + 1) * 85);
    }
    html += QStringLiteral("</table><table class=totals><tr><td>Net</td><td class=amount>"
                           "12.345,00 €</td></tr><tr><td>VAT 19 %</td><td class=amount>"
                           "2.345,55 €</td></tr><tr><td><strong>Total</strong></td>"
                           "<td class=amount><strong>14.690,55 €</strong></td></tr></table>"
                           "<p>Please transfer the total by the due date.</p></body></html>");
    return html;
}

// Takes the page by value so that the coroutine frame owns its string while it is suspended. A
// renderer Failure is printed to stderr and becomes nullopt; other exceptions pass through to the
// caller.
QCoro::Task<std::optional<QByteArray>> attempt(QString html)
{
    try {
        PDFRenderer::Metadata metadata;
        metadata.title = QStringLiteral("Invoice 2026-0042");
        metadata.author = QStringLiteral("Harbour Light Studio");
        QByteArray pdf = co_await PDFRenderer::shared().render(html, PDFRenderer::a4Size, metadata);
        co_return pdf;
    } catch (const PDFRenderer::Failure &failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.message()));
        co_return std::nullopt;
    }
}

std::optional<QByteArray> renderNow(const QString &html)
{
    // Blocks by running an event loop until the coroutine ends, so the application object has to
    // exist before this is called.
    return QCoro::waitFor(attempt(html));
}

// Counts pages by writing the bytes to a temporary file and loading that. Returns 0 if the file
// cannot be opened. Callers keep it outside their timed stretch.
int pageCount(const QByteArray &pdf)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("count.pdf")));
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(pdf);
    // Closed before loading, so that buffered bytes are on disk when the document reads the file
    // by name.
    file.close();
    QPdfDocument document(nullptr);
    document.load(file.fileName());
    return document.pageCount();
}

void inProcess(benchmark::State &state, const Case &item)
{
    // Built once, before the loop, so that string building is not part of a render's time.
    const QString html = invoice(item.lines);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<QByteArray> pdf = renderNow(html);
        // Seconds, as SetIterationTime wants them, while timings holds milliseconds: 50,000,000 ns
        // is reported as 0.05 and stored as 50.
        const double elapsed = timer.nsecsElapsed() / 1e9;
        if (!pdf) {
            state.SkipWithError("render failed");
            return;
        }
        state.SetIterationTime(elapsed);
        timings[std::string("in_process/") + item.name].push_back(elapsed * 1000);
    }
}

// The headless browser, started once and kept with one page open, printing on request.
class WarmBrowser
{
public:
    WarmBrowser()
    {
#ifdef QUILLMOOR_PDF_NODE
        // With the driver's runtime or the browser absent, nothing is started and m_ready stays
        // false; main then registers no browser benchmark.
        if (!QFile::exists(QString::fromLatin1(browser))
            || !QFile::exists(QStringLiteral(QUILLMOOR_PDF_NODE)))
            return;
        m_driver.setProgram(QStringLiteral(QUILLMOOR_PDF_NODE));
        m_driver.setArguments({QStringLiteral(QUILLMOOR_PDF_PRINT), QString::fromLatin1(browser)});
        // The driver's errors go straight to the terminal, which leaves its standard output to
        // carry answers only.
        m_driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_driver.start();
        // Waits for the driver's first line, so browser start-up is over before a print is timed.
        m_ready = m_driver.waitForStarted() && answer() == "ready";
#endif
    }

    ~WarmBrowser()
    {
        // End of input tells the driver that no more requests will come. It gets ten seconds to
        // finish before it is killed.
        m_driver.closeWriteChannel();
        if (!m_driver.waitForFinished(10'000))
            m_driver.kill();
    }

    [[nodiscard]] bool isReady() const { return m_ready; }

    // The printed PDF of the page in `input`, written to `output`.
    bool print(const QString &input, const QString &output)
    {
        // One request is one line holding both paths, and one answer line is read for it, so
        // requests and answers stay in step. The write is only queued here; the waiting in
        // answer() pushes it out.
        m_driver.write((input + u' ' + output + u'\n').toUtf8());
        return answer().startsWith("printed ");
    }

private:
    QByteArray answer()
    {
        // Data can arrive in pieces, so this waits until a whole line is there. The 120 seconds
        // apply to each wait, not to the sum. A timeout or a driver that has ended gives an empty
        // answer, which matches neither "ready" nor "printed ".
        while (!m_driver.canReadLine()) {
            if (!m_driver.waitForReadyRead(120'000))
                return {};
        }
        return m_driver.readLine().trimmed();
    }

    QProcess m_driver;
    bool m_ready = false;
};

// Points at main's local object and does not own it. Benchmark functions receive only the state
// and the case, so the browser reaches them this way.
WarmBrowser *warmBrowser = nullptr;
std::map<std::string, int> inProcessPages; // by case name

void headlessBrowser(benchmark::State &state, const Case &item)
{
    QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("invoice.html"));
    const QString output = folder.filePath(QStringLiteral("invoice.pdf"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the page");
        return;
    }
    file.write(invoice(item.lines).toUtf8());
    file.close();
    for (auto _ : state) {
        // Removes the previous print, so that the existence check below can only be met by a file
        // this iteration made.
        QFile::remove(output);
        QElapsedTimer timer;
        timer.start();
        const bool printed = warmBrowser->print(input, output);
        // Read before the checks, so that opening the PDF and counting its pages stay out of the
        // measured time.
        const double elapsed = timer.nsecsElapsed() / 1e9;
        if (!printed || !QFile::exists(output)) {
            state.SkipWithError("the browser made no PDF");
            return;
        }
        QFile made(output);
        const int pages = made.open(QIODevice::ReadOnly) ? pageCount(made.readAll()) : 0;
        // A print with a different page count did different work, so it ends the benchmark instead
        // of entering the timings.
        if (pages != inProcessPages[item.name]) {
            state.SkipWithError("the browser's PDF has another page count");
            return;
        }
        state.SetIterationTime(elapsed);
        timings[std::string("headless_browser/") + item.name].push_back(elapsed * 1000);
    }
}

// Takes a copy because it sorts. An even count averages the two middle values: 4, 1, 3, 2 sorts to
// 1, 2, 3, 4 and gives 2.5. An empty list gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double medianOf(const std::string &name)
{
    // Looks up with find, so that asking for a benchmark that never ran, for instance one filtered
    // out on the command line, yields 0 and adds no entry.
    const auto found = timings.find(name);
    return found == timings.end() ? 0 : median(found->second);
}

// One timed run per repetition: each render is long enough to time on its own.
void measure(const char *kind, void (*run)(benchmark::State &, const Case &), const Case &item)
{
    // The registered name equals the key the body uses in timings. Manual time makes the library
    // report what SetIterationTime was given, leaving out setup and checks.
    benchmark::RegisterBenchmark((std::string(kind) + item.name).c_str(), run, item)
        ->Iterations(1)
        ->Repetitions(runs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char **argv)
{
    // Environment settings come before the application object, which reads the platform name when
    // it is constructed. A value the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine's sandbox refuses to start as root; a measuring run may go without it.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The engine module is the build's.
    PDFRenderer::setEngineModule(QStringLiteral(QUILLMOOR_PDF_ENGINE));
    // Qt takes its own options out of argv first, and the benchmark library then parses what
    // remains.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Start-up is paid once per process; report it, then measure warm renders.
    QElapsedTimer cold;
    cold.start();
    const std::optional<QByteArray> first = renderNow(invoice(cases[0].lines));
    const qint64 coldMs = cold.elapsed();
    if (!first) {
        std::fprintf(stderr, "The renderer does not work here.\n");
        return 1;
    }
    std::printf("first render, engine start included: %lld ms\n", static_cast<long long>(coldMs));

    // Declared after the application and alive until main returns, so the pointer stays valid for
    // the whole run and the driver is shut down before the application goes.
    WarmBrowser warm;
    warmBrowser = &warm;
    const bool hasBrowser = warm.isReady();
    for (const Case &item : cases) {
        // An untimed render of each case, which supplies the page count the browser's print must
        // match.
        const std::optional<QByteArray> pdf = renderNow(invoice(item.lines));
        inProcessPages[item.name] = pdf ? pageCount(*pdf) : 0;
        std::printf("%s: %d page(s)\n", item.name, inProcessPages[item.name]);
        measure("in_process/", inProcess, item);
        if (hasBrowser)
            measure("headless_browser/", headlessBrowser, item);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nmedian of %d runs, milliseconds\n", runs);
    for (const Case &item : cases) {
        const double ours = medianOf(std::string("in_process/") + item.name);
        if (!hasBrowser) {
            std::printf("%-10s in process %8.1f   (no %s or its driver: no baseline)\n",
                item.name, ours, browser);
            continue;
        }
        const double theirs = medianOf(std::string("headless_browser/") + item.name);
        // A ratio below 1 means the in-process render was faster: 50 ms against 200 ms prints
        // 0.250. Without a browser median, 0 is printed in place of a division by zero.
        std::printf("%-10s in process %8.1f   warm headless browser %8.1f   ratio %.3f\n",
            item.name, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
    }
    return 0;
}
