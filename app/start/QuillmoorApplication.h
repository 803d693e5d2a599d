#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>

// The app's application object. Its event dispatch is the last net under the entry points,
// which catch the failures they expect: any std::exception that still leaves an event handler
// or a slot is written to the system log and shown over the active window as "Something went
// wrong: …", and the app goes on instead of ending with the user's unsaved work.
class QuillmoorApplication : public QApplication
{
    Q_OBJECT

public:
    QuillmoorApplication(int &argc, char **argv);
    ~QuillmoorApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // "Something went wrong: " and the failure's own words.
    [[nodiscard]] static QString failureText(const QString &message);
    // The alert on screen, if any.
    [[nodiscard]] QMessageBox *failureAlert() const { return m_alert; }

private:
    void caught(const QString &message);
    void showFailure(const QString &message);

    QPointer<QMessageBox> m_alert;
};
