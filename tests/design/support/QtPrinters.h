/*
 * Gives Google Test PrintTo overloads for Qt rectangles, points and sizes, so a failed comparison
 * prints their coordinates.
 */
#pragma once

#include "tests/support/QtPrinters.h"

#include <QRectF>
#include <ostream>

// Readable failure messages for the Qt values the design tests compare.
inline void PrintTo(const QRectF &r, std::ostream *os)
{
    *os << "QRectF(" << r.x() << ", " << r.y() << " " << r.width() << "x" << r.height() << ")";
}
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << " " << r.width() << "x" << r.height() << ")";
}
inline void PrintTo(const QPointF &p, std::ostream *os)
{
    *os << "QPointF(" << p.x() << ", " << p.y() << ")";
}
inline void PrintTo(const QSizeF &s, std::ostream *os)
{
    *os << "QSizeF(" << s.width() << "x" << s.height() << ")";
}
