#pragma once

#include "tests/design/support/QtPrinters.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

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
    static QDateTime at(const char *text)
    {
        return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm:ss");
    }
};

} // namespace kxtest
