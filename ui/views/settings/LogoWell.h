#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class Business;
class DialogPresenter;
class QPushButton;
class QUrl;

// The business logo: a 200 × 80 well that shows the stored logo and takes a dropped image
// file, with "Choose…" and "Remove" beside it. A new file replaces the logo only once it has
// been read and normalised; any failure is shown as an alert through the window's presenter
// and leaves the stored logo as it was.
class LogoWell : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize wellSize {200, 80};

    // Neither is owned; the presenter may be null (failures are then only kept).
    LogoWell(Business *business, DialogPresenter *presenter, QWidget *parent = nullptr);
    ~LogoWell() override;

    // The drop area.
    [[nodiscard]] QWidget *well() const { return m_well; }
    [[nodiscard]] QPushButton *chooseButton() const { return m_choose; }
    [[nodiscard]] QPushButton *removeButton() const { return m_remove; }
    [[nodiscard]] bool dropTargeted() const { return m_dropTargeted; }
    // The message of the last failed attempt until the alert is dismissed.
    [[nodiscard]] const QString &failure() const { return m_failure; }
    // Whether the well shows the logo (false: "Drop a logo here").
    [[nodiscard]] bool showsImage() const { return !m_image.isNull(); }
    [[nodiscard]] const QImage &image() const { return m_image; }

    // A drop: loads the first URL; false (refused) for an empty list.
    bool dropUrls(const QList<QUrl> &urls);
    // Reads, normalises and stores the file, or keeps the failure.
    void load(const QString &path);
    // Shows the record's logo again.
    void refresh();

signals:
    void failureChanged();

private:
    friend class LogoWellArea;

    void choose();
    void setDropTargeted(bool targeted);
    void setFailure(const QString &failure);

    Business *const m_business;
    const QPointer<DialogPresenter> m_presenter;
    QWidget *const m_well;
    QPushButton *const m_choose;
    QPushButton *const m_remove;
    // The decoded logo; null when none is stored or it doesn't decode.
    QImage m_image;
    QByteArray m_shownData;
    bool m_dropTargeted = false;
    QString m_failure;
};
