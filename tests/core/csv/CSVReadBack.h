/*
 * Lets tests of written CSV check their bytes with two readers that share no code. expectCells()
 * first has Python parse the data from a temporary file and return it as JSON, then parses the
 * same bytes with CSV, and compares both results with the expected cells. Failures are reported
 * through GoogleTest, so a test needs no check of its own.
 */
#pragma once

#include "core/csv/CSV.h"
#include "core/csv/CSVValue.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Stands in the global namespace next to CSVValue, where GoogleTest finds it by argument lookup.
inline void PrintTo(const CSVValue &value, std::ostream *os)
{
    *os << '{' << static_cast<int>(value.kind) << ' ' << value.string.toStdString() << ' '
        << value.integer << ' ' << value.currencyCode.toStdString() << ' '
        << (value.dateTime ? value.dateTime->toString(Qt::ISODate).toStdString() : "-") << '}';
}

// Written tables read back by an independent reader, Python's csv module, and by CSV itself.
namespace CSVReadBack {

// The cells as Python reads the file (utf-8-sig, the given delimiter, no other options).
inline QList<QStringList> python(const QByteArray &data, QChar delimiter)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("table.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return {};
    // Flushes the buffered bytes, so that Python sees the complete file.
    file.close();

    QProcess python;
    // The arguments are passed as a list without a shell, so a delimiter such as | or ; needs no
    // quoting. The empty newline option leaves line breaks inside quoted cells as they are, and
    // json.dumps writes pure ASCII, which keeps the result independent of the output encoding.
    python.start(QStringLiteral(QUILLMOOR_PYTHON3),
        {QStringLiteral("-c"),
            QStringLiteral("import csv, json, sys\n"
                           "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                           "    rows = list(csv.reader(f, delimiter=sys.argv[2]))\n"
                           "sys.stdout.write(json.dumps(rows))\n"),
            path, QString(delimiter)});
    // Also covers a program that couldn't be started, since waiting then returns false at once.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

// Both readers give back exactly `cells` from the written bytes.
inline void expectCells(const QByteArray &data, QChar delimiter, const QList<QStringList> &cells)
{
    EXPECT_EQ(python(data, delimiter), cells) << "Python's csv module";
    try {
        // CSV detects the delimiter itself. It also trims cells, drops blank rows and turns CRLF
        // inside quotes into LF, which Python doesn't, so expected cells must be free of these for
        // both readers to agree.
        const CSV csv(data);
        EXPECT_EQ(csv.delimiter(), delimiter) << "CSV";
        EXPECT_EQ(csv.rows(), cells) << "CSV";
    } catch (const CSV::Failure &failure) {
        ADD_FAILURE() << failure.what();
    }
}

} // namespace CSVReadBack
