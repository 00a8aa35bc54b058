#pragma once

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include "tests/design/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace kxtest {

/// Pins the user's locale (Korean, South Korea) and time zone (Seoul) for a suite, so
/// renderings do not depend on the machine.
class PinnedPlace : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("TZ", "Asia/Seoul", 1);
        tzset();
        QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    }

    /// A local moment from a "yyyy-MM-dd HH:mm:ss" text.
    static QDateTime at(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm:ss"); }
};

} // namespace kxtest
