#pragma once

// How hard a value is to guess, estimated by zxcvbn (patterns, dictionary words, keyboard runs, dates).

#include <QString>

namespace vk::generator {

// Guesses per second assumed for the guessing time: an attacker who holds a copy of the data and tries
// values against a slow, salted key derivation.
constexpr double GuessesPerSecond = 1e4;

struct Strength {
    double bits = 0;       // zxcvbn's entropy estimate: about 2^bits guesses find the value
    int score = 0;         // 0 (too guessable) .. 4 (very unguessable), zxcvbn's bands of guesses
    QString guessTimeText; // the time those guesses take at GuessesPerSecond, in words
};

// 0 below 10^3 guesses, 1 below 10^6, 2 below 10^8, 3 below 10^10, 4 from there.
int scoreOf(double bits);
// "less than a second", "about 5 minutes", "about 3 days", "centuries", ... for that many seconds.
QString durationText(double seconds);
// The strength of text (UTF-8 to zxcvbn); the empty text has 0 bits and score 0.
Strength strengthOf(const QString& text);
// "Very weak" .. "Very strong" for a score.
QString scoreText(int score);

} // namespace vk::generator
