#pragma once
// The short labels of the home: relative times, counted nouns, the short
// date of the tiles and the sidebar's "Saved" line.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace plumwick {

// "just now", "5 min ago", "3 h ago", "yesterday", "4 days ago", then the
// date ("3 Mar", "3 Mar 2024" in another year). `now` defaults to the
// current local time.
QString timeAgo(const QDateTime& time, std::optional<QDateTime> now = std::nullopt);
// "0 notes", "1 note", "2 pages".
QString count(int n, const QString& word);

// The current local time as the short date sees it; tests set their own.
extern std::function<QDateTime()> homeClock;
// "Today", "Yesterday", "3 Mar", "28 Dec 2025", by calendar dates in the
// zone of `now`, so a day of 23 or 25 hours changes nothing. `now` defaults
// to homeClock().
QString shortDate(const QDateTime& time, std::optional<QDateTime> now = std::nullopt);

// The sidebar's line about the last save: its glyph and text ("Saved at
// 09:05", "Saved on 3 Mar in OneDrive").
std::pair<char32_t, QString> savedLine(const QDateTime& modified, const QString& libraryRoot);

}  // namespace plumwick
