// The local time and its formats in the user's locale, which is Qt's system locale.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <array>
#include <cstring>

#include "platform/kernel.h"
#include "platform/kernel/ansi_text.h"

namespace {

// A date or a time as formatted, in the user's code page too.
struct FormattedText {
    std::array<int, 3> fields{-1, -1, -1};
    QString text;
    QByteArray ansi;
};

// Qt takes its system locale from the environment once per process, and the program never
// changes its environment, so a date or a time reads the same all the run: each format keeps
// the last text it made, and the host report, which every info request asks for and which
// gives the start's date and time, costs a copy rather than a formatting and a conversion.
template <typename Format>
const FormattedText& formatted(FormattedText& last, const std::array<int, 3>& fields, Format format)
{
    if (last.fields != fields) {
        last.text = format();
        last.ansi = ansiCodePage().encode(last.text);
        last.fields = fields;
    }
    return last;
}

// Copies a formatted text as Windows does: gives the bytes written with the terminator, or 0
// when the text did not fit; even then the buffer holds what fits, cut between characters,
// so that a caller who does not look at the result still gets a terminated text. A buffer
// size of 0 asks for the size needed.
int copyFormatted(const FormattedText& formatted, LPSTR buffer, int bufferSize)
{
    const int needed = static_cast<int>(formatted.ansi.size()) + 1;
    if (bufferSize == 0)
        return needed;
    if (buffer == nullptr || bufferSize < 0)
        return 0;
    if (needed <= bufferSize) {
        // With its terminator, which a QByteArray always holds.
        std::memcpy(buffer, formatted.ansi.constData(), static_cast<std::size_t>(needed));
        return needed;
    }
    qStringToAnsi(formatted.text, buffer, bufferSize);
    return 0;
}

// The locale's long time format has the seconds, as Windows' time format does, but also the
// time zone, which Windows' has not: the zone field goes, with the brackets some locales put
// around it.
QString timeFormatWithSeconds(const QLocale& locale)
{
    const QString longFormat = locale.timeFormat(QLocale::LongFormat);
    QString format;
    bool quoted = false;
    for (const QChar c : longFormat) {
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't')
            format += c;
    }
    return format.remove(QStringLiteral("()")).trimmed();
}

} // namespace

void GetLocalTime(SYSTEMTIME* time)
{
    if (time == nullptr)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime clock = now.time();
    *time = {static_cast<WORD>(date.year()),          static_cast<WORD>(date.month()),
             static_cast<WORD>(date.dayOfWeek() % 7), static_cast<WORD>(date.day()),
             static_cast<WORD>(clock.hour()),         static_cast<WORD>(clock.minute()),
             static_cast<WORD>(clock.second()),       static_cast<WORD>(clock.msec())};
}

// Every locale identifier means the user's locale, and format pictures are not something the
// program uses: a picture fails.
int GetDateFormatA(LCID, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR buffer,
                   int bufferSize)
{
    if (date == nullptr || format != nullptr)
        return 0;
    const QDate day(date->wYear, date->wMonth, date->wDay);
    if (!day.isValid())
        return 0;
    const bool longDate = (flags & DATE_LONGDATE) != 0;
    const auto length = longDate ? QLocale::LongFormat : QLocale::ShortFormat;
    // The host report falls back to the short date where the long one does not fit: both are
    // kept.
    thread_local FormattedText lastDates[2];
    const FormattedText& text =
        formatted(lastDates[longDate ? 1 : 0], {day.year(), day.month(), day.day()},
                  [&] { return QLocale::system().toString(day, length); });
    return copyFormatted(text, buffer, bufferSize);
}

int GetTimeFormatA(LCID, DWORD, const SYSTEMTIME* time, LPCSTR format, LPSTR buffer, int bufferSize)
{
    if (time == nullptr || format != nullptr)
        return 0;
    const QTime clock(time->wHour, time->wMinute, time->wSecond);
    if (!clock.isValid())
        return 0;
    thread_local FormattedText lastTime;
    const FormattedText& text =
        formatted(lastTime, {clock.hour(), clock.minute(), clock.second()}, [&] {
            const QLocale locale = QLocale::system();
            return locale.toString(clock, timeFormatWithSeconds(locale));
        });
    return copyFormatted(text, buffer, bufferSize);
}
