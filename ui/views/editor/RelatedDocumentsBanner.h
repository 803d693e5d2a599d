#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

class DayCalendar;
class DocumentSession;
class DocumentsModel;
class QDateTime;
class QVBoxLayout;

// The strip of links over the editor's header: the document the open one was made from, the
// saved documents made from it (or, for a recurring template, the newest invoices it made),
// and a warning while a document the client may already hold has unsaved changes. Hidden,
// taking no room, when it has nothing to say. It follows every change of the session; its
// lines are rebuilt only when what they say changes. A link opens its document through the
// documents model, which asks about unsaved changes first. Main thread only; the session must
// outlive the banner.
class RelatedDocumentsBanner : public QWidget
{
    Q_OBJECT

public:
    // Links a recurring template's line shows at most.
    static constexpr int madeShown = 5;

    struct Link
    {
        QString title;
        QUuid id;

        bool operator==(const Link &) const = default;
    };

    struct Line
    {
        enum class Kind { source, derived, warning };

        Kind kind = Kind::source;
        QString text;
        QList<Link> links;
        // After the links: "and 2 more".
        QString trailing;

        bool operator==(const Line &) const = default;
    };

    RelatedDocumentsBanner(DocumentSession *session, DocumentsModel *model, QWidget *parent = nullptr);

    // What the banner says about the session's document on `today`, in order; empty when it
    // says nothing.
    [[nodiscard]] static QList<Line> lines(
        const DocumentSession &session, const QDateTime &today, const DayCalendar &calendar);
    // The lines shown now.
    [[nodiscard]] const QList<Line> &shownLines() const { return m_shown; }

private:
    void refresh();
    void addLine(const Line &line);
    void open(const QUuid &id);

    DocumentSession *const m_session;
    const QPointer<DocumentsModel> m_model;
    QVBoxLayout *const m_column;
    QList<Line> m_shown;
};
