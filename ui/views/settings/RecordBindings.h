#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class CheckedField;
class QFormLayout;
class QLineEdit;

// Text rows bound to a record's attributes: a row writes what the user types, exactly as
// typed, and refresh() shows the stored values again, leaving alone fields that already show
// them (so a focused field keeps its cursor). Shared by the panes that edit the business.
class RecordBindings : public QObject
{
    Q_OBJECT

public:
    using Read = std::function<QString()>;
    using Write = std::function<void(const QString &)>;

    // `edited` runs after every write, so that the pane can show what depends on it.
    explicit RecordBindings(std::function<void()> edited, QObject *parent = nullptr);

    QLineEdit *addText(QFormLayout *form, const QString &title, const QString &prompt, Read read,
        Write write);
    // A field whose text is checked: invalid text shows the warning and is stored all the same.
    CheckedField *addChecked(QFormLayout *form, const QString &title, const QString &prompt,
        bool (*isValid)(QStringView), const QString &warning, Read read, Write write);
    // Another control's way of showing the record again.
    void addRefresher(std::function<void()> refresher);

    void refresh() const;

private:
    const std::function<void()> m_edited;
    std::vector<std::function<void()>> m_refreshers;
};
