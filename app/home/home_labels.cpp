/*
 * Turns times and counts into the short English texts of the home. Age is measured in two ways:
 * timeAgo divides elapsed milliseconds, while shortDate compares calendar dates. Both end in
 * dayAndMonth for older times, and savedLine puts shortDate into a sentence and picks a glyph by
 * the library path.
 */
#include "app/home/home_labels.h"

#include <QTimeZone>

namespace plumwick {

namespace {

const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The year is added when it differs from that of `today`, so both dates must be in the same zone.
QString dayAndMonth(const QDate& date, const QDate& today) {
  QString s = QString::number(date.day()) + ' ' + QLatin1String(months[date.month() - 1]);
  if (date.year() != today.year()) s += ' ' + QString::number(date.year());
  return s;
}

}  // namespace

std::function<QDateTime()> homeClock = [] { return QDateTime::currentDateTime(); };

QString timeAgo(const QDateTime& time, std::optional<QDateTime> now) {
  const QDateTime present = now ? *now : QDateTime::currentDateTime();
  const qint64 us = time.msecsTo(present) * 1000;
  // Division drops the remainder: 47 hours gives days = 1, "yesterday". A time later than `now`
  // gives no positive count and reads "just now".
  const qint64 minutes = us / 60'000'000, hours = us / 3'600'000'000LL, days = us / 86'400'000'000LL;
  if (minutes < 1) return QStringLiteral("just now");
  if (minutes < 60) return QString::number(minutes) + " min ago";
  if (hours < 24) return QString::number(hours) + " h ago";
  if (days == 1) return QStringLiteral("yesterday");
  if (days < 7) return QString::number(days) + " days ago";
  return dayAndMonth(time.toLocalTime().date(), present.toLocalTime().date());
}

QString count(int n, const QString& word) {
  return QString::number(n) + ' ' + word + (n == 1 ? QString() : QStringLiteral("s"));
}

QString shortDate(const QDateTime& time, std::optional<QDateTime> now) {
  const QDateTime present = now ? *now : homeClock();
  const QDate today = present.date();
  // Moved into the zone of `now` before the date is taken: 23:30 UTC is already the next day at
  // UTC+1.
  const QDate day = time.toTimeZone(present.timeZone()).date();
  // Elapsed time would call a day "Today" across a 23-hour night: count dates.
  const qint64 d = day.daysTo(today);
  if (d == 0) return QStringLiteral("Today");
  if (d == 1) return QStringLiteral("Yesterday");
  // A date after today makes d negative and is written out too.
  return dayAndMonth(day, today);
}

std::pair<char32_t, QString> savedLine(const QDateTime& modified, const QString& libraryRoot) {
  const QDateTime now = QDateTime::currentDateTime();
  const QDateTime t = modified.toLocalTime();
  const QString when = t.date() == now.date() ? "at " + t.toString(QStringLiteral("HH:mm")) : "on " + shortDate(t);
  const bool oneDrive = libraryRoot.toLower().contains(QStringLiteral("onedrive"));
  QString text = "Saved " + when;
  if (oneDrive) text += QStringLiteral(" in OneDrive");
  return {oneDrive ? char32_t(0xE1B0) : char32_t(0xE184), text};
}

}  // namespace plumwick
