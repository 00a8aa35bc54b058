// The property-notify recorder: it names a value that moved without its notify signal after
// it (forgotten, or told before the value was stored), and only such a value.
#include "tests/support/PropertyNotifyRecorder.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

/// A model with each kind of setter the recorder must tell apart.
class Sample : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool flag READ flag NOTIFY changed)
    Q_PROPERTY(int fixed READ fixed CONSTANT)
public:
    int count() const { return m_count; }
    QString text() const { return m_text; }
    bool flag() const { return m_flag; }
    int fixed() const { return m_fixed; }

    void setCount(int value)
    {
        m_count = value;
        emit countChanged();
    }
    void setCountSilently(int value) { m_count = value; }
    // The signal comes first, so the recorder reads the old 0; count then becomes 3 and is never
    // announced.
    void setCountToldFirst(int value)
    {
        emit countChanged();
        m_count = value;
    }
    /// One shared signal tells both of its properties.
    void setTextAndFlag(const QString &text)
    {
        m_text = text;
        m_flag = true;
        emit changed();
    }
    void setFlagSilently() { m_flag = true; }

    // Public so one case can move a CONSTANT property that has no setter.
    int m_fixed = 1;

signals:
    void countChanged();
    void changed();

private:
    int m_count = 0;
    QString m_text;
    bool m_flag = false;
};

// The expected name lists follow the order the properties are declared in (count, text, flag,
// fixed), which is the order the recorder walks them.
struct Case {
    const char *name;
    std::function<void(Sample &)> act;
    QStringList changed;
    QStringList untold; ///< the names `untold()` lines start with
};

TEST(PropertyNotifyRecorderTest, NamesEveryValueThatMovedUntold)
{
    const Case cases[] = {
        { "told", [](Sample &s) { s.setCount(3); }, { "count" }, {} },
        { "set back to where it began",
            [](Sample &s) {
                // Both the start value and the last told value are 0, so returning to 0 leaves
                // nothing changed and nothing untold.
                s.setCountSilently(3);
                s.setCountSilently(0);
            },
            {}, {} },
        { "forgotten", [](Sample &s) { s.setCountSilently(3); }, { "count" }, { "count" } },
        { "told before it was stored", [](Sample &s) { s.setCountToldFirst(3); }, { "count" }, { "count" } },
        { "told, then moved again silently",
            [](Sample &s) {
                // The recorder last read 3 at the signal, so the silent 4 differs from it.
                s.setCount(3);
                s.setCountSilently(4);
            },
            { "count" }, { "count" } },
        { "a shared signal tells all its properties", [](Sample &s) { s.setTextAndFlag(QStringLiteral("a")); },
            { "text", "flag" }, {} },
        { "another signal does not tell it",
            [](Sample &s) {
                // flag moves silently; countChanged then rereads only count, so flag stays at its
                // last told false.
                s.setFlagSilently();
                s.setCount(1);
            },
            { "count", "flag" }, { "flag" } },
        { "a constant that moved", [](Sample &s) { s.m_fixed = 2; }, { "fixed" }, { "fixed" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object and recorder for each case keep values from one case out of the next.
        Sample sample;
        kxtest::PropertyNotifyRecorder recorder(sample);
        EXPECT_TRUE(recorder.uncomparable().isEmpty());
        c.act(sample);
        EXPECT_EQ(recorder.changed(), c.changed);
        QStringList untold;
        for (const QString &line : recorder.untold())
            untold << line.section(QLatin1Char(':'), 0, 0);
        // On failure the full lines are printed, with start, present and last told values.
        EXPECT_EQ(untold, c.untold) << recorder.untold().join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace

#include "PropertyNotifyRecorderTest.moc"
