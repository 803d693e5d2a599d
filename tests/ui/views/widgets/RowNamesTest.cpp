#include "ui/views/widgets/RowNames.h"

#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A row as the lists make them: its text, its place, and a delete button named after both.
class Row : public QWidget
{
public:
    Row(int number, QWidget *list)
        : QWidget(list)
        , number(number)
    {
        RowNames::watch(*this, [this] { showNames(); });
        showNames();
    }

    void setText(const QString &text)
    {
        this->text = text;
        showNames();
    }

    void showNames()
    {
        const QString place = QStringLiteral("rate %1").arg(number);
        remove->setAccessibleName(
            QStringLiteral("Delete %1").arg(RowNames::row(*this, text, place)));
    }

    const int number;
    QString text;
    QPushButton *remove = new QPushButton(this);
};

QString nameOf(const Row &row)
{
    return row.remove->accessibleName();
}

class RowNamesTest : public ::testing::Test
{
protected:
    QWidget list;
    Row *first = new Row(1, &list);
    Row *second = new Row(2, &list);
};

TEST_F(RowNamesTest, rows_that_read_alike_add_their_place_and_drop_it_when_they_differ)
{
    first->setText(QStringLiteral("Standard"));
    second->setText(QStringLiteral("Reduced"));
    EXPECT_EQ(nameOf(*first), QStringLiteral("Delete Standard"));
    EXPECT_EQ(nameOf(*second), QStringLiteral("Delete Reduced"));

    // The other row follows a rename it doesn't hear itself; case and spaces don't tell apart.
    second->setText(QStringLiteral(" standard "));
    EXPECT_EQ(nameOf(*first), QStringLiteral("Delete Standard, rate 1"));
    EXPECT_EQ(nameOf(*second), QStringLiteral("Delete standard, rate 2"));

    second->setText(QStringLiteral("Reduced"));
    EXPECT_EQ(nameOf(*first), QStringLiteral("Delete Standard"));
    EXPECT_EQ(nameOf(*second), QStringLiteral("Delete Reduced"));
}

TEST_F(RowNamesTest, a_row_that_leaves_or_joins_renames_its_twin)
{
    first->setText(QStringLiteral("Standard"));
    second->setText(QStringLiteral("Standard"));
    ASSERT_EQ(nameOf(*first), QStringLiteral("Delete Standard, rate 1"));

    // Lists hide a row that leaves and delete it later.
    second->hide();
    EXPECT_EQ(nameOf(*first), QStringLiteral("Delete Standard"));
    second->show();
    EXPECT_EQ(nameOf(*first), QStringLiteral("Delete Standard, rate 1"));

    QWidget elsewhere;
    auto *third = new Row(3, &elsewhere);
    third->setText(QStringLiteral("Standard"));
    EXPECT_EQ(nameOf(*third), QStringLiteral("Delete Standard"));
    third->setParent(&list);
    EXPECT_EQ(nameOf(*third), QStringLiteral("Delete Standard, rate 3"));
}

// A row's text comes from the user: right-to-left letters keep the app's words around them in
// place ("Delete", the place after the comma), alone and beside the place.
TEST_F(RowNamesTest, a_right_to_left_text_is_isolated_among_the_names_words)
{
    const QString name = u"סטודיו עיצוב ירושלים"_qs;
    const QString isolated = u"\u2068"_qs + name + u"\u2069"_qs;

    first->setText(name);
    const QString alone = nameOf(*first);
    second->setText(name);

    EXPECT_EQ(alone, QStringLiteral("Delete ") + isolated);
    EXPECT_EQ(nameOf(*first), QStringLiteral("Delete %1, rate 1").arg(isolated));
    EXPECT_EQ(nameOf(*second), QStringLiteral("Delete %1, rate 2").arg(isolated));
}

TEST_F(RowNamesTest, rows_without_text_go_by_their_place_alone)
{
    EXPECT_EQ(nameOf(*first), QStringLiteral("Delete rate 1"));
    EXPECT_EQ(nameOf(*second), QStringLiteral("Delete rate 2"));
}

} // namespace
