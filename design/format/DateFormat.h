#pragma once

namespace kx::design {

/// The renderings of a date, in their declared order.
enum class DateFormat {
    relativeDay, ///< days left, followed by "일"
    relativeDateTime, ///< days left, else "HH:mm" left, else "00:00"
    relativeDateTimeLocalized, ///< days left, else hours and minutes left in Korean
    convertHyhpenDate, ///< "yyyy-MM-dd"
    convertDotDate, ///< "yyyy.MM.dd"
    convertDotFullDate, ///< "yyyy.MM.dd HH:mm:ss"
    convertLocalDate, ///< "yyyy년 MM월 dd일"
    convertTime, ///< time elapsed since the date, "HH:mm:ss" without a 24-hour limit
};

} // namespace kx::design
