#pragma once

#include "ui/views/widgets/SearchResults.h"

#include "core/search/SearchItem.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QuickOpen;
class QuickOpenResultsModel;

// The Quick Open palette: a dimmed backdrop over the window's page with a card holding the
// search field, the results grouped by kind and a line of key hints. Everything it does goes
// through the QuickOpen model; the window shows it while the model is presented.
class QuickOpenPanel final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int cardWidth = 640;
    static constexpr int cardTop = 60;
    static constexpr int listMaxHeight = 420;

    explicit QuickOpenPanel(QuickOpen *quickOpen, QWidget *parent = nullptr);
    ~QuickOpenPanel() override;

    [[nodiscard]] QLineEdit *searchField() const { return m_field; }
    [[nodiscard]] QListView *resultList() const { return m_list; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    [[nodiscard]] QWidget *card() const { return m_card; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showResults();
    void showSelection(bool scroll);
    void placeCard();
    // Opens `item`, or the chosen result when none is given.
    void activate(const std::optional<SearchItem> &item = std::nullopt);

    const QPointer<QuickOpen> m_quickOpen;
    QuickOpenResultsModel *m_results = nullptr;
    QWidget *m_card = nullptr;
    QLineEdit *m_field = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    SearchResults m_chosen;
    QPixmap m_shadow;
    // What had the focus when the palette showed; it gets it back when the palette hides.
    QPointer<QWidget> m_opener;
    // While a result opens: what it opens takes the focus, the opener only when nothing did.
    bool m_activating = false;
};
