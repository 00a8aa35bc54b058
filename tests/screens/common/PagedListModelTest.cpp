// The paged list's rows merged by key: what the model reports for each kind of change, and
// that the view makes widgets only for the rows in view and only anew for changed rows.
#include "screens/common/PagedListModel.h"

#include "screens/common/PagedListView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace kx;

namespace {

/// Rows "k1" … named after their key; a description with a '*' marks a changed look.
QList<PagedListRow> rowsOf(const QStringList &keys)
{
    // A key ending in '*' loses the star and gets the description "changed", so "b" and "b*" give
    // rows with the same key that look different; this lets a case change a row's look without
    // changing its identity.
    QList<PagedListRow> rows;
    for (const QString &key : keys) {
        const bool changed = key.endsWith(QLatin1Char('*'));
        const QString bare = changed ? key.chopped(1) : key;
        rows.append({ .key = bare, .name = bare, .description = changed ? QStringLiteral("changed") : QString() });
    }
    return rows;
}

// Collects the model's keys in row order, so a case can compare them with the keys of its expected
// rows.
QStringList keys(const PagedListModel &model)
{
    QStringList out;
    for (const auto &row : model.rows())
        out << row.key;
    return out;
}

/// What the model told its views.
struct Heard {
    // Counts what the model announced: inserted and removed add up rows (last - first + 1), moved
    // counts signals rather than rows, and changed lists every row index a dataChanged range
    // covered, in the order reported.
    int resets = 0;
    int inserted = 0;
    int removed = 0;
    int moved = 0;
    QList<int> changed {};
};

/// Runs queued work, the deletion of rows that went out of view included.
void settle()
{
    QApplication::processEvents();
    // Rows that scroll out of view are removed with deferred deletion, which processEvents alone
    // does not run, so the count of live row widgets is only settled after this.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The Heard lives on the heap and is deleted when the context object is destroyed. Every
// connection uses the context as receiver, so the returned reference and the counting both end
// when the context goes.
const Heard &listen(PagedListModel &model, QObject *context)
{
    auto *heard = new Heard;
    QObject::connect(context, &QObject::destroyed, [heard] { delete heard; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, context, [heard] { ++heard->resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, context,
        [heard](const QModelIndex &, int first, int last) { heard->inserted += last - first + 1; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, context,
        [heard](const QModelIndex &, int first, int last) { heard->removed += last - first + 1; });
    // One move of any size counts as 1, which is why "the current service moves to the top"
    // expects moved = 1.
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, context, [heard] { ++heard->moved; });
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged, context, [heard](const QModelIndex &first, const QModelIndex &last) {
            // Row 1 changing alone gives changed = {1}. A range from 2 to 3 would append 2 then 3.
            for (int i = first.row(); i <= last.row(); ++i)
                heard->changed << i;
        });
    return *heard;
}

// Each case starts from a new model filled with its "before" rows. Only the second setRows is
// heard, and it must reach the "after" keys with the expected signals and no reset.
TEST(PagedListModelTest, MergesByKeyWithTheFewestChanges)
{
    struct Case {
        const char *what;
        QStringList before;
        QStringList after;
        Heard heard;
    };
    const QStringList abcd { "a", "b", "c", "d" };
    // No case sets resets, so every case expects zero resets. Even "all new" ({a,b,c,d} to {x,y})
    // expects 4 rows removed and 2 inserted instead.
    const Case cases[] = {
        { .what = "a refresh with the same rows", .before = abcd, .after = abcd, .heard = {} },
        { .what = "one row drawn differently",
            .before = abcd,
            .after = { "a", "b*", "c", "d" },
            .heard = { .changed = { 1 } } },
        { .what = "a further page",
            .before = abcd,
            .after = abcd + QStringList { "e", "f" },
            .heard = { .inserted = 2 } },
        { .what = "the current service moves to the top",
            .before = abcd,
            .after = { "c", "a", "b", "d" },
            .heard = { .moved = 1 } },
        { .what = "a service is gone", .before = abcd, .after = { "a", "c", "d" }, .heard = { .removed = 1 } },
        { .what = "a new service in the middle",
            .before = abcd,
            .after = { "a", "b", "x", "c", "d" },
            .heard = { .inserted = 1 } },
        { .what = "all new", .before = abcd, .after = { "x", "y" }, .heard = { .inserted = 2, .removed = 4 } },
        { .what = "emptied", .before = abcd, .after = {}, .heard = { .removed = 4 } },
        { .what = "a key twice", .before = { "a", "b" }, .after = { "a", "b", "a" }, .heard = { .inserted = 1 } },
        { .what = "a doubled key once again",
            .before = { "a", "a", "b" },
            .after = { "a", "b" },
            .heard = { .removed = 1, .moved = 1 } },
    };
    for (const Case &c : cases) {
        PagedListModel model;
        // The tester checks each signal the model emits against QAbstractItemModel's rules and
        // stops the test at the first breach, so a merge that reports the wrong counts or indexes
        // fails here too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The first fill happens before listen(), so its inserts are not counted against the case.
        model.setRows(rowsOf(c.before));
        QObject context;
        const Heard &heard = listen(model, &context);
        model.setRows(rowsOf(c.after));
        // The expected keys go through rowsOf as well, so starred entries compare without their
        // star.
        QStringList expected;
        for (const auto &row : rowsOf(c.after))
            expected << row.key;
        EXPECT_EQ(keys(model), expected) << c.what;
        EXPECT_EQ(heard.resets, c.heard.resets) << c.what;
        EXPECT_EQ(heard.inserted, c.heard.inserted) << c.what;
        EXPECT_EQ(heard.moved, c.heard.moved) << c.what;
        EXPECT_EQ(heard.changed, c.heard.changed) << c.what;
        EXPECT_EQ(heard.removed, c.heard.removed) << c.what;
    }
}

TEST(PagedListModelTest, TheViewMakesRowsInViewAndOnlyChangedOnesAnew)
{
    PagedListModel model;
    QStringList many;
    for (int i = 0; i < 3000; ++i)
        many << QStringLiteral("k%1").arg(i);
    // Every row is 50 px high. The factory reads the model row at its index, so a widget made for
    // a row shows that row's current name.
    const auto makeRow = [&model](int index) {
        auto *row = new QWidget;
        row->setFixedHeight(50);
        row->setAccessibleName(model.row(index).name);
        return row;
    };
    // The view exists before the rows arrive, so the 3,000 rows reach it as a change to an already
    // shown view.
    PagedListView view(model, PagedListView::Style {}, makeRow);
    view.resize(400, 500);
    view.show();
    model.setRows(rowsOf(many));
    settle();
    // About a screen (and half a screen beyond) of 50 px rows out of 3,000.
    const int made = view.rowsMade();
    EXPECT_GT(made, 8);
    EXPECT_LT(made, 30);
    // The content is sized for every row, made or not: 3000 × 50 + 2999 gaps × 4 + 1 + 21 = 162018
    // px.
    EXPECT_EQ(view.widget()->height(), 1 + 3000 * 50 + 2999 * 4 + 21);

    // QPointer turns null once its widget is deleted, so afterwards each entry tells whether that
    // widget survived the refreshes.
    QList<QPointer<QWidget>> before;
    for (QWidget *row : view.rows())
        before << row;
    QStringList oneChanged = many;
    oneChanged[1] += QLatin1Char('*');
    // These are the same rows with the same looks, so the merge reports nothing and no widget is
    // made anew.
    model.setRows(rowsOf(many));
    settle();
    EXPECT_EQ(view.rowsMade(), made) << "an unchanged refresh makes no row anew";
    // Only row k1 carries the star, so it alone differs, and only in its description.
    model.setRows(rowsOf(oneChanged));
    settle();
    EXPECT_EQ(view.rowsMade(), made + 1) << "one changed row is made anew, alone";
    // Row 1's old widget is gone and every other widget in view is still the same object.
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(bool(before[i]), i != 1) << "row " << i;

    // Scrolled to the end, the rows at the top go and the last ones are made.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    settle();
    // Scrolled to the bottom, the last row has a widget, the first has none, and fewer than 30
    // widgets are alive.
    EXPECT_TRUE(view.rowWidget(2999));
    EXPECT_FALSE(view.rowWidget(0));
    EXPECT_LT(view.rows().size(), 30);
}

TEST(PagedListModelTest, TheLastRowInViewAsksForTheNextPageOnce)
{
    PagedListModel model;
    int asked = 0;
    bool more = true;
    // canFetchMore reads `more` by reference, so setting it to false later changes the model's
    // answer without new paging.
    model.setPaging({ .canFetchMore = [&more] { return more; }, .fetchMore = [&asked] { ++asked; } });
    PagedListView view(model, PagedListView::Style {}, [](int) {
        auto *row = new QWidget;
        row->setFixedHeight(50);
        return row;
    });
    view.resize(400, 500);
    view.show();
    model.setRows(rowsOf({ "a", "b" }));
    settle();
    // Two 50 px rows fill only part of the 500 px viewport, so the last row is in view and the
    // next page is asked for exactly once.
    EXPECT_EQ(asked, 1);
    // The page came back empty: the same rows in view ask nothing again.
    model.setRows(rowsOf({ "a", "b" }));
    settle();
    // A one-pixel resize lays the view out again with the same last row in view, which must not
    // ask a second time.
    view.resize(400, 501);
    settle();
    EXPECT_EQ(asked, 1);
    // A model that has no more pages is not asked, whatever comes into view.
    more = false;
    // A third row comes into view, but canFetchMore now answers false, so fetchMore stays
    // uncalled.
    model.setRows(rowsOf({ "a", "b", "c" }));
    settle();
    EXPECT_EQ(asked, 1);
    // Placeholders take the visible area and nothing scrolls.
    view.setErrorPlaceholder([] { return new QWidget; });
    model.setArea(PagedListModel::Area::error);
    settle();
    ASSERT_TRUE(view.placeholder());
    // The error placeholder covers the whole viewport, the scroll range collapses to zero, and no
    // row widgets remain.
    EXPECT_EQ(view.placeholder()->geometry(), view.viewport()->rect());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(view.rows().isEmpty());
}

} // namespace
