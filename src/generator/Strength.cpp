/*
 * Turns zxcvbn's bit estimate into what the meter shows: strengthOf asks zxcvbn for bits, scoreOf
 * places 2^bits guesses in one of five bands, and durationText words the time those guesses take
 * at GuessesPerSecond; scoreText names a band.
 */
#include "generator/Strength.h"

#include <cmath>
#include <zxcvbn.h>

namespace vk::generator {

int scoreOf(double bits) {
    // zxcvbn's bands, from guesses to bits: log2(10^3), log2(10^6), log2(10^8), log2(10^10).
    const double guessesLog10 = bits * std::log10(2.0);
    if (guessesLog10 < 3)
        return 0;
    if (guessesLog10 < 6)
        return 1;
    if (guessesLog10 < 8)
        return 2;
    if (guessesLog10 < 10)
        return 3;
    return 4;
}

QString durationText(double seconds) {
    constexpr double Minute = 60, Hour = 60 * Minute, Day = 24 * Hour, Month = 31 * Day, Year = 12 * Month,
                     Century = 100 * Year;
    // Written as a negation so that NaN, as well as anything under one second, lands here.
    if (!(seconds >= 1))
        return QStringLiteral("less than a second");
    if (seconds >= Century)
        return QStringLiteral("centuries");
    struct Unit {
        double length;
        const char* name;
    };
    // Largest unit first, so the first unit not longer than seconds is the one named: 90 seconds
    // is 1.5 minutes, rounded to "about 2 minutes". Month is 31 days and Year twelve such months.
    static constexpr Unit Units[] = {{Year, "year"}, {Month, "month"},   {Day, "day"},
                                     {Hour, "hour"}, {Minute, "minute"}, {1, "second"}};
    for (const Unit& u : Units) {
        if (seconds >= u.length) {
            const auto n = static_cast<long long>(std::llround(seconds / u.length));
            return QStringLiteral("about %1 %2%3")
                .arg(n)
                .arg(QLatin1StringView(u.name))
                .arg(n == 1 ? QLatin1StringView() : QLatin1StringView("s"));
        }
    }
    return QStringLiteral("less than a second");
}

Strength strengthOf(const QString& text) {
    Strength s;
    // Empty text skips zxcvbn; its 0 bits give score 0 and 2^0/10^4 seconds, which reads "less
    // than a second".
    if (!text.isEmpty()) {
        const QByteArray utf8 = text.toUtf8();
        s.bits = ZxcvbnMatch(utf8.constData(), nullptr, nullptr);
    }
    s.score = scoreOf(s.bits);
    s.guessTimeText = durationText(std::pow(2.0, s.bits) / GuessesPerSecond);
    return s;
}

QString scoreText(int score) {
    switch (score) {
    case 0:
        return QStringLiteral("Very weak");
    case 1:
        return QStringLiteral("Weak");
    case 2:
        return QStringLiteral("Fair");
    case 3:
        return QStringLiteral("Strong");
    // Every score other than 0 to 3, negative ones included, reads as the strongest.
    default:
        return QStringLiteral("Very strong");
    }
}

} // namespace vk::generator
