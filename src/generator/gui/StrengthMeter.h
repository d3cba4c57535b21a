#pragma once

// A bar over a line of text showing how hard a value is to guess: the bar fills with the estimate's bits
// (full at FullBits) and takes the colour of its score; the text gives the score and the guessing time.

#include <QLatin1StringView>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace vk::generator {

class StrengthMeter : public QWidget {
    Q_OBJECT

public:
    static constexpr int FullBits = 100;

    StrengthMeter(QLatin1StringView barName, QLatin1StringView textName, QWidget* parent = nullptr);
    // Shows the strength of text; the empty text shows an empty bar and no words.
    void showStrengthOf(const QString& text);

    QProgressBar* bar() const { return m_bar; }
    QLabel* text() const { return m_text; }

private:
    QProgressBar* m_bar;
    QLabel* m_text;
};

} // namespace vk::generator
