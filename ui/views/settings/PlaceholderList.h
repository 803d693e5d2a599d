#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// A plain two-column reference of placeholders: each token in a monospaced font beside its
// description in secondary text. Nothing in it can be clicked or selected.
class PlaceholderList : public QWidget
{
    Q_OBJECT

public:
    struct Row
    {
        QString token;
        QString description;
    };

    explicit PlaceholderList(const QList<Row> &rows, QWidget *parent = nullptr);

    // The placeholders of number and file-name patterns, in the order the pane lists them.
    [[nodiscard]] static QList<Row> patternRows();

    [[nodiscard]] const QList<Row> &rows() const { return m_rows; }

private:
    const QList<Row> m_rows;
};
