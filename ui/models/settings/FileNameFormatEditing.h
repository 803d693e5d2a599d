#pragma once

#include "core/print/FileNameFormat.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Business;

// The pattern of PDF file names as the numbering pane edits it: a valid pattern is stored
// the moment it is typed, exactly as typed; a refused one only shows its complaint. The
// example is made from the stored pattern, so it shows what exports will really be called.
// Main thread only.
class FileNameFormatEditing : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString complaint READ complaint NOTIFY textChanged)
    Q_PROPERTY(QString example READ example NOTIFY exampleChanged)

public:
    using Clock = std::function<QDateTime()>;

    // `business` must outlive the model; `now` defaults to the system clock.
    explicit FileNameFormatEditing(Business *business, Clock now = {}, QObject *parent = nullptr);

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] const std::optional<FileNameFormatError> &error() const { return m_error; }
    // The error's message; empty while the text is accepted.
    [[nodiscard]] QString complaint() const;
    // "Invoice INV-2026-001 - Acme Inc.pdf" for the default pattern; empty while the stored
    // pattern doesn't parse.
    [[nodiscard]] const QString &example() const { return m_example; }

    void appear();
    void disappear();
    void setText(const QString &text);
    // Reads the example again (the invoice numbering or the business name changed).
    void refreshExample();

signals:
    void textChanged();
    void exampleChanged();

private:
    [[nodiscard]] QDateTime now() const;
    void apply(const QString &text);

    Business *const m_business;
    const Clock m_now;
    QString m_text;
    std::optional<FileNameFormatError> m_error;
    QString m_example;
};
