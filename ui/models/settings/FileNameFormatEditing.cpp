/*
 * Checks a typed file name pattern, stores it in the business when it is valid, and renders an
 * example from what is stored. Opening and typing both go through apply(), which keeps the text
 * and its error together and then refreshes the example. A refused text lives only in this object
 * until it is corrected or the pane disappears.
 */
#include "ui/models/settings/FileNameFormatEditing.h"

#include "core/documents/Numbering.h"
#include "core/documents/NumberingError.h"
#include "core/model/Business.h"

#include <QCoreApplication>

FileNameFormatEditing::FileNameFormatEditing(Business *business, Clock now, QObject *parent)
    : QObject(parent)
    , m_business(business)
    , m_now(std::move(now))
{
    Q_ASSERT(m_business);
}

QString FileNameFormatEditing::complaint() const
{
    return m_error ? m_error->message() : QString();
}

void FileNameFormatEditing::appear()
{
    apply(m_business->fileNameFormat());
}

void FileNameFormatEditing::disappear()
{
    // An accepted text is already stored, so only a refused one has to give way to the stored
    // pattern. The example needs no refresh, as it never followed the refused text.
    if (!m_error)
        return;
    m_text = m_business->fileNameFormat();
    m_error.reset();
    emit textChanged();
}

void FileNameFormatEditing::setText(const QString &text)
{
    if (text != m_text)
        apply(text);
}

void FileNameFormatEditing::refreshExample()
{
    QString example;
    try {
        // Throws when the stored pattern doesn't parse, which the outer handler turns into an
        // empty example.
        const FileNameFormat format(m_business->fileNameFormat());
        const QDateTime date = now();
        const DayCalendar calendar = Numbering::calendar();
        FileNameFormat::Values values;
        // Caught separately so that a failing invoice number costs only the number: a fixed sample
        // replaces it and the rest still renders.
        try {
            values.number = Numbering::example(NumberedKind::invoice, date, *m_business, calendar);
        } catch (const NumberingError &) {
            values.number = QStringLiteral("INV-2026-001");
        }
        values.type = QCoreApplication::translate("FileNameFormatEditing", "Invoice");
        values.client = QStringLiteral("Acme Inc.");
        values.title = QCoreApplication::translate("FileNameFormatEditing", "Website");
        values.business = m_business->name();
        values.date = date;
        example = format.render(values, calendar.calendar(), calendar.timeZone())
            + QStringLiteral(".pdf");
    } catch (const FileNameFormatError &) {
        // Exports fall back to the default pattern; the example stays empty.
    }
    if (example == m_example)
        return;
    m_example = example;
    emit exampleChanged();
}

QDateTime FileNameFormatEditing::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

void FileNameFormatEditing::apply(const QString &text)
{
    m_text = text;
    m_error = FileNameFormat::validate(text);
    // Must come before refreshExample(), which reads the pattern back from the business. After a
    // refused text the example therefore still shows the last stored pattern.
    if (!m_error)
        m_business->setFileNameFormat(text);
    emit textChanged();
    refreshExample();
}

#include "moc_FileNameFormatEditing.cpp"
